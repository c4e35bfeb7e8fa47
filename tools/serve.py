#!/usr/bin/env python3
"""Serves the web page's folder on 127.0.0.1 for playing and trying it out.

    python3 tools/serve.py build-web/page [PORT]

Only the files that are in the folder itself are served (no listings, no subfolders, nothing
above it such as the build's CMakeCache.txt), each with its type, Cache-Control,
X-Content-Type-Options: nosniff and the page's Content-Security-Policy; anything else is 404.
"""

import http.server
import os
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
}

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'; connect-src 'self'; worker-src 'self'; manifest-src 'self'; "
          "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")


def page_files(folder):
    """The names that may be served: the folder's own regular files of a known type."""
    names = {}
    for entry in os.scandir(folder):
        kind = TYPES.get(os.path.splitext(entry.name)[1])
        if kind and entry.is_file(follow_symlinks=False) and not entry.name.startswith("."):
            names[entry.name] = kind
    return names


def handler_for(folder):
    class PageHandler(http.server.BaseHTTPRequestHandler):
        server_version = "zendrak-serve"
        sys_version = ""

        def answer(self, with_body):
            path = urllib.parse.urlsplit(self.path).path
            name = "index.html" if path == "/" else path[1:]
            kind = page_files(folder).get(name)
            if kind is None:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.send_header("X-Content-Type-Options", "nosniff")
                self.end_headers()
                return
            with open(os.path.join(folder, name), "rb") as f:
                body = f.read()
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


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: serve.py PAGE_FOLDER [PORT]")
    folder = os.path.realpath(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler_for(folder))
    print(f"Zendrak in a browser: http://127.0.0.1:{server.server_address[1]}/ "
          "(Ctrl+C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
