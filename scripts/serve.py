#!/usr/bin/env python3
"""Serves the page's site folder (build-web/site) over HTTP, gzipped for a
browser that takes it, as a web host would: scripts/web.sh runs it.

    scripts/serve.py [--port N] [--lan] [--relay] [--keep FILE] SITE

On 127.0.0.1 by default; --lan serves the local network too (a phone on
the same network opens the address printed). Port 0: any free port, the one
taken printed. With --lan (or --relay) it relays a class's results to the
studio by a room code (room_relay.py), in memory, or also in the SQLite
file --keep names. Python's standard library only."""

import argparse
import email.utils
import gzip
import http.server
import os
import socket
import sys
import threading
import urllib.parse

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


class Site:
    """The folder's files, and their gzipped bytes, made on the first
    request for each and kept while the file stays the same."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.lock = threading.Lock()
        self.gzipped = {}

    def path(self, url_path):
        rel = urllib.parse.unquote(url_path).lstrip("/")
        path = os.path.realpath(os.path.join(self.root, rel))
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
            self.answer(404, {"error": "no such thing"})

    def relayed(self):
        """A request of the results relay, answered; False for any other."""
        url = urllib.parse.urlsplit(self.path)
        relay = self.server.relay
        if relay is None or not (url.path == "/room" or url.path.startswith("/room/")):
            return False
        query = urllib.parse.parse_qs(url.query, max_num_fields=4)
        status, payload = room_relay.handle(relay, self.command, url.path, query, self.headers,
                                            self.rfile.read)
        self.answer(status, payload)
        return True

    def answer(self, status, payload):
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

    def send(self, with_body):
        site = self.server.site
        path = site.path(urllib.parse.urlsplit(self.path).path)
        if path is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            stat = os.fstat(f.fileno())
            body = f.read()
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
    args = parser.parse_args(argv)
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print("serve.py: %s: no index.html (build the page first)" % args.site, file=sys.stderr)
        return 2
    try:
        server = http.server.ThreadingHTTPServer(
            ("0.0.0.0" if args.lan else "127.0.0.1", args.port), Handler)
    except OSError as e:
        print("serve.py: port %d: %s" % (args.port, e.strerror), file=sys.stderr)
        return 1
    server.daemon_threads = True
    server.site = Site(args.site)
    try:
        server.relay = room_relay.Relay(args.keep) if args.lan or args.relay or args.keep else None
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
