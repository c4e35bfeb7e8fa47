#!/usr/bin/env python3
"""make serve's server.

    test_serve.py            the page's own files with their headers and 404 for everything else
                             (the build folder's CMakeCache.txt beside the page above all), and
                             500 idle half-requests neither holding threads nor keeping another
                             client waiting, closed after the timeout
    test_serve.py PAGE_DIR   every file of the built page served with its type, the service
                             worker's list among them
"""

import http.client
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "serve.py")

# The registered media types (IANA; text/javascript by RFC 9239, application/wasm by the
# WebAssembly standard, application/manifest+json by the Web App Manifest); a replay is a
# text file (docs/replays.md).
EXPECTED_TYPES = {
    ".html": "text/html",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".css": "text/css",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
    ".zr": "text/plain",
}


def get(port, path, method="GET"):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    connection.request(method, path)
    response = connection.getresponse()
    return response.status, dict(response.getheaders()), response.read()


def start(folder, *options):
    server = subprocess.Popen([sys.executable, SERVE, folder, "0", *options],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()  # "... http://127.0.0.1:PORT/ ..."
    return server, int(line.split("127.0.0.1:")[1].split("/")[0])


def stop(server):
    server.terminate()
    server.wait()


def threads(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"^Threads:\s+(\d+)", f.read(), re.M).group(1))


def check_fixture(failures):
    with tempfile.TemporaryDirectory() as build:
        page = os.path.join(build, "page")
        os.makedirs(os.path.join(page, "sub"))
        for name, text in [("index.html", "<!doctype html>"), ("page.js", "'use strict';"),
                           ("sub/inner.js", "1"), (".hidden.js", "1"), ("notes.odd", "1")]:
            with open(os.path.join(page, name), "w") as f:
                f.write(text)
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_BUILD_TYPE:STRING=Release\n")
        os.symlink(os.path.join(build, "CMakeCache.txt"), os.path.join(page, "cache.js"))
        server, port = start(page)
        try:
            status, headers, body = get(port, "/")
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
            status, headers, body = get(port, "/page.js", "HEAD")
            if (status != 200 or body or headers.get("Content-Length") != "13"
                    or not headers["Content-Type"].startswith("text/javascript")):
                failures.append(f"HEAD /page.js answered {status} {headers} {body!r}")
            # A file appears while the server runs: a rebuilt page shows at the next load.
            with open(os.path.join(page, "later.zr"), "w") as f:
                f.write("zendrak replay 1\n")
            status, headers, body = get(port, "/later.zr")
            if status != 200 or body != b"zendrak replay 1\n":
                failures.append(f"/later.zr, written after the start, answered {status}")
            for path in ["/CMakeCache.txt", "/../CMakeCache.txt", "/%2e%2e/CMakeCache.txt",
                         "/sub/", "/sub/inner.js", "/.hidden.js", "/cache.js", "/nothing.js",
                         "//etc/passwd", "/index.html/", "/notes.odd"]:
                status, headers, body = get(port, path)
                if status != 404 or b"CMAKE" in body:
                    failures.append(f"{path} answered {status}")
        finally:
            stop(server)


def check_idle_connections(failures):
    """500 connections that send half a request and wait: the server keeps a bounded number
    of threads, answers another client at once, and closes the idle ones after its timeout."""
    timeout = 2.0
    with tempfile.TemporaryDirectory() as page:
        with open(os.path.join(page, "index.html"), "w") as f:
            f.write("<!doctype html>")
        server, port = start(page, "--timeout", str(timeout))
        idle = []
        try:
            opened = time.monotonic()
            for n in range(500):
                if time.monotonic() > opened + 20:
                    failures.append(f"opening 500 connections took over 20 s ({n} open)")
                    return
                try:
                    sock = socket.create_connection(("127.0.0.1", port), timeout=2)
                    sock.sendall(b"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                except OSError as error:
                    failures.append(f"idle connection {n + 1} could not be opened: {error}")
                    return
                idle.append(sock)
            held = threads(server.pid)
            if held > 4:
                failures.append(f"500 idle connections hold {held} threads")
            waits = []
            for _ in range(5):
                began = time.monotonic()
                status, _, body = get(port, "/")
                waits.append(time.monotonic() - began)
                if status != 200 or body != b"<!doctype html>":
                    failures.append(f"beside the idle connections / answered {status}")
            if min(waits) > 0.050:
                failures.append(f"beside 500 idle connections an answer took "
                                f"{min(waits) * 1000:.0f} ms at best")
            # Each idle connection ends (the server closes it) after the timeout, not before.
            early, late = 0, 0
            deadline = time.monotonic() + timeout + 5
            for sock in idle:
                sock.settimeout(max(0.001, deadline - time.monotonic()))
                try:
                    sock.recv(1024)  # b"" at the close, or a reset
                except socket.timeout:
                    late += 1
                    continue
                except ConnectionResetError:
                    pass
                if time.monotonic() < opened + timeout * 0.9:
                    early += 1
            if late:
                failures.append(f"{late} idle connections still open {timeout + 5} s after "
                                f"the {timeout} s timeout")
            if early:
                failures.append(f"{early} idle connections closed before the timeout")
            status, _, _ = get(port, "/")
            if status != 200:
                failures.append(f"after the idle connections / answered {status}")
        finally:
            for sock in idle:
                sock.close()
            stop(server)


def check_built_page(page, failures):
    """Every file the page's build makes is served, with its type; and every file the service
    worker keeps for playing offline."""
    names = sorted(name for name in os.listdir(page)
                   if os.path.isfile(os.path.join(page, name)))
    with open(os.path.join(page, "sw.js")) as f:
        kept = re.search(r"const files = \[([^\]]*)\]", f.read()).group(1)
    kept = [name for name in re.findall(r"'([^']*)'", kept) if name != "./"]
    server, port = start(page)
    try:
        for name in sorted(set(names) | set(kept)):
            status, headers, body = get(port, "/" + name)
            kind = headers.get("Content-Type", "").split(";")[0].strip()
            expected = EXPECTED_TYPES.get(os.path.splitext(name)[1], "(no known type)")
            if status != 200 or kind != expected:
                failures.append(f"/{name} answered {status} of type {kind or None}, "
                                f"not {expected}")
            elif name in names and body != open(os.path.join(page, name), "rb").read():
                failures.append(f"/{name} is not the file")
        status, _, _ = get(port, "/../CMakeCache.txt")
        if status != 404:
            failures.append(f"the build's CMakeCache.txt answered {status}")
    finally:
        stop(server)


def main():
    failures = []
    if len(sys.argv) > 1:
        if not os.path.exists(os.path.join(sys.argv[1], "zendrak.wasm")):
            print(f"SKIP: no built page in {sys.argv[1]} (emscripten missing?)")
            return 77
        check_built_page(sys.argv[1], failures)
        what = "every file of the built page is served with its type"
    else:
        check_fixture(failures)
        check_idle_connections(failures)
        what = "the server serves the page's files alone, and idle connections time out"
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print(f"PASS: {what}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
