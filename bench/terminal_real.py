#!/usr/bin/env python3
"""What the real binary asks of the machine and of the terminal while it plays, measured in tmux.

    python3 bench/terminal_real.py build/zendrak [seconds] [speeds...]

For each speed letter (default A, C, G and I) it starts a game in an 80 x 25 tmux pane, moves the
gun into the refuge (where no missile falls, so play goes on for ever) and reads the process's
counters over a window of play (default 5 s): CPU share of a core, wakeups a second (voluntary
and involuntary context switches of all its threads), write() calls a second and bytes a second
written. Then, on a pseudo-terminal of its own, the time from exec to the first frame of the
opening notice (median of 7 starts), and the peak resident set size at the end of play at the
last speed. Prints its figures; asserts nothing about them.
"""

import fcntl
import glob
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time


def tmux(socket, *args):
    return subprocess.run(["tmux", "-L", socket, *args], check=True, capture_output=True,
                          text=True).stdout


def wait_for(socket, pattern, deadline_s):
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        text = tmux(socket, "capture-pane", "-p", "-t", "0")
        if re.search(pattern, text, re.M):
            return
        time.sleep(0.02)
    raise TimeoutError(f"{pattern!r} did not show within {deadline_s} s")


def counters(pid):
    # CPU time to the nanosecond from the scheduler's own count, summed over the threads.
    cpu = 0.0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(stat) as f:
                cpu += int(f.read().split()[0]) / 1e9
        except OSError:
            pass  # a thread that ended meanwhile
    io = {}
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            key, value = line.split(":")
            io[key] = int(value)
    switches = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return time.monotonic(), cpu, switches, io["syscw"], io["wchar"]


def peak_rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def game_pid(socket, binary):
    stack = [int(tmux(socket, "display", "-p", "-t", "0", "#{pane_pid}").strip())]
    while stack:
        pid = stack.pop()
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == binary:
                return pid
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                stack.extend(int(c) for c in f.read().split())
        except OSError:
            continue
    raise RuntimeError("the game process is not in the pane")


def play(binary, speed, window_s, home):
    socket = f"zendrak_bench_{os.getpid()}_{speed}"
    workdir = tempfile.mkdtemp(prefix="zendrak_bench_")
    try:
        tmux(socket, "new-session", "-d", "-x", "80", "-y", "25",
             f"cd {workdir} && HOME={home} TERM=tmux-256color LANG=C.UTF-8 exec {binary}")
        wait_for(socket, r"Any key", 20)
        tmux(socket, "send-keys", "-t", "0", "x")
        wait_for(socket, r"Enter the speed", 10)
        tmux(socket, "send-keys", "-t", "0", speed)
        wait_for(socket, r"Enter your name", 10)
        tmux(socket, "send-keys", "-t", "0", "Bench", "Enter")
        wait_for(socket, r"Any key +<S>core", 10)
        tmux(socket, "send-keys", "-t", "0", "x", "Right")
        wait_for(socket, r"\^$", 30)  # the gun in the refuge, column 80 of its row
        pid = game_pid(socket, binary)
        t0, cpu0, sw0, w0, b0 = counters(pid)
        time.sleep(window_s)
        t1, cpu1, sw1, w1, b1 = counters(pid)
        rss = peak_rss_kb(pid)
        seconds = t1 - t0
        return {
            "cpu": (cpu1 - cpu0) / seconds * 100,
            "wakeups": (sw1 - sw0) / seconds,
            "writes": (w1 - w0) / seconds,
            "bytes": (b1 - b0) / seconds,
            "rss": rss,
        }
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)
        shutil.rmtree(workdir, ignore_errors=True)


def first_frame_ms(binary, home):
    """From just before exec to the first frame (the blue screen of the opening notice)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, HOME=home, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    start = time.monotonic()
    child = subprocess.Popen([binary], stdin=slave, stdout=slave, stderr=slave, env=env,
                             start_new_session=True, cwd=home)
    os.close(slave)
    seen = b""
    took = None
    try:
        while time.monotonic() - start < 10:
            ready, _, _ = select.select([master], [], [], 0.5)
            if ready:
                seen += os.read(master, 65536)
                if b"\x1b[2J" in seen:
                    took = (time.monotonic() - start) * 1000
                    break
    finally:
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(5)
        except subprocess.TimeoutExpired:
            child.kill()
        os.close(master)
    return took


def main():
    if len(sys.argv) < 2 or shutil.which("tmux") is None:
        print(__doc__)
        return 77
    binary = os.path.realpath(sys.argv[1])
    window = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    speeds = sys.argv[3:] or ["A", "C", "G", "I"]
    home = tempfile.mkdtemp(prefix="zendrak_bench_home_")
    try:
        rss = 0
        for speed in speeds:
            f = play(binary, speed, window, home)
            rss = f["rss"]
            print(f"speed {speed}: CPU {f['cpu']:.2f} % of a core, {f['wakeups']:.0f} wakeups/s, "
                  f"{f['writes']:.0f} writes/s, {f['bytes']:.0f} bytes/s over {window:g} s of play")
        starts = [first_frame_ms(binary, home) for _ in range(7)]
        starts = [s for s in starts if s is not None]
        if starts:
            print(f"exec to first frame: median {statistics.median(starts):.1f} ms, "
                  f"min {min(starts):.1f} ms over {len(starts)} starts")
        print(f"peak RSS after play at speed {speeds[-1]}: {rss / 1024:.1f} MB")
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
