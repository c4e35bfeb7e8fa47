#!/usr/bin/env python3
"""How much processor time the real game uses while the player does nothing.

Runs the binary in tmux, waits at the speed screen, the name prompt and the first level's
pause, and prints the processor time it used over each wait: the run time of all its threads from
/proc/<pid>/task/*/schedstat (nanoseconds), and utime + stime from /proc/<pid>/stat.

Usage: measure_idle_cpu.py <path of the zendrak binary> [seconds per wait, default 10]
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of the process, and the nanosecond run time of all its threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = (int(fields[11]) + int(fields[12])) / TICKS
    run = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                run += int(f.read().split()[0])
        except OSError:
            pass
    return ticks, run / 1e9


def measure(game, pid, where, seconds):
    ticks0, run0 = cpu_seconds(pid)
    time.sleep(seconds)  # the measurement itself: the player leaves the game alone
    ticks1, run1 = cpu_seconds(pid)
    used = run1 - run0
    print(f"{where:<16} {used * 1000:8.2f} ms on the CPU in {seconds:g} s "
          f"({used / seconds * 100:.3f} %); utime+stime {(ticks1 - ticks0) * 1000:.0f} ms")


def main():
    binary = harness.binary_from_argv()
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    with harness.Game(binary) as game:
        harness.to_start_screen(game)
        pid = game.game_pid()
        measure(game, pid, "speed screen", seconds)
        game.send("c")
        game.wait_for("Enter your name ? ", row=24, col=25)
        measure(game, pid, "name prompt", seconds)
        game.send("Enter")
        game.wait_until(lambda: any("Any key" in r for r in game.screen()[:3]),
                        "the level pause")
        measure(game, pid, "level pause", seconds)
        game.send("Escape")
        game.wait_exit()


if __name__ == "__main__":
    main()
