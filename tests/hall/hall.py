"""What the hall's tests share: the real zendrak-hall on loopback with a real SQLite file, plain
HTTP from the standard library, and the committed replays.

    with Hall(binary) as hall:
        status, body = hall.post("/api/runs", text)

Every server is killed when its block ends; waits have deadlines."""

from contextlib import closing
import http.client
import json
import os
import queue
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
REPLAYS = [os.path.join(SOURCE, "tests", "replays", name)
           for name in sorted(os.listdir(os.path.join(SOURCE, "tests", "replays")))
           if name.endswith(".zr")] + [os.path.join(SOURCE, "dist", "demo.zr")]
WHOLE_GAME = os.path.join(SOURCE, "tests", "replays", "whole-game-a.zr")


sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from harness import Failure, run_each  # noqa: E402  the one loop of every script's tests


def check(condition, message):
    if not condition:
        raise Failure(message)


def read(path):
    with open(path) as f:
        return f.read()


class Hall:
    """zendrak-hall serve on 127.0.0.1 and a port the kernel chose, on a store of its own (or
    the one given); its log lines are kept."""

    def __init__(self, binary, store=None, args=(), folder=None):
        """store: sqlite:PATH or postgresql://...; by default an SQLite file of its own."""
        self.binary = binary
        self.own_folder = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="zendrak-hall-")
        self.path = os.path.join(self.folder, "hall.sqlite")
        self.store = store or "sqlite:" + self.path
        self.args = list(args)
        self.lines = queue.Queue()
        self.log = []
        self.process = None

    def __enter__(self):
        self.start()
        return self

    def start(self):
        self.log = []
        self.lines = queue.Queue()
        self.process = subprocess.Popen(
            [self.binary, "serve", "--listen", "127.0.0.1:0", "--store", self.store]
            + self.args, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True,
            errors="replace")
        threading.Thread(target=self._drain, args=(self.process, self.lines), daemon=True).start()
        line = self.wait_log(lambda l: "listening on" in l or "cannot" in l, 15)
        check("listening on" in line, f"the server did not start: {line}")
        self.port = int(line.rsplit(":", 1)[1].strip("/\n"))
        return self

    @staticmethod
    def _drain(process, lines):
        for line in process.stderr:
            lines.put(line.rstrip("\n"))
        lines.put(None)

    def wait_log(self, want, timeout=10):
        """The first log line (from now on, or kept) for which want(line) holds."""
        for line in self.log:
            if want(line):
                return line
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            check(left > 0, f"no such log line in {timeout} s; the log:\n" + "\n".join(self.log))
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise Failure("the server ended; its log:\n" + "\n".join(self.log))
            self.log.append(line)
            if want(line):
                return line

    def request(self, method, path, body=None, headers=None, timeout=30):
        """(status, headers as a dict of lower-case names, body as bytes)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            if isinstance(body, str):
                body = body.encode()
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            data = response.read()
            return response.status, {k.lower(): v for k, v in response.getheaders()}, data
        finally:
            connection.close()

    def post(self, text, token=None, headers=None):
        """POST /api/runs: (status, the JSON answer)."""
        sent = {"Content-Type": "text/plain"}
        if token is not None:
            sent["Zendrak-Session"] = token
        sent.update(headers or {})
        status, _, data = self.request("POST", "/api/runs", text, sent)
        return status, json.loads(data)

    def get(self, path):
        status, _, data = self.request("GET", path)
        return status, json.loads(data)

    def token(self):
        status, body = self.get("/api/session")
        check(status == 200, f"/api/session answered {status}")
        return body["token"]

    def stop(self, sig=signal.SIGKILL, timeout=15):
        """Ends the server with the signal; its exit status."""
        if self.process is None or self.process.poll() is not None:
            return self.process.returncode if self.process else None
        self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure(f"the server did not end {timeout} s after signal {sig}")

    def __exit__(self, *exc):
        self.stop()
        if self.own_folder:
            shutil.rmtree(self.folder, ignore_errors=True)
        return False


def tokens(text):
    """A replay's tokens after its first line, comments left out."""
    out = []
    for line in text.split("\n")[1:]:
        out.extend(line.split("#", 1)[0].split())
    return out


def reads_of(token):
    return int(token[1:]) if token.startswith("-") else 1


def cut_after(text, reads):
    """The replay's first line and its keys up to the given number of reads, a run split where
    it must be: the game as it stood after that many reads, for zendrak --verify."""
    kept, count = [], 0
    for token in tokens(text):
        if token == "end" or count >= reads:
            break
        n = reads_of(token)
        if count + n > reads:
            token, n = f"-{reads - count}", reads - count
        kept.append(token)
        count += n
    return "zendrak replay 1\n" + " ".join(kept) + "\n"


def with_name(text, name_codes):
    """The replay with another name typed: the keys between the speed letter and Enter on the
    line that types the name (the game's play does not depend on the name)."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        words = line.split()
        if words and words[-1] == "13" and len(words) >= 3 and words[0] == "32":
            lines[i] = " ".join(words[:2] + [str(c) for c in name_codes] + ["13"])
            return "\n".join(line for line in lines if not line.startswith("# speed"))
    raise Failure("no name line in the replay")


def zendrak_verify(zendrak, text):
    """zendrak --verify on the text: (score, level, keys)."""
    with tempfile.NamedTemporaryFile("w", suffix=".zr", delete=False) as f:
        f.write(text)
    try:
        done = subprocess.run([zendrak, "--verify", f.name], capture_output=True, text=True,
                              timeout=60)
    finally:
        os.unlink(f.name)
    words = done.stdout.split()
    check(len(words) == 6, f"--verify said {done.stdout!r} {done.stderr!r}")
    return int(words[1]), int(words[3]), int(words[5])


# The schema as the stores of schema version 2 held it: text ids as the keys of both tables.
SCHEMA_2 = """
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version (version) VALUES (1), (2);
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE replays (id TEXT PRIMARY KEY, text TEXT NOT NULL, received_us BIGINT NOT NULL);
CREATE TABLE runs (id TEXT PRIMARY KEY, replay_id TEXT NOT NULL REFERENCES replays(id),
  game INTEGER NOT NULL, name TEXT NOT NULL, score BIGINT NOT NULL, level BIGINT NOT NULL,
  speed TEXT NOT NULL, keys BIGINT NOT NULL, paced_ns BIGINT NOT NULL, timed INTEGER NOT NULL,
  received_us BIGINT NOT NULL);
CREATE INDEX runs_by_place ON runs (score DESC, received_us, id);
CREATE INDEX runs_by_speed ON runs (speed, score DESC, received_us, id);
CREATE INDEX runs_by_name ON runs (name, score DESC, received_us, id);
CREATE INDEX runs_of_replay ON runs (replay_id, game);
CREATE TABLE used_tokens (nonce TEXT PRIMARY KEY, replay_id TEXT NOT NULL);
CREATE TABLE score_counts (score BIGINT PRIMARY KEY, runs BIGINT NOT NULL);
"""


def sql_literal(value):
    return str(value) if isinstance(value, int) else "'" + str(value).replace("'", "''") + "'"


class Schema2:
    """A store of schema version 2 as SQL (script), holding the committed replays' runs as a
    hall of today answered them (made on an SQLite file of its own, its rows written in the
    old schema's tables), and the checks that a store made from it and opened by this server
    reads back every run, place, id, replay and token as they were answered."""

    def __init__(self, hall_binary):
        with Hall(hall_binary, args=["--rate", "0"]) as hall:
            self.token = hall.token()
            self.game = with_name(read(WHOLE_GAME), [84])
            answers = [hall.post(self.game, token=self.token)]
            answers += [hall.post(read(path)) for path in REPLAYS]
            check(sum(status == 201 for status, _ in answers) >= 3, f"stored: {answers}")
            self.first = [run["id"] for run in answers[0][1]["runs"]]
            runs = [run for status, body in answers if status == 201 for run in body["runs"]]
            check(any(run["id"].endswith("-2") for run in runs), "no replay of two games")
            self.listing = hall.get("/api/runs?limit=100")[1]
            self.runs = [hall.get(run["link"])[1] for run in runs]
            self.texts = {run["replay"]: hall.request("GET", run["link"] + "/replay")[2]
                          for run in self.runs}
            with closing(sqlite3.connect(hall.path)) as db:
                secret = db.execute("SELECT value FROM meta WHERE key = 'secret'").fetchone()
                replays = db.execute("SELECT id, text, received_us FROM replays").fetchall()
                rows = db.execute(
                    "SELECT p.id || CASE WHEN u.game = 1 THEN '' ELSE '-' || u.game END, p.id,"
                    " u.game, u.name, u.score, u.level, u.speed, u.keys, u.paced_ns, u.timed,"
                    " u.received_us FROM runs u JOIN replays p ON p.key = u.replay").fetchall()
        inserts = [("meta", ("secret", secret[0])),
                   ("used_tokens", (self.token.split(".")[2], self.runs[0]["replay"]))]
        # In the order of their ids, not the order they came: the upgrade orders them.
        inserts += [("replays", row) for row in sorted(replays)]
        inserts += [("runs", row) for row in sorted(rows)]
        self.script = SCHEMA_2 + "".join(
            f"INSERT INTO {table} VALUES ({', '.join(sql_literal(v) for v in row)});\n"
            for table, row in inserts) + \
            "INSERT INTO score_counts SELECT score, COUNT(*) FROM runs GROUP BY score;\n"

    def check_upgraded(self, hall, store):
        check(hall.get("/api/runs?limit=100")[1] == self.listing,
              "the listing differs after the upgrade")
        for run in self.runs:
            status, seen = hall.get(run["link"])
            check(status == 200 and seen == run, f"{run['id']}: {status} {seen} != {run}")
            status, _, text = hall.request("GET", run["link"] + "/replay")
            check(status == 200 and text == self.texts[run["replay"]], f"{run['id']}'s replay")
        check(hall.get("/api/runs/" + self.runs[0]["replay"] + "-1")[0] == 404, "game 1 as -1")
        status, again = hall.post(self.game)
        check(status == 200 and [r["id"] for r in again["runs"]] == self.first,
              f"again: {again}")
        other = with_name(read(WHOLE_GAME), [90, 90])
        check(hall.post(other, token=self.token)[0] == 409,
              "the token used before the upgrade is good again")
        status, fresh = hall.post(other)
        check(status == 201 and fresh["runs"][0]["place"] ==
              hall.get(fresh["runs"][0]["link"])[1]["place"], f"a new run: {fresh}")
        hall.stop(signal.SIGTERM)
        done = subprocess.run([hall.binary, "reverify", "--store", store], capture_output=True,
                              text=True, timeout=120)
        check(done.returncode == 0 and done.stdout == "", f"reverify: {done}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run_tests(*tests):
    """Runs each test(hall_binary, zendrak_binary) named on the command line; exits 0 or 1."""
    if len(sys.argv) < 3:
        print(f"usage: {sys.argv[0]} ZENDRAK_HALL ZENDRAK", file=sys.stderr)
        sys.exit(2)
    run_each(tests, *[os.path.abspath(a) for a in sys.argv[1:3]])
