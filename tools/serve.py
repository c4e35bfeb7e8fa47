#!/usr/bin/env python3
"""Serves the web page's folder on 127.0.0.1 for playing and trying it out.

    python3 tools/serve.py build-web/page [PORT] [--timeout SECONDS]

Every file the page's build puts in the folder is served: each regular file of the folder itself
(no listings, no subfolders, no links, no hidden files, nothing above it such as the build's
CMakeCache.txt), each with its type, Cache-Control, X-Content-Type-Options: nosniff and the
page's Content-Security-Policy; anything else is 404. The folder is read at each request, so a
rebuilt page (new files among them) shows at the next load. A file of a kind without a type
below is not served, and the server says so when it starts.

One thread serves every connection: a request that has not arrived whole within the timeout
(10 s), or an answer the client has not taken within it, is closed, and at most MAX_CONNECTIONS
are open at once (the oldest unfinished request makes way for a new one), so idle connections
cost neither threads nor the other players' answers.
"""

import argparse
import http.server
import io
import os
import resource
import selectors
import socket
import sys
import time
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
    ".zr": "text/plain; charset=utf-8",  # a replay (docs/replays.md) is a text file
    ".txt": "text/plain; charset=utf-8",
}

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'; connect-src 'self'; worker-src 'self'; manifest-src 'self'; "
          "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")

MAX_HEAD = 16 * 1024  # a request line and headers longer than this are refused
MAX_CONNECTIONS = 1000


def folder_files(folder):
    """The folder's own regular, visible files: {name: type or None}."""
    names = {}
    for entry in os.scandir(folder):
        if entry.is_file(follow_symlinks=False) and not entry.name.startswith("."):
            names[entry.name] = TYPES.get(os.path.splitext(entry.name)[1])
    return names


def page_files(folder):
    """The names that may be served, with their types."""
    return {name: kind for name, kind in folder_files(folder).items() if kind}


def handler_for(folder):
    class PageHandler(http.server.BaseHTTPRequestHandler):
        """Answers one request read whole beforehand; the answer is collected in wfile."""
        server_version = "zendrak-serve"
        sys_version = ""

        def setup(self):
            self.rfile = io.BytesIO(self.request)
            self.wfile = io.BytesIO()

        def finish(self):
            pass

        def answer(self, with_body):
            path = urllib.parse.urlsplit(self.path).path
            name = "index.html" if path == "/" else path[1:]
            kind = page_files(folder).get(name)
            body = None
            if kind is not None:
                try:
                    with open(os.path.join(folder, name), "rb") as f:
                        body = f.read()
                except OSError:
                    pass
            if body is None:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.send_header("X-Content-Type-Options", "nosniff")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            # Always asked again: a rebuilt page shows at the next load.
            self.send_header("Cache-Control", "no-cache")
            self.send_header("X-Content-Type-Options", "nosniff")
            self.send_header("Content-Security-Policy", POLICY)
            self.end_headers()
            if with_body:
                self.wfile.write(body)

        def do_GET(self):
            self.answer(True)

        def do_HEAD(self):
            self.answer(False)

    return PageHandler


class Connection:
    __slots__ = ("sock", "address", "head", "out", "deadline")

    def __init__(self, sock, address, deadline):
        self.sock = sock
        self.address = address
        self.head = b""
        self.out = None  # the answer still to send, once the request is whole
        self.deadline = deadline


TOO_LARGE = (b"HTTP/1.0 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
             b"Connection: close\r\n\r\n")


class Server:
    def __init__(self, folder, port, timeout, max_connections=MAX_CONNECTIONS):
        self.handler = handler_for(folder)
        self.timeout = timeout
        self.max_connections = max_connections
        self.listener = socket.create_server(("127.0.0.1", port), backlog=128)
        self.listener.setblocking(False)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ)
        self.connections = {}  # in the order they were opened
        self.port = self.listener.getsockname()[1]

    def close(self, connection):
        self.selector.unregister(connection.sock)
        del self.connections[connection.sock]
        try:
            # What the client sent beyond its request is dropped, so that closing does not reset
            # the connection before it has read the answer.
            while connection.sock.recv(4096):
                pass
        except OSError:
            pass
        connection.sock.close()

    def accept(self, now):
        while True:
            try:
                sock, address = self.listener.accept()
            except (BlockingIOError, InterruptedError):
                return
            except OSError as error:  # out of descriptors: the oldest waits no longer
                print(f"serve.py: {error}", file=sys.stderr)
                self.make_room()
                return
            if len(self.connections) >= self.max_connections:
                self.make_room()
            sock.setblocking(False)
            connection = Connection(sock, address, now + self.timeout)
            self.connections[sock] = connection
            self.selector.register(sock, selectors.EVENT_READ, connection)

    def make_room(self):
        waiting = [c for c in self.connections.values() if c.out is None]
        oldest = waiting[0] if waiting else next(iter(self.connections.values()), None)
        if oldest is not None:
            self.close(oldest)

    def read(self, connection, now):
        try:
            data = connection.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if not data:
            self.close(connection)
            return
        connection.head += data
        end = connection.head.find(b"\r\n\r\n")
        if end < 0:
            end = connection.head.find(b"\n\n")
        if end < 0:
            if len(connection.head) > MAX_HEAD:
                self.answer(connection, TOO_LARGE, now)
            return
        request = connection.head[:end + 4]
        handler = self.handler(request, connection.address, self)
        self.answer(connection, handler.wfile.getvalue(), now)

    def answer(self, connection, data, now):
        connection.out = memoryview(data)
        connection.deadline = now + self.timeout
        self.selector.modify(connection.sock, selectors.EVENT_WRITE, connection)
        self.write(connection, now)

    def write(self, connection, now):
        try:
            sent = connection.sock.send(connection.out)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            self.close(connection)
            return
        connection.out = connection.out[sent:]
        connection.deadline = now + self.timeout  # the client is taking it: it may go on
        if not connection.out:
            try:
                connection.sock.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            self.close(connection)

    def expire(self, now):
        for connection in [c for c in self.connections.values() if c.deadline <= now]:
            self.close(connection)

    def serve_forever(self):
        while True:
            now = time.monotonic()
            wait = min((c.deadline for c in self.connections.values()), default=now + 3600)
            for key, events in self.selector.select(max(0.0, wait - now)):
                now = time.monotonic()
                if key.data is None:
                    self.accept(now)
                elif key.data.sock in self.connections:
                    if events & selectors.EVENT_WRITE and key.data.out is not None:
                        self.write(key.data, now)
                    elif events & selectors.EVENT_READ and key.data.out is None:
                        self.read(key.data, now)
            self.expire(time.monotonic())


def allow_descriptors(count):
    """Raises this process's limit on open files to count where the hard limit allows."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = count if hard == resource.RLIM_INFINITY else min(count, hard)
    if soft != resource.RLIM_INFINITY and soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))


def main():
    parser = argparse.ArgumentParser(description="Serves the web page's folder on 127.0.0.1.")
    parser.add_argument("folder", help="the page's folder: build-web/page")
    parser.add_argument("port", nargs="?", type=int, default=8000, help="0 for any free port")
    parser.add_argument("--timeout", type=float, default=10.0,
                        help="seconds a request may take to arrive, and an answer to be taken")
    args = parser.parse_args()
    folder = os.path.realpath(args.folder)
    unserved = sorted(name for name, kind in folder_files(folder).items() if kind is None)
    if unserved:
        print(f"serve.py: not served, no type for: {', '.join(unserved)}", file=sys.stderr)
    allow_descriptors(MAX_CONNECTIONS + 64)
    server = Server(folder, args.port, args.timeout)
    print(f"Zendrak in a browser: http://127.0.0.1:{server.port}/ (Ctrl+C stops the server)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
