#!/usr/bin/env python3
"""The real length of a tick, and the CPU the game takes, measured on the real binary in tmux.

    python3 bench/tick_real.py build/zendrak [speeds...]

For each speed letter (default C, G and I) it starts a game at level 1, drives the gun into the
refuge and times the 739 ticks from the key press to the refuge penalty (40 ticks to column 80,
then 699 more): the score turns to -50 on the 739th. At the last speed it also reads the CPU time
the process spent over 10 seconds of play. Prints its figures; asserts nothing about them.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TICKS_TO_PENALTY = 40 + 699


def tmux(*args):
    return subprocess.run(["tmux", *args], check=True, capture_output=True, text=True).stdout


def screen(session):
    return tmux("capture-pane", "-p", "-t", session)


def wait_for(session, pattern, deadline_s):
    """Polls the screen until pattern shows; the time it was first seen."""
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        text = screen(session)
        if re.search(pattern, text, re.M):
            return time.monotonic(), text
        time.sleep(0.02)
    raise TimeoutError(f"{pattern!r} did not show within {deadline_s} s:\n{screen(session)}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(binary, speed, cpu_window_s):
    session = f"zendrak_tick_{os.getpid()}_{speed}"
    workdir = tempfile.mkdtemp(prefix="zendrak_tick_")
    try:
        tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25",
             f"cd {workdir} && exec {binary}")
        wait_for(session, r"Any key", 20)
        tmux("send-keys", "-t", session, "x")
        wait_for(session, r"Enter the speed", 10)
        tmux("send-keys", "-t", session, speed)
        wait_for(session, r"Enter your name", 10)
        tmux("send-keys", "-t", session, "Bench", "Enter")
        wait_for(session, r"Any key +<S>core", 10)
        tmux("send-keys", "-t", session, "x")
        wait_for(session, r"Score +0\s*$", 10)
        start = time.monotonic()
        tmux("send-keys", "-t", session, "Right")
        seen, text = wait_for(session, r"Score +-50\b|Hit!", 120)
        if "Hit!" in text:
            return None, None  # a missile caught the gun on its way: not a clean run
        tick_ms = (seen - start) * 1000 / TICKS_TO_PENALTY
        share = None
        if cpu_window_s:
            pid = int(tmux("display", "-p", "-t", session, "#{pane_pid}").strip())
            cpu0, wall0 = cpu_seconds(pid), time.monotonic()
            time.sleep(cpu_window_s)
            cpu1, wall1 = cpu_seconds(pid), time.monotonic()
            share = (cpu1 - cpu0) / (wall1 - wall0)
        tmux("send-keys", "-t", session, "Escape")
        return tick_ms, share
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    if len(sys.argv) < 2 or shutil.which("tmux") is None:
        print(__doc__)
        return 77
    binary = os.path.abspath(sys.argv[1])
    speeds = sys.argv[2:] or ["C", "G", "I"]
    for i, speed in enumerate(speeds):
        window = 10 if i == len(speeds) - 1 else 0
        for _attempt in range(3):
            tick_ms, share = measure(binary, speed, window)
            if tick_ms is not None:
                break
        if tick_ms is None:
            print(f"speed {speed}: the gun was hit on its way to the refuge three times")
            continue
        line = f"speed {speed}: {tick_ms:.1f} ms a tick at level 1"
        if share is not None:
            line += f"; CPU {share * 100:.1f} % of a core over {window} s of play"
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
