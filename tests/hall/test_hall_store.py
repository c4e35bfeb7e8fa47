#!/usr/bin/env python3
"""The hall's store through the real server and its commands: reverify finds a run whose score
was changed in the database, export writes the table without the secret, kill -9 in a load of
submissions loses nothing that was answered 201, TERM lets the request in flight finish, and
the commands say their usage."""

import os
from contextlib import closing
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hall import REPLAYS, Hall, Schema2, check, read, run_tests, with_name  # noqa: E402

WHOLE_GAME = os.path.join(os.path.dirname(REPLAYS[0]), "whole-game-a.zr")
NO_LIMIT = ["--rate", "0"]


def hall_command(binary, *args, timeout=60):
    return subprocess.run([binary, *args], capture_output=True, text=True, timeout=timeout)


def names(count):
    """Different names of up to 10 letters, as key codes: different replays of one game."""
    out = []
    for i in range(count):
        out.append([ord("A") + (i // 26 ** k) % 26 for k in range(3)])
    return out


def reverify_finds_a_changed_score(hall_binary, zendrak):
    with Hall(hall_binary, args=NO_LIMIT) as hall:
        stored = sum(1 for path in REPLAYS if hall.post(read(path))[0] == 201)
        status, listed = hall.get("/api/runs?limit=100")
        check(stored >= 3 and listed["total"] > stored, f"{listed['total']} runs stored")
        hall.stop(signal.SIGTERM)
        store = "sqlite:" + hall.path
        done = hall_command(hall_binary, "reverify", "--store", store)
        check(done.returncode == 0 and done.stdout == "", f"reverify: {done}")
        changed = listed["runs"][2]["id"]
        with closing(sqlite3.connect(hall.path)) as db:
            db.execute("UPDATE runs SET score = score + 1000 WHERE game = ? AND replay ="
                       " (SELECT key FROM replays WHERE id = ?)",
                       (int(changed[65:] or 1), changed[:64]))
            db.commit()
        done = hall_command(hall_binary, "reverify", "--store", store)
        lines = done.stdout.splitlines()
        check(done.returncode == 1 and len(lines) == 1 and lines[0].startswith(changed + ": "),
              f"reverify after the change: {done}")
        check(f"stored score {listed['runs'][2]['score'] + 1000} " in lines[0] and
              f"now score {listed['runs'][2]['score']} " in lines[0], lines[0])

        exported = os.path.join(hall.folder, "table.sqlite")
        done = hall_command(hall_binary, "export", "--store", store, exported)
        check(done.returncode == 0, f"export: {done}")
        with closing(sqlite3.connect(exported)) as db:
            runs = db.execute("SELECT COUNT(*) FROM runs").fetchone()[0]
            replays = db.execute("SELECT COUNT(*) FROM replays").fetchone()[0]
            secrets = db.execute("SELECT COUNT(*) FROM meta").fetchone()[0]
            tokens = db.execute("SELECT COUNT(*) FROM used_tokens").fetchone()[0]
        check((runs, replays, secrets, tokens) == (listed["total"], stored, 0, 0),
              f"exported {runs} runs, {replays} replays, {secrets} secrets, {tokens} tokens")


def kill_9_in_a_load_loses_no_answered_run(hall_binary, zendrak):
    text = read(WHOLE_GAME)
    bodies = [with_name(text, codes) for codes in names(3000)]
    answered, lock = [], threading.Lock()
    enough = threading.Event()

    def send(hall, part):
        for body in part:
            try:
                status, answer = hall.post(body)
            except (OSError, ValueError):
                return  # the server is gone
            if status == 201:
                with lock:
                    answered.append(answer["runs"][0]["id"])
                    if len(answered) >= 300:
                        enough.set()

    with Hall(hall_binary, args=NO_LIMIT) as hall:
        senders = [threading.Thread(target=send, args=(hall, bodies[i::16])) for i in range(16)]
        for t in senders:
            t.start()
        check(enough.wait(120), f"only {len(answered)} runs answered in 120 s")
        hall.stop(signal.SIGKILL)
        for t in senders:
            t.join(60)
        with lock:
            kept = list(answered)
        with closing(sqlite3.connect(hall.path)) as db:
            check(db.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "integrity_check")
        hall.start()
        status, listed = hall.get("/api/runs?limit=1")
        check(listed["total"] >= len(kept), f"{listed['total']} runs, {len(kept)} answered 201")
        for run_id in kept:
            status, _ = hall.get("/api/runs/" + run_id)
            check(status == 200, f"run {run_id} answered 201 is not in the store: {status}")
        check(hall.post(bodies[-1])[0] in (200, 201), "no submission after the restart")


def term_lets_the_request_in_flight_finish(hall_binary, zendrak):
    body = read(WHOLE_GAME).encode()
    with Hall(hall_binary, args=NO_LIMIT) as hall:
        with socket.create_connection(("127.0.0.1", hall.port), timeout=10) as s:
            s.sendall(b"POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                      b"Connection: close\r\nContent-Length: %d\r\n\r\n" % len(body) + body[:100])
            # The server has the request: its headers are logged once it answers, so wait for
            # the read to be in progress by asking on another connection first.
            check(hall.request("GET", "/healthz")[0] == 200, "healthz")
            hall.process.send_signal(signal.SIGTERM)
            s.sendall(body[100:])
            reply = b""
            while chunk := s.recv(65536):
                reply += chunk
        check(reply.startswith(b"HTTP/1.1 201"), f"the request in flight: {reply[:200]!r}")
        check(hall.process.wait(15) == 0, "exit status after TERM")
        hall.wait_log(lambda line: line == "zendrak-hall: stopped")
        with closing(sqlite3.connect(hall.path)) as db:
            check(db.execute("SELECT COUNT(*) FROM runs").fetchone()[0] == 1, "the run stored")


def a_full_disk_answers_503_and_the_table_stays_whole(hall_binary, zendrak):
    """SQLite on a tmpfs of 2 MiB (needs root to mount; skipped otherwise)."""
    if os.geteuid() != 0:
        print("skip a_full_disk_answers_503_and_the_table_stays_whole: mounting a tmpfs needs root")
        return
    text = read(WHOLE_GAME)
    folder = tempfile.mkdtemp(prefix="zendrak-full-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", folder],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        os.rmdir(folder)
        print(f"skip a_full_disk_answers_503_and_the_table_stays_whole: {mounted.stderr.strip()}")
        return
    try:
        with Hall(hall_binary, args=NO_LIMIT, folder=folder) as hall:
            answered, refused = [], None
            for codes in names(2000):
                status, answer = hall.post(with_name(text, codes))
                if status == 201:
                    answered.append(answer["runs"][0]["id"])
                elif status == 503:
                    refused = answer
                    break
                else:
                    raise AssertionError(f"{status} {answer}")
            check(refused is not None and "store" in refused["error"] and len(answered) > 10,
                  f"{len(answered)} stored, then {refused}")
            status, listed = hall.get("/api/runs?limit=1")
            check(status == 200 and listed["total"] == len(answered),
                  f"reading a full store: {status} {listed.get('total')} of {len(answered)}")
            check(hall.stop(signal.SIGTERM) == 0, "exit status after TERM on a full disk")
            with closing(sqlite3.connect(hall.path)) as db:
                check(db.execute("PRAGMA integrity_check").fetchone()[0] == "ok",
                      "integrity_check")
                stored = {row[0] for row in db.execute(
                    "SELECT p.id FROM runs u JOIN replays p ON p.key = u.replay")}
            check(set(answered) <= stored, "a run answered 201 is lost")
    finally:
        if subprocess.run(["umount", folder]).returncode != 0:
            subprocess.run(["umount", "-l", folder])
        os.rmdir(folder)


def a_store_of_schema_2_is_upgraded(hall_binary, zendrak):
    old = Schema2(hall_binary)
    folder = tempfile.mkdtemp(prefix="zendrak-hall-old-")
    path = os.path.join(folder, "hall.sqlite")
    with closing(sqlite3.connect(path)) as db:
        db.executescript(old.script)
    with Hall(hall_binary, args=NO_LIMIT, folder=folder) as hall:
        old.check_upgraded(hall, "sqlite:" + path)
    with closing(sqlite3.connect(path)) as db:
        check(db.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "integrity_check")
    shutil.rmtree(folder, ignore_errors=True)


def commands_say_their_usage(hall_binary, zendrak):
    for args in ([], ["play"], ["serve", "--listen", "nowhere"], ["serve", "extra"],
                 ["export"], ["submit", "http://x"], ["serve", "--store"], ["serve", "--bad"],
                 ["submit", "ftp://x", "f.zr"]):
        done = hall_command(hall_binary, *args)
        check(done.returncode == 2 and len(done.stderr.splitlines()) == 1 and
              done.stderr.startswith("zendrak-hall: ") and done.stdout == "",
              f"{args}: {done}")
    done = hall_command(hall_binary, "--help")
    check(done.returncode == 0 and "serve" in done.stdout, f"--help: {done}")
    done = hall_command(hall_binary, "serve", "--store", "mysql://x")
    check(done.returncode == 1 and "sqlite:PATH" in done.stderr, f"a bad store: {done}")


def submit_prints_the_place_and_the_reason(hall_binary, zendrak):
    with Hall(hall_binary, args=NO_LIMIT) as hall, tempfile.TemporaryDirectory() as folder:
        url = f"http://127.0.0.1:{hall.port}"
        done = hall_command(hall_binary, "submit", url, WHOLE_GAME)
        status, run = hall.get("/api/runs?limit=1")
        run = run["runs"][0]
        check(done.returncode == 0 and done.stdout ==
              f"1st: Ann -50 level 2 speed A  {url}/api/runs/{run['id']}\n", f"submit: {done}")
        done = hall_command(hall_binary, "submit", url + "/", WHOLE_GAME)
        check(done.returncode == 0 and "(already there)" in done.stdout, f"again: {done}")
        bad = os.path.join(folder, "bad.zr")
        with open(bad, "w") as f:
            f.write("zendrak replay 1\n32 97\n0:x\n")
        done = hall_command(hall_binary, "submit", url, bad)
        check(done.returncode == 1 and done.stderr ==
              f"zendrak-hall: {bad} line 3: '0:x' is not a key (422)\n", f"a bad file: {done}")
        done = hall_command(hall_binary, "submit", url, os.path.join(folder, "none.zr"))
        check(done.returncode == 1 and "No such file" in done.stderr, f"no file: {done}")
        hall.stop()
        done = hall_command(hall_binary, "submit", url, WHOLE_GAME)
        check(done.returncode == 1 and done.stderr.startswith("zendrak-hall: "),
              f"no server: {done}")


if __name__ == "__main__":
    run_tests(reverify_finds_a_changed_score, kill_9_in_a_load_loses_no_answered_run,
              term_lets_the_request_in_flight_finish, a_store_of_schema_2_is_upgraded,
              a_full_disk_answers_503_and_the_table_stays_whole, commands_say_their_usage,
              submit_prints_the_place_and_the_reason)
