"""The network game's meeting point in serve.py --lan: the page of player 1
leaves its connection offer under a short code and a key; player 2's page,
given the code, takes the offer and leaves its answer, which player 1's page,
holding the key, takes. The two pages then talk to each other directly; the
relay carries the two descriptions and nothing else, in memory only. Every
byte is untrusted: sizes, counts and lifetimes are bounded, one answer is
taken per room, and a room goes once its answer has been taken."""

import hmac
import secrets
import threading
import time

from room_relay import CODE, CODE_LENGTH, CODE_LETTERS, RESULT, Refused

MAX_ROOMS = 32
MAX_DESCRIPTION_BYTES = 16 * 1024  # a deflated offer with its candidates is a few hundred
ROOM_SECONDS = 10 * 60


class PlayRelay:
    def __init__(self, clock=time.monotonic):
        self.lock = threading.Lock()
        self.clock = clock
        self.rooms = {}  # code: {"key", "opened", "offer", "answer"}

    def _expire(self):
        now = self.clock()
        for code in [c for c, r in self.rooms.items() if now - r["opened"] > ROOM_SECONDS]:
            del self.rooms[code]

    def open(self, offer):
        with self.lock:
            self._expire()
            if len(self.rooms) >= MAX_ROOMS:
                raise Refused(503, "too many games are waiting")
            while True:
                code = "".join(secrets.choice(CODE_LETTERS) for _ in range(CODE_LENGTH))
                if code not in self.rooms:
                    break
            key = secrets.token_urlsafe(18)
            self.rooms[code] = {"key": key, "opened": self.clock(), "offer": offer, "answer": None}
            return {"code": code, "key": key}

    def _room(self, code):
        if not isinstance(code, str) or not CODE.fullmatch(code):
            raise Refused(404, "no such game")
        self._expire()
        room = self.rooms.get(code)
        if room is None:
            raise Refused(404, "no such game")
        return room

    def offer(self, code):
        with self.lock:
            room = self._room(code)
            if room["answer"] is not None:
                raise Refused(409, "the game has its player 2")
            return {"offer": room["offer"].decode("ascii")}

    def answer(self, code, answer):
        with self.lock:
            room = self._room(code)
            if room["answer"] is not None:
                raise Refused(409, "the game has its player 2")
            room["answer"] = answer
            return {"answered": True}

    def take(self, code, key):
        with self.lock:
            room = self._room(code)
            if not isinstance(key, str) or not hmac.compare_digest(key.encode(), room["key"].encode()):
                raise Refused(403, "not this game's key")
            if room["answer"] is None:
                return {"answer": None}
            del self.rooms[code]
            return {"answer": room["answer"].decode("ascii")}


def read_description(headers, read_body):
    try:
        length = int(headers.get("Content-Length", ""))
    except ValueError:
        raise Refused(411, "a description needs its length")
    if length <= 0 or length > MAX_DESCRIPTION_BYTES:
        # A little too big is read and dropped, so that the page hears why.
        if 0 < length <= 4 * MAX_DESCRIPTION_BYTES:
            read_body(length)
        raise Refused(413, "a description is 1 to %d bytes" % MAX_DESCRIPTION_BYTES)
    body = read_body(length).strip()
    if not RESULT.fullmatch(body):
        raise Refused(400, "a description is the text of an invite or an answer code")
    return body


def handle(relay, method, path, query, headers, read_body):
    """One request to /play...; (status, JSON body)."""
    parts = path.strip("/").split("/")
    try:
        if method == "POST" and parts == ["play"]:
            return 200, relay.open(read_description(headers, read_body))
        if len(parts) >= 2 and parts[0] == "play":
            code = parts[1].upper()
            if method == "GET" and len(parts) == 2:
                return 200, relay.offer(code)
            if method == "POST" and parts[2:] == ["answer"]:
                return 200, relay.answer(code, read_description(headers, read_body))
            if method == "GET" and parts[2:] == ["answer"]:
                return 200, relay.take(code, query.get("key", [""])[0])
        raise Refused(404, "no such thing")
    except Refused as e:
        return e.status, {"error": str(e)}
