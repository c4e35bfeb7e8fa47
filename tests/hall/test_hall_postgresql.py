#!/usr/bin/env python3
"""The hall on a real PostgreSQL 15 of the test's own: two servers on one database serve one
table and one secret, reverify and export read it, and a database stopped in a load of
submissions makes the servers answer 503 quickly, never hang, and take runs again once it is
back, with every run answered 201 kept."""

import os
from contextlib import closing
import signal
import sqlite3
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hall import REPLAYS, Hall, Schema2, check, read, run_tests, with_name  # noqa: E402
from postgres import Postgres  # noqa: E402

WHOLE_GAME = os.path.join(os.path.dirname(REPLAYS[0]), "whole-game-a.zr")
NO_LIMIT = ["--rate", "0"]


def sees_new_runs(writer, reader, replay, seconds=10):
    """A new run stored through writer (once the database answers) is in reader's top 20
    within seconds: the run stands first as the best score at its first submission."""
    deadline = time.monotonic() + seconds
    while True:
        status, stored = writer.post(replay)
        if status in (200, 201):
            break
        check(status == 503 and time.monotonic() < deadline, f"storing: {status} {stored}")
        time.sleep(0.1)
    run = stored["runs"][0]
    while True:
        status, top = reader.get("/api/runs?limit=20")
        if status == 200 and run["id"] in [r["id"] for r in top["runs"]]:
            return
        check(time.monotonic() < deadline, f"{run['id']} not in the other's top: {top}")
        time.sleep(0.02)


def two_servers_serve_one_table(hall_binary, zendrak):
    text = read(WHOLE_GAME)
    with Postgres() as pg, Hall(hall_binary, pg.url, NO_LIMIT) as one, \
            Hall(hall_binary, pg.url, NO_LIMIT) as two:
        status, stored = one.post(text)
        check(status == 201, f"to one: {status} {stored}")
        run_id = stored["runs"][0]["id"]
        status, seen = two.get("/api/runs/" + run_id)
        check(status == 200 and seen["score"] == stored["runs"][0]["score"], f"from two: {seen}")
        status, again = two.post(text)
        check(status == 200 and again["runs"][0]["id"] == run_id, f"again to two: {again}")
        # One secret: a token of one is good at two, and used once for both.
        token = one.token()
        status, body = two.post(with_name(text, [66]), token=token)
        check(status == 201, f"one's token at two: {status} {body}")
        status, body = one.post(with_name(text, [67]), token=token)
        check(status == 409, f"the token again at one: {status} {body}")
        # Each keeps the table's top until the other's notice: two reads it, one adds a run
        # that belongs in it, and two shows it soon (the notice, not a time, moves it on).
        check(two.get("/api/runs?limit=20")[0] == 200, "two's top")
        sees_new_runs(one, two, with_name(text, [68]))
        # The database restarted: each listens again, and until then keeps nothing.
        pg.stop("fast")
        pg.start()
        sees_new_runs(two, one, with_name(text, [69]))
        sees_new_runs(one, two, with_name(text, [70]))
        for path in REPLAYS:
            one.post(read(path))
        status, listed = two.get("/api/runs?limit=100")
        status, same = one.get("/api/runs?limit=100")
        check(listed == same and listed["total"] >= 5, f"two tables: {listed} {same}")

        done = subprocess.run([hall_binary, "reverify", "--store", pg.url], capture_output=True,
                              text=True, timeout=120)
        check(done.returncode == 0 and done.stdout == "", f"reverify: {done}")
        exported = os.path.join(one.folder, "table.sqlite")
        done = subprocess.run([hall_binary, "export", "--store", pg.url, exported],
                              capture_output=True, text=True, timeout=120)
        check(done.returncode == 0, f"export: {done}")
        with closing(sqlite3.connect(exported)) as db:
            runs = db.execute("SELECT COUNT(*) FROM runs").fetchone()[0]
        check(runs == listed["total"], f"exported {runs} of {listed['total']} runs")


def a_stopped_database_answers_503_and_comes_back(hall_binary, zendrak):
    text = read(WHOLE_GAME)
    bodies = [with_name(text, [65 + i % 26, 65 + i // 26 % 26, 65 + i // 676]) for i in
              range(4000)]
    answered, slow, statuses = [], [], {}
    lock = threading.Condition()
    stop = threading.Event()

    def send(hall, part):
        for body in part:
            if stop.is_set():
                return
            begun = time.monotonic()
            status, answer = hall.post(body)
            took = time.monotonic() - begun
            with lock:
                statuses[status] = statuses.get(status, 0) + 1
                if status == 201:
                    answered.append(answer["runs"][0]["id"])
                if took > 1.5:
                    slow.append((status, took))
                lock.notify_all()

    def wait_for(what, seconds):
        with lock:
            return lock.wait_for(what, seconds)

    with Postgres() as pg, Hall(hall_binary, pg.url, NO_LIMIT) as hall:
        senders = [threading.Thread(target=send, args=(hall, bodies[i::8])) for i in range(8)]
        for t in senders:
            t.start()
        check(wait_for(lambda: len(answered) >= 100, 60), f"a slow start: {statuses}")
        pg.stop("fast")
        check(wait_for(lambda: statuses.get(503, 0) >= 20, 30),
              f"no 503 with the database stopped: {statuses}")
        status, _, _ = hall.request("GET", "/healthz")
        check(status == 503, f"/healthz with the database stopped: {status}")
        before = statuses.get(201, 0)
        pg.start()
        back = wait_for(lambda: statuses.get(201, 0) >= before + 50, 30)
        stop.set()
        for t in senders:
            t.join(60)
        check(back, f"no service again: {statuses}")
        check(not slow, f"answers slower than 1.5 s: {slow[:5]}")
        for run_id in answered:
            status, _ = hall.get("/api/runs/" + run_id)
            check(status == 200, f"{run_id} answered 201 is lost: {status}")


def a_database_of_schema_2_is_upgraded(hall_binary, zendrak):
    old = Schema2(hall_binary)
    with Postgres() as pg:
        pg.sql(old.script)
        with Hall(hall_binary, pg.url, NO_LIMIT) as hall:
            old.check_upgraded(hall, pg.url)
        check(pg.sql("SELECT MAX(version) FROM schema_version").strip() == "4",
              "schema version")


if __name__ == "__main__":
    run_tests(two_servers_serve_one_table, a_stopped_database_answers_503_and_comes_back,
              a_database_of_schema_2_is_upgraded)
