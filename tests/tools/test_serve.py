#!/usr/bin/env python3
"""make serve's server: the page's own files with their headers, and 404 for everything else,
the build folder's CMakeCache.txt beside the page above all."""

import http.client
import os
import subprocess
import sys
import tempfile
import time

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "serve.py")


def get(port, path):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    connection.request("GET", path)
    response = connection.getresponse()
    return response.status, dict(response.getheaders()), response.read()


def start(folder):
    server = subprocess.Popen([sys.executable, SERVE, folder, "0"], stdout=subprocess.PIPE,
                              text=True)
    line = server.stdout.readline()  # "... http://127.0.0.1:PORT/ ..."
    return server, int(line.split("127.0.0.1:")[1].split("/")[0])


def main():
    failures = []
    with tempfile.TemporaryDirectory() as build:
        page = os.path.join(build, "page")
        os.makedirs(os.path.join(page, "sub"))
        for name, text in [("index.html", "<!doctype html>"), ("page.js", "'use strict';"),
                           ("sub/inner.js", "1"), (".hidden.js", "1")]:
            with open(os.path.join(page, name), "w") as f:
                f.write(text)
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_BUILD_TYPE:STRING=Release\n")
        os.symlink(os.path.join(build, "CMakeCache.txt"), os.path.join(page, "cache.js"))
        server, port = start(page)
        try:
            deadline = time.monotonic() + 10
            while True:
                try:
                    status, headers, body = get(port, "/")
                    break
                except ConnectionRefusedError:
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.05)
            if (status, body) != (200, b"<!doctype html>"):
                failures.append(f"/ answered {status} {body!r}")
            if not headers.get("Content-Type", "").startswith("text/html"):
                failures.append(f"/ is of type {headers.get('Content-Type')}")
            if headers.get("X-Content-Type-Options") != "nosniff":
                failures.append("no X-Content-Type-Options: nosniff")
            if not headers.get("Cache-Control"):
                failures.append("no Cache-Control")
            if "default-src 'self'" not in headers.get("Content-Security-Policy", ""):
                failures.append(f"the policy: {headers.get('Content-Security-Policy')}")
            status, headers, _ = get(port, "/page.js")
            if status != 200 or not headers["Content-Type"].startswith("text/javascript"):
                failures.append(f"/page.js answered {status} {headers.get('Content-Type')}")
            for path in ["/CMakeCache.txt", "/../CMakeCache.txt", "/%2e%2e/CMakeCache.txt",
                         "/sub/", "/sub/inner.js", "/.hidden.js", "/cache.js", "/nothing.js",
                         "//etc/passwd", "/index.html/"]:
                status, headers, body = get(port, path)
                if status != 404 or b"CMAKE" in body:
                    failures.append(f"{path} answered {status}")
        finally:
            server.terminate()
            server.wait()
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print("PASS: the server serves the page's files alone")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
