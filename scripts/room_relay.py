"""The results relay of serve.py --lan: a teacher's studio opens a room and
gets its code and a key; the class's phones post their result links to the
code; the studio, holding the key, takes what has come. The relay checks
nothing of a result but its size and its characters (the studio replays
every one); it keeps nothing on disk unless given a file (--keep), then in
SQLite. Every byte a peer sends is untrusted: sizes, counts and lifetimes
are bounded, and a room's results go only to the holder of its key."""

import hmac
import json
import re
import secrets
import sqlite3
import threading
import time

CODE_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"  # none read for another
CODE_LENGTH = 6
MAX_ROOMS = 64
MAX_RESULTS = 1000  # a room's
MAX_RESULT_BYTES = 256 * 1024  # a 200-question game's record deflates to far less
MAX_BYTES = 64 * 1024 * 1024  # every room's results together
ROOM_SECONDS = 12 * 3600
MAX_TAKE = 200  # results a take hands back at once
RESULT = re.compile(rb"[A-Za-z0-9_-]+")
CODE = re.compile(r"[%s]{%d}" % (CODE_LETTERS, CODE_LENGTH))


class Refused(Exception):
    def __init__(self, status, why):
        super().__init__(why)
        self.status = status


class Relay:
    def __init__(self, keep=None, clock=time.monotonic, wall=time.time):
        self.lock = threading.Lock()
        self.clock = clock
        self.wall = wall
        self.rooms = {}  # code: {"key", "opened", "results": [bytes]}
        self.bytes = 0
        self.db = None
        if keep:
            self.db = sqlite3.connect(keep, check_same_thread=False)
            self.db.execute("CREATE TABLE IF NOT EXISTS results ("
                            "room TEXT NOT NULL, received REAL NOT NULL, link TEXT NOT NULL)")
            self.db.commit()

    def close(self):
        if self.db:
            self.db.close()

    def _expire(self):
        now = self.clock()
        for code in [c for c, r in self.rooms.items() if now - r["opened"] > ROOM_SECONDS]:
            self.bytes -= sum(len(x) for x in self.rooms[code]["results"])
            del self.rooms[code]

    def open(self):
        with self.lock:
            self._expire()
            if len(self.rooms) >= MAX_ROOMS:
                raise Refused(503, "too many rooms are open")
            while True:
                code = "".join(secrets.choice(CODE_LETTERS) for _ in range(CODE_LENGTH))
                if code not in self.rooms:
                    break
            key = secrets.token_urlsafe(18)
            self.rooms[code] = {"key": key, "opened": self.clock(), "results": []}
            return {"code": code, "key": key}

    def _room(self, code):
        if not isinstance(code, str) or not CODE.fullmatch(code):
            raise Refused(404, "no such room")
        self._expire()
        room = self.rooms.get(code)
        if room is None:
            raise Refused(404, "no such room")
        return room

    def post(self, code, body):
        if len(body) > MAX_RESULT_BYTES:
            raise Refused(413, "a result is at most %d bytes" % MAX_RESULT_BYTES)
        if not RESULT.fullmatch(body):
            raise Refused(400, "a result is the text after #result= of its link")
        with self.lock:
            room = self._room(code)
            if len(room["results"]) >= MAX_RESULTS:
                raise Refused(507, "the room is full")
            if self.bytes + len(body) > MAX_BYTES:
                raise Refused(507, "the relay is full")
            room["results"].append(body)
            self.bytes += len(body)
            if self.db:
                self.db.execute("INSERT INTO results VALUES (?, ?, ?)",
                                (code, self.wall(), body.decode("ascii")))
                self.db.commit()
            return {"received": len(room["results"])}

    def take(self, code, key, after):
        with self.lock:
            room = self._room(code)
            if not isinstance(key, str) or not hmac.compare_digest(key.encode(), room["key"].encode()):
                raise Refused(403, "not this room's key")
            got = room["results"][after:after + MAX_TAKE]
            return {"results": [r.decode("ascii") for r in got], "next": after + len(got)}


def handle(relay, method, path, query, headers, read_body):
    """One request to /room...; (status, JSON body)."""
    parts = path.strip("/").split("/")
    try:
        if method == "POST" and parts == ["room"]:
            return 200, relay.open()
        if len(parts) >= 2 and parts[0] == "room":
            code = parts[1].upper()
            if method == "POST" and len(parts) == 3 and parts[2] == "result":
                try:
                    length = int(headers.get("Content-Length", ""))
                except ValueError:
                    raise Refused(411, "a result needs its length")
                if length < 0 or length > MAX_RESULT_BYTES:
                    # A little too big is read and dropped, so that the client
                    # hears why; more, and the connection goes unread.
                    if 0 < length <= 4 * MAX_RESULT_BYTES:
                        read_body(length)
                    raise Refused(413, "a result is at most %d bytes" % MAX_RESULT_BYTES)
                return 200, relay.post(code, read_body(length).strip())
            if method == "GET" and len(parts) == 2:
                try:
                    after = int(query.get("after", ["0"])[0])
                except ValueError:
                    after = -1
                if after < 0 or after > MAX_RESULTS:
                    raise Refused(400, "after is a count of results")
                return 200, relay.take(code, query.get("key", [""])[0], after)
        raise Refused(404, "no such thing")
    except Refused as e:
        return e.status, {"error": str(e)}


def encode(status, payload):
    return json.dumps(payload).encode()
