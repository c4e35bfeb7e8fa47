#!/usr/bin/env python3
"""The hall's API through the real server: the committed replays give the runs zendrak --verify
plays, a replay sent twice is one run, every kind of bad replay is refused with its reason, the
rate limit answers 429, and session tokens mark runs timed and refuse forgeries."""

import gzip
import json
import os
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hall import (REPLAYS, Hall, check, cut_after, read, reads_of, run_tests, with_name,  # noqa: E402
                  zendrak_verify, tokens)

WHOLE_GAME = os.path.join(os.path.dirname(REPLAYS[0]), "whole-game-a.zr")
NO_LIMIT = ["--rate", "0"]


def levels_at(text, reads):
    """The last '# level N' comment the recorder wrote before the read given."""
    level, count = 0, 0
    for line in text.split("\n")[1:]:
        if line.startswith("# level "):
            level = int(line.split()[2])
        for token in line.split("#", 1)[0].split():
            if token == "end":
                return level
            count += reads_of(token)
            if count >= reads:
                return level
    return level


def committed_replays_give_the_runs_verify_plays(hall_binary, zendrak):
    with Hall(hall_binary, args=NO_LIMIT) as hall:
        for path in REPLAYS:
            text = read(path)
            name = os.path.basename(path)
            status, body = hall.post(text)
            games = sum(1 for line in text.split("\n") if line == "# level 1")
            if status == 422:
                check("no game over" in body["error"] and games == 1,
                      f"{name}: refused: {body['error']}")
                continue
            check(status == 201, f"{name}: {status} {body}")
            runs = body["runs"]
            check(len(runs) in (games - 1, games), f"{name}: {len(runs)} runs of {games} games")
            for run in runs:
                # The game as it stood at the run's last read: --verify's score is the run's.
                score, _, keys = zendrak_verify(zendrak, cut_after(text, run["keys"]))
                check((run["score"], run["keys"]) == (score, keys),
                      f"{name} game {run['game']}: {run['score']} {run['keys']}, --verify of "
                      f"its keys says {score} {keys}")
                check(run["level"] == levels_at(text, run["keys"]),
                      f"{name} game {run['game']}: level {run['level']}")
                check(run["verified"] and not run["timed"] and run["speed"] in "ABCDEFGHI",
                      f"{name}: marks {run}")
            first = runs[0]["id"]
            check([r["id"] for r in runs] == [first] + [f"{first}-{g}" for g in
                                                         range(2, len(runs) + 1)],
                  f"{name}: ids {[r['id'] for r in runs]}")
            status, last = hall.get("/api/runs/" + runs[-1]["id"])
            check(status == 200 and last["game"] == len(runs), f"{name}: the last run {last}")
            end = tokens(text)[-3:]
            if end[0] == "end" and end[2] == "1":
                # Recorded to the wait after the game over: the file's last game is its last run.
                score, _, _ = zendrak_verify(zendrak, text)
                check(runs[-1]["score"] == score, f"{name}: {runs[-1]['score']} != {score}")
        # Each run's place is its rank by score, then by arrival.
        status, listed = hall.get("/api/runs?limit=100")
        ranked = sorted(listed["runs"], key=lambda r: (-r["score"], r["received"], r["id"]))
        check([r["id"] for r in listed["runs"]] == [r["id"] for r in ranked], "the order")
        for place, run in enumerate(ranked, 1):
            status, one = hall.get("/api/runs/" + run["id"])
            check(one["place"] == place, f"{run['id']} ({run['score']}): place {one['place']}")


def the_same_replay_twice_is_one_run(hall_binary, zendrak):
    text = read(WHOLE_GAME)
    with Hall(hall_binary, args=NO_LIMIT) as hall:
        status, first = hall.post(text)
        check(status == 201 and first["status"] == "stored", f"first: {status} {first}")
        # Spacing and comments do not count: the same tokens are the same replay.
        first_line, rest = text.split("\n", 1)
        respaced = first_line + "\n" + rest.replace(" ", "  \t").replace("\n", " # a comment\r\n", 3)
        status, again = hall.post(respaced)
        check(status == 200 and again["status"] == "already there", f"again: {status} {again}")
        check([r["id"] for r in again["runs"]] == [r["id"] for r in first["runs"]],
              f"ids {first['runs']} and {again['runs']}")
        status, listed = hall.get("/api/runs")
        check(listed["total"] == 1, f"{listed['total']} runs listed")
        run_id = first["runs"][0]["id"]
        status, one = hall.get("/api/runs/" + run_id)
        check(status == 200 and one["score"] == first["runs"][0]["score"] and one["place"] == 1,
              f"/api/runs/ID: {status} {one}")
        status, headers, data = hall.request("GET", f"/api/runs/{run_id}/replay")
        check(status == 200 and data.decode() == text, f"the replay back: {status}")
        check(headers["content-type"].startswith("text/plain") and
              "attachment" in headers.get("content-disposition", ""), f"headers {headers}")
        for path in ("/api/runs/" + "0" * 64, "/api/runs/nope", "/api/runs/nope/replay"):
            status, body = hall.get(path)
            check(status == 404 and body["error"], f"{path}: {status} {body}")


def the_table_is_in_order_and_names_stay_as_typed(hall_binary, zendrak):
    text = read(WHOLE_GAME)
    names = ["<script>x", "';DROP--", 'x"><img', "Ann", "\u00e9t\u00e9", "AB"]
    codes = [[ord(c) for c in n] for n in names[:4]] + [
        [130, 116, 130],  # é in code page 437
        [65, 1, 155, 8, 66, 7],  # control keys are not taken; Backspace takes ¢ back: AB
    ]
    with Hall(hall_binary, args=NO_LIMIT) as hall:
        ids = []
        for c in codes:
            status, body = hall.post(with_name(text, c))
            check(status == 201, f"name {c}: {status} {body}")
            ids.append(body["runs"][0]["id"])
            # Answered 201: the table's top, read before, shows the run at once.
            status, top = hall.get("/api/runs?limit=20")
            check(top["total"] == len(ids) and [r["id"] for r in top["runs"]] == ids,
                  f"the top after {len(ids)} runs: {top}")
        status, listed = hall.get("/api/runs?limit=3")
        # One score for all: the earliest first, places 1, 2, 3.
        check([r["id"] for r in listed["runs"]] == ids[:3] and listed["total"] == len(names),
              f"order {listed}")
        check([r["place"] for r in listed["runs"]] == [1, 2, 3], f"places {listed}")
        status, page = hall.get("/api/runs?limit=3&offset=3")
        check([r["name"] for r in page["runs"]] == names[3:], f"names {page}")
        status, _, raw = hall.request("GET", "/api/runs?limit=5")
        check(b"<script>x" not in raw or b'"<script>x"' in raw, "a name left its JSON string")
        for i, run_id in enumerate(ids):
            status, one = hall.get("/api/runs/" + run_id)
            check(one["name"] == names[i] and one["place"] == i + 1, f"{names[i]}: {one}")
        status, best = hall.get("/api/runs?name=Ann&limit=1")
        check(best["total"] == 1 and best["runs"][0]["id"] == ids[3], f"Ann's best {best}")
        for query in ("limit=101", "limit=-1", "offset=x", "speed=Z", "speed=AB"):
            status, body = hall.get("/api/runs?" + query)
            check(status == 400 and body["error"], f"{query}: {status} {body}")
        status, body = hall.get("/api/runs?speed=A")
        check(body["total"] == len(names), f"speed A: {body['total']}")
        status, body = hall.get("/api/runs?speed=B")
        check(body["total"] == 0, f"speed B: {body['total']}")


def bad_replays_are_refused_with_the_reason(hall_binary, zendrak):
    text = read(WHOLE_GAME)
    lines = text.split("\n")
    cases = [
        # (what, body, status, the reason's words)
        ("an empty body", "", 422, "replay line 1: '' is no replay: the file is empty"),
        ("another first line", "zendrak replay 2\n", 422, "is not a replay's first line"),
        ("a key that is none", "zendrak replay 1\n32 0:x\n", 422, "line 2: '0:x' is not a key"),
        ("a code too big", "zendrak replay 1\n256\n", 422, "'256' is not a key"),
        ("out of step", "zendrak replay 1\n32 97\n-5\n", 422,
         "line 3: key 3 ('-5') is out of step"),
        ("no game over", "zendrak replay 1\n32 97 65 13 32\n0:77 -1439 27\nend -100 1\n", 422,
         "no game over"),
        ("the end line disagrees", text.replace("end -50 1", "end -40 1"), 422,
         "the end line says score -40 level 1"),
        ("cut short", "\n".join(lines[: len(lines) // 2]) + "\n", 422, "no game over"),
        ("a token after the end", text + "32\n", 422, "stands after the end line"),
        ("invalid UTF-8", text.encode() + b"# \xff\xfe\n", 400, "not UTF-8"),
        ("a NUL byte", text.encode().replace(b"32", b"3\x002", 1), 400, "NUL"),
        ("a run too long", "zendrak replay 1\n32 97 65 13 32 -4294967295\n", 422,
         "line 2: '-4294967295' runs too long"),
        ("more reads than the bound", "zendrak replay 1\n32 97 65 13 32 -300000 -300000\n", 422,
         "600005 reads, more than the 500000"),
        ("1 MiB of one token", "zendrak replay 1\n" + "32 " * 349_000, 422, "no game over"),
        ("1 MiB and a byte", "zendrak replay 1\n" + "#" * (1 << 20), 413, "larger than"),
    ]
    with Hall(hall_binary, args=NO_LIMIT) as hall:
        for what, body, status, words in cases:
            got, answer = hall.post(body)
            check(got == status and words in answer.get("error", ""),
                  f"{what}: {got} {json.dumps(answer)[:300]}")
        # A deflate bomb: 64 MiB of spaces in 64 kB of gzip, refused past 1 MiB unpacked.
        bomb = gzip.compress(b"zendrak replay 1\n" + b" " * (64 << 20), 9)
        got, answer = hall.post(bomb, headers={"Content-Encoding": "gzip"})
        check(got == 413, f"a deflate bomb: {got} {answer}")
        # A body cut short by the client: the server answers nothing it stores, and goes on.
        with socket.create_connection(("127.0.0.1", hall.port), timeout=10) as s:
            s.sendall(b"POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                      b"Content-Length: 5000\r\n\r\n" + text.encode()[:1000])
            s.shutdown(socket.SHUT_WR)
            s.settimeout(10)
            reply = s.recv(4096)
            check(reply == b"" or b" 400 " in reply.split(b"\r\n")[0], f"cut short: {reply!r}")
        # Requests too large for the server's bounds, and a page it does not have.
        for headers, path, status, words in (({"X-Big": "a" * 9000}, "/healthz", 400, "header"),
                                              ({}, "/" + "a" * 9000, 414, "request line"),
                                              ({}, "/nothing", 404, "no such page")):
            got, _, data = hall.request("GET", path, headers=headers)
            check(got == status and words in json.loads(data)["error"], f"{path[:20]}: {got} {data}")
        status, listed = hall.get("/api/runs")
        check(status == 200 and listed["total"] == 0, f"stored from bad replays: {listed}")
        _, _, metrics = hall.request("GET", "/metrics")
        check(b'zendrak_hall_requests_total{status="422"} 12' in metrics, metrics.decode())
        status, _, health = hall.request("GET", "/healthz")
        check(status == 200, f"/healthz {status} {health}")


def the_rate_limit_answers_429(hall_binary, zendrak):
    text = read(WHOLE_GAME)
    with Hall(hall_binary, args=["--rate", "0.2", "--burst", "2"]) as hall:
        answers = [hall.post(with_name(text, [65 + i]))[0] for i in range(2)]
        check(answers == [201, 201], f"within the burst: {answers}")
        status, headers, data = hall.request("POST", "/api/runs", with_name(text, [70]))
        check(status == 429 and int(headers["retry-after"]) >= 1, f"{status} {headers} {data}")
        check(b"too many" in data, data.decode())
        status, _, _ = hall.request("GET", "/api/runs")  # reading is not limited
        check(status == 200, f"a read after the limit: {status}")


def session_tokens_mark_runs_timed_and_refuse_forgeries(hall_binary, zendrak):
    text = read(WHOLE_GAME)
    with Hall(hall_binary, args=NO_LIMIT) as hall, Hall(hall_binary, args=NO_LIMIT) as other:
        first, second = hall.token(), hall.token()
        issued = time.monotonic()
        check(first != second, "two sessions, one token")
        status, body = hall.post(text, token=first)
        check(status == 201 and body["runs"][0]["timed"] is False,
              f"sent at once: {status} {body}")
        # The same replay and token again is the same run; the token with another replay is
        # a reuse.
        status, body = hall.post(text, token=first)
        check(status == 200, f"sent again with its token: {status} {body}")
        status, body = hall.post(with_name(text, [66]), token=first)
        check(status == 409 and "used" in body["error"], f"reused: {status} {body}")
        head, mac = first.rsplit(".", 1)
        forged = [head + "." + ("0" if mac[0] != "0" else "1") + mac[1:],
                  head.replace("1.", "1.9", 1) + "." + mac, "nonsense", other.token()]
        for token in forged:
            status, body = hall.post(with_name(text, [67]), token=token)
            check(status == 403 and "token" in body["error"], f"{token}: {status} {body}")
        # Timed once the token is at least as old as the game's paced time.
        paced = hall.post(text)[1]["runs"][0]["paced_ms"] / 1000
        time.sleep(max(0.0, paced + 0.2 - (time.monotonic() - issued)))
        status, body = hall.post(with_name(text, [68]), token=second)
        check(status == 201 and body["runs"][0]["timed"] is True, f"timed: {status} {body}")
        status, listed = hall.get("/api/runs")
        check(listed["total"] == 2, f"{listed['total']} runs: forgeries stored")


def slow_clients_are_cut_off_and_the_page_is_served(hall_binary, zendrak):
    with tempfile.TemporaryDirectory() as page:
        with open(os.path.join(page, "index.html"), "w") as f:
            f.write("<!doctype html><title>Zendrak</title>")
        with Hall(hall_binary, args=["--page", page]) as hall:
            status, headers, data = hall.request("GET", "/play/")
            check(status == 200 and b"<title>Zendrak</title>" in data and
                  headers.get("x-content-type-options") == "nosniff", f"/play/: {status} {data}")
            # A request that stops half way, and a connection that sends nothing: each is
            # closed once a read has waited 5 s, and the server answers others meanwhile.
            half = socket.create_connection(("127.0.0.1", hall.port), timeout=20)
            half.sendall(b"POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n12")
            idle = socket.create_connection(("127.0.0.1", hall.port), timeout=20)
            begun = time.monotonic()
            check(hall.request("GET", "/healthz")[0] == 200, "healthz beside slow clients")
            for s in (half, idle):
                with s:
                    reply = s.recv(4096)
                    check(reply == b"" or b" 400 " in reply.split(b"\r\n")[0],
                          f"a slow client's answer: {reply!r}")
            took = time.monotonic() - begun
            check(4 <= took < 15, f"slow clients cut off after {took:.1f} s")


if __name__ == "__main__":
    run_tests(committed_replays_give_the_runs_verify_plays, the_same_replay_twice_is_one_run,
              the_table_is_in_order_and_names_stay_as_typed,
              bad_replays_are_refused_with_the_reason, the_rate_limit_answers_429,
              session_tokens_mark_runs_timed_and_refuse_forgeries,
              slow_clients_are_cut_off_and_the_page_is_served)
