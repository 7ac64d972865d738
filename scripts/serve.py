#!/usr/bin/env python3
"""Serves the page's site folder (build-web/site) over HTTP, gzipped for a
browser that takes it, as a web host would: scripts/web.sh runs it.

    scripts/serve.py [--port N] [--lan] [--relay] [--keep FILE] [--timeout S]
                     [--max-connections N] SITE

On 127.0.0.1 by default; --lan serves the local network too (a phone on
the same network opens the address printed). Port 0: any free port, the one
taken printed. Whatever a peer sends is untrusted: a connection silent for
--timeout seconds, or whose request has not come whole by then, is closed;
at most --max-connections are served at once (one more is answered 503 at
once, with no thread of its own); a path that is not one of the site's is
answered 400. With --lan (or --relay) it relays a class's results to the
studio by a room code (room_relay.py), in memory, or also in the SQLite
file --keep names, and two pages of a network game meet there by a game
code (play_relay.py, in memory only). Python's standard library only."""

import argparse
import email.utils
import gzip
import http.server
import math
import os
import re
import socket
import sys
import threading
import time
import urllib.parse

import play_relay
import room_relay

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".txt": "text/plain; charset=utf-8",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".json": "application/json",
}
# Already compressed: sent as they are.
STORED = {".png"}

# A browser keeps a few connections to a server and opens more as it needs.
IDLE_SECONDS = 15
MAX_CONNECTIONS = 64
# The queue of connections the kernel holds until they are taken.
BACKLOG = 128

BUSY = (b"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\n"
        b"Connection: close\r\n\r\n")


class BadPath(Exception):
    pass


def site_parts(url_path):
    """The path of a request as the site's own: its segments, decoded, with
    . and .. taken out. BadPath for what names no file of a site: no leading
    /, a % not followed by two hex digits, bytes that are not UTF-8, a NUL
    or another control character, a .. above the top."""
    if not url_path.startswith("/") or re.search(r"%(?![0-9A-Fa-f]{2})", url_path):
        raise BadPath
    try:
        text = urllib.parse.unquote_to_bytes(url_path).decode("utf-8")
    except UnicodeDecodeError:
        raise BadPath from None
    if re.search(r"[\x00-\x1f\x7f]", text):
        raise BadPath
    parts = []
    for part in text.split("/"):
        if part in ("", "."):
            continue
        if part != "..":
            parts.append(part)
        elif parts:
            parts.pop()
        else:
            raise BadPath
    return parts


class Site:
    """The folder's files, and their gzipped bytes, made on the first
    request for each and kept while the file stays the same."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.lock = threading.Lock()
        self.gzipped = {}

    def path(self, parts):
        """The file for a request's parts, or None; a link in the folder
        that leads out of it leads nowhere."""
        path = os.path.realpath(os.path.join(self.root, *parts))
        if os.path.commonpath([self.root, path]) != self.root:
            return None
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        return path if os.path.isfile(path) else None

    def gzip(self, path, stat, body):
        key = (path, stat.st_mtime_ns, stat.st_size)
        with self.lock:
            z = self.gzipped.get(key)
        if z is None:
            z = gzip.compress(body, 9, mtime=0)
            with self.lock:
                self.gzipped[key] = z
        return z


def takes_gzip(accept_encoding):
    for item in (accept_encoding or "").split(","):
        name, _, params = item.strip().partition(";")
        if name.strip().lower() not in ("gzip", "*"):
            continue
        q = params.strip().lower()
        if q.startswith("q="):
            try:
                return float(q[2:]) > 0
            except ValueError:
                return False
        return True
    return False


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "zoq-serve"
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        if self.relayed():
            return
        self.send(True)

    def do_POST(self):
        if not self.relayed():
            self.answer_json(404, {"error": "no such thing"})

    def relayed(self):
        """A request of the results relay, answered; False for any other."""
        url = urllib.parse.urlsplit(self.path)
        relay = self.server.relay
        if relay is None:
            return False
        if url.path == "/room" or url.path.startswith("/room/"):
            module, state = room_relay, relay
        elif url.path == "/play" or url.path.startswith("/play/"):
            module, state = play_relay, self.server.play_relay
        else:
            return False
        query = urllib.parse.parse_qs(url.query, max_num_fields=4)
        status, payload = module.handle(state, self.command, url.path, query, self.headers,
                                        self.rfile.read)
        self.answer_json(status, payload)
        return True

    def answer_json(self, status, payload):
        body = room_relay.encode(status, payload)
        # A refused request's body may be unread: the connection goes.
        if status != 200 or self.command == "POST" and "Content-Length" not in self.headers:
            self.close_connection = True
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        self.wfile.write(body)

    def do_HEAD(self):
        self.send(False)

    def setup(self):
        self.timeout = self.server.idle_seconds
        super().setup()

    # What a request line without a version is answered in: with a status
    # line, not as HTTP/0.9's bare body.
    default_request_version = "HTTP/1.1"

    def handle_one_request(self):
        # The request line and headers come whole within the timeout, or
        # the connection ends; the answer takes as long as the peer reads.
        self.server.wait_for_head(self.connection, True)
        try:
            super().handle_one_request()
        finally:
            self.server.wait_for_head(self.connection, False)

    def parse_request(self):
        # A request line without a version (HTTP/0.9) would have the reader
        # wait for headers that never come: refused at once.
        line = str(self.raw_requestline, "iso-8859-1").rstrip("\r\n")
        if len(line.split()) == 2:
            self.command, self.requestline = None, line
            self.request_version = self.default_request_version
            self.answer(400)
            return False
        whole = super().parse_request()
        self.server.wait_for_head(self.connection, False)
        return whole

    def answer(self, status):
        """A status with no body; a bad request also ends the connection."""
        self.send_response(status)
        self.send_header("Content-Length", "0")
        if status == 400:
            self.close_connection = True
            self.send_header("Connection", "close")
        self.end_headers()

    def send(self, with_body):
        site = self.server.site
        try:
            parts = site_parts(urllib.parse.urlsplit(self.path).path)
        except (BadPath, ValueError):
            return self.answer(400)
        path = site.path(parts)
        if path is None:
            return self.answer(404)
        try:
            with open(path, "rb") as f:
                stat = os.fstat(f.fileno())
                body = f.read()
        except OSError:
            return self.answer(404)
        ext = os.path.splitext(path)[1].lower()
        compressible = ext not in STORED
        zipped = compressible and takes_gzip(self.headers.get("Accept-Encoding"))
        tag = '"%x-%x%s"' % (stat.st_mtime_ns, stat.st_size, "-gz" if zipped else "")
        if self.headers.get("If-None-Match") == tag:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.end_headers()
            return
        if zipped:
            body = site.gzip(path, stat, body)
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        if zipped:
            self.send_header("Content-Encoding", "gzip")
        if compressible:
            self.send_header("Vary", "Accept-Encoding")
        # Asked again each time, answered "not modified" while it is not.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def log_message(self, format, *args):
        pass  # one line a file would drown the addresses


class Server(http.server.ThreadingHTTPServer):
    """A thread for each connection, up to a number: one more is told at
    once that the server is busy and closed, by the thread that accepts."""

    daemon_threads = True
    request_queue_size = BACKLOG

    def __init__(self, address, site, idle_seconds, max_connections):
        self.site = site
        self.idle_seconds = idle_seconds
        self.slots = threading.BoundedSemaphore(max_connections)
        # The socket timeout bounds each wait, not a head sent a byte at a
        # time: each connection waiting for one has a time it must be in by.
        self.heads = {}
        self.heads_lock = threading.Lock()
        super().__init__(address, Handler)
        threading.Thread(target=self.end_late_heads, daemon=True).start()

    def wait_for_head(self, connection, waiting):
        with self.heads_lock:
            if waiting:
                self.heads[connection] = time.monotonic() + self.idle_seconds
            else:
                self.heads.pop(connection, None)

    def end_late_heads(self):
        while True:
            time.sleep(min(1.0, self.idle_seconds / 4))
            now = time.monotonic()
            with self.heads_lock:
                for c in [c for c, until in self.heads.items() if until < now]:
                    del self.heads[c]
                    try:
                        c.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass

    def process_request(self, request, client_address):
        if not self.slots.acquire(blocking=False):
            try:
                request.setblocking(False)
                try:
                    request.recv(65536)  # taken, so that the close is no reset
                except OSError:
                    pass
                request.send(BUSY)
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()

    def handle_error(self, request, client_address):
        # A peer that goes away mid-answer (a page left while it loads) is
        # no fault of the server's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def lan_addresses():
    """This machine's IPv4 addresses on its networks, loopback left out."""
    found = []
    try:
        # The address the way out would leave from; connecting a UDP socket
        # sends nothing.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("192.0.2.1", 9))
            found.append(s.getsockname()[0])
    except OSError:
        pass
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            found.append(info[4][0])
    except OSError:
        pass
    return [a for i, a in enumerate(found) if not a.startswith("127.") and a not in found[:i]]


def positive(kind):
    """An argument type: a finite number of kind above 0."""
    def parse(text):
        try:
            value = kind(text)
        except ValueError:
            value = 0
        if not (value > 0 and math.isfinite(value)):
            raise argparse.ArgumentTypeError("%r is not a %snumber above 0"
                                             % (text, "whole " if kind is int else ""))
        return value
    return parse


def main(argv):
    parser = argparse.ArgumentParser(prog="serve.py", description="Serves zoq's site folder.")
    parser.add_argument("site", help="the site folder (build-web/site)")
    parser.add_argument("--port", type=int, default=8098, help="the port (0: any free one)")
    parser.add_argument("--lan", action="store_true",
                        help="serve the local network too, not only this machine")
    parser.add_argument("--relay", action="store_true",
                        help="relay results by room code on this machine too (--lan does)")
    parser.add_argument("--keep", metavar="FILE",
                        help="keep the relayed results in this SQLite file too")
    parser.add_argument("--timeout", type=positive(float), default=IDLE_SECONDS, metavar="S",
                        help="close a connection silent for S seconds, or whose request has not "
                        "come whole in S seconds (default %d)"
                        % IDLE_SECONDS)
    parser.add_argument("--max-connections", type=positive(int), default=MAX_CONNECTIONS,
                        metavar="N",
                        help="serve at most N connections at once; one more is answered "
                        "503 (default %d)" % MAX_CONNECTIONS)
    args = parser.parse_args(argv)
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print("serve.py: %s: no index.html (build the page first)" % args.site, file=sys.stderr)
        return 2
    try:
        server = Server(("0.0.0.0" if args.lan else "127.0.0.1", args.port), Site(args.site),
                        args.timeout, args.max_connections)
    except OSError as e:
        print("serve.py: port %d: %s" % (args.port, e.strerror), file=sys.stderr)
        return 1
    try:
        server.relay = room_relay.Relay(args.keep) if args.lan or args.relay or args.keep else None
        server.play_relay = play_relay.PlayRelay()
    except Exception as e:  # sqlite3.Error, OSError: the file will not do
        print("serve.py: --keep %s: %s" % (args.keep, e), file=sys.stderr)
        return 2
    port = server.server_address[1]
    if args.lan:
        addresses = lan_addresses()
        if addresses:
            print("zoq: the page is now reachable from the local network:")
            for a in addresses:
                print("  http://%s:%d/" % (a, port))
        else:
            print("zoq: serving on every network of this machine, port %d "
                  "(no local network address found)" % port)
        print("  and here: http://127.0.0.1:%d/" % port)
        print("On a local network's address the browser has no secure context: the page\n"
              "plays, but cannot be installed or kept for offline play (that takes https\n"
              "or this machine's own address).")
    else:
        print("zoq: http://127.0.0.1:%d/" % port)
    if server.relay:
        print("Results relayed by room code (the studio's Results), %s." %
              ("kept in " + args.keep if args.keep else "kept in memory only"))
        print("Network games meet by a game code (the page's Play on two devices).")
    print("Ctrl-C stops the server.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        print("zoq: stopped", flush=True)
    finally:
        server.server_close()
        if server.relay:
            server.relay.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
