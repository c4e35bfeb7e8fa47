#!/usr/bin/env python3
"""The same result everywhere: each committed replay (and the demo) played by the native
`zendrak --verify`, by the sanitizer build's where there is one (build-asan/), by the headless
kit compiled to WebAssembly under node, and by the real hall over HTTP gives the same end (score,
level, keys) and the same game overs (name, score, level, speed, keys, paced time).

    test_hall_same_everywhere.py ZENDRAK_HALL ZENDRAK REPLAY_RUNS NODE REPLAY_RUNS_JS ASAN_DIR

REPLAY_RUNS is tools/replay_runs.cpp built natively, REPLAY_RUNS_JS the same built with
emscripten (a leg is skipped, and says why, when its program is not there)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hall import REPLAYS, Hall, check, read, run_tests, zendrak_verify  # noqa: E402

RUNS_NATIVE, NODE, RUNS_JS, ASAN_DIR = (sys.argv + [""] * 6)[3:7]


def replay_runs(command, path):
    """The end line and the game overs a replay_runs program prints for the file."""
    done = subprocess.run(command + [path], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, f"{command[-1]} {path}: {done.returncode} {done.stderr[-500:]}")
    end, runs = None, []
    for line in done.stdout.splitlines():
        words = line.split(" ", 6)
        if words[0] == "end":
            end = tuple(int(w) for w in words[1:4])
        elif words[0] == "run":
            runs.append((words[6], int(words[1]), int(words[2]), words[3], int(words[4]),
                         int(words[5])))
    check(end is not None, f"{command[-1]} {path}: no end line in {done.stdout!r}")
    return end, runs


def legs():
    """Each leg that can run here: (name, a function of a replay's path giving (end, runs) or
    (end, None) where only the end is known); and the legs skipped, with why."""
    found, skipped = [], []
    found.append(("replay_runs", lambda p: replay_runs([RUNS_NATIVE], p)))
    asan_zendrak = os.path.join(ASAN_DIR, "zendrak")
    if ASAN_DIR and os.access(asan_zendrak, os.X_OK):
        found.append(("asan --verify", lambda p: (zendrak_verify(asan_zendrak, read(p)), None)))
        asan_runs = os.path.join(ASAN_DIR, "tools", "zendrak_replay_runs")
        if os.access(asan_runs, os.X_OK):
            found.append(("asan replay_runs", lambda p: replay_runs([asan_runs], p)))
    else:
        skipped.append(f"the sanitizer build: no {asan_zendrak} (cmake --preset asan builds it)")
    if NODE and os.access(NODE, os.X_OK) and os.path.exists(RUNS_JS):
        found.append(("wasm under node", lambda p: replay_runs([NODE, RUNS_JS], p)))
    else:
        skipped.append(f"WebAssembly: no node or no {RUNS_JS} (emscripten missing?)")
    return found, skipped


def every_build_and_the_hall_agree(hall_binary, zendrak):
    found, skipped = legs()
    for why in skipped:
        print(f"skipped leg: {why}")
    with Hall(hall_binary, args=["--rate", "0"]) as hall:
        for path in REPLAYS:
            name = os.path.basename(path)
            verified = zendrak_verify(zendrak, read(path))
            results = {leg: play(path) for leg, play in found}
            status, body = hall.post(read(path))
            if status in (200, 201):
                served = [(r["name"], r["score"], r["level"], r["speed"], r["keys"],
                           r["paced_ms"]) for r in body["runs"]]
            else:
                check(status == 422 and "game over" in body["error"],
                      f"{name}: the hall answered {status} {body}")
                served = []
            reference = results["replay_runs"][1]
            check(served == reference, f"{name}: the hall's runs {served}, the game's {reference}")
            for leg, (end, runs) in results.items():
                check(end == verified, f"{name}: {leg} ends {end}, zendrak --verify {verified}")
                check(runs is None or runs == reference,
                      f"{name}: {leg} gives the runs {runs}, the native build {reference}")
            print(f"{name}: end {verified}, {len(reference)} game overs, the same in "
                  f"--verify, {', '.join(results)} and the hall")


if __name__ == "__main__":
    run_tests(every_build_and_the_hall_agree)
