#!/usr/bin/env python3
"""Zendrak in play beside other games of the text screen, measured side by side in one run.

    python3 bench/peers.py build/zendrak [--rounds 3] [--seconds 5] [--page build-web/page]

Each program runs in tmux at 80 x 25, is brought into play (Zendrak at speed I, level 1), and is
measured over the same number of seconds: CPU % of a core (the nanoseconds on a CPU of all its
threads, /proc/PID/task/*/schedstat), wake-ups a second (their voluntary and involuntary
context switches), write calls a second (syscw in /proc/PID/io, every call that writes) and the
time from a key to a change in the rows where that key shows its effect (the gun's row in
Zendrak). Keys and screen captures go through one tmux client in control mode, so no process
starts between the key and the capture that sees it; a capture's own round trip is the floor.
Rounds start each program afresh; the table gives min / median. The peers are moon-buggy, bastet,
nsnake, ninvaders and worm from Debian (apt-get install moon-buggy bastet nsnake ninvaders
bsdgames); a missing one is skipped and said so. The last column is the floor: bench/frame_floor
(built with the game) does nothing but sleep to each 1/60 s boundary and write a small frame,
the least that a display of 60 frames a second costs on this machine. Then, for Zendrak alone, the window (under
Xvfb at scale 2) and the page (headless Chromium) through bench/measure_window.py and
bench/measure_page.mjs. Prints its figures; asserts nothing about them.
"""

import argparse
import itertools
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


# A tmux server of this run's own, so that other tmux users on the machine neither disturb the
# run nor are disturbed by it.
TMUX = ["tmux", "-L", f"peers_{os.getpid()}"]


def tmux(*args):
    return subprocess.run([*TMUX, *args], check=True, capture_output=True, text=True).stdout


class Control:
    """One tmux client in control mode attached to a session: commands and their answers over
    a pipe, the pane's own output switched off."""

    def __init__(self, session):
        self.session = session
        self.proc = subprocess.Popen([*TMUX, "-C", "attach", "-t", session],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     bufsize=1)
        self.answer()  # to the attach itself
        self.command("refresh-client -f no-output")

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.answer()

    def answer(self):
        out, inside = [], False
        for text in self.proc.stdout:
            text = text.rstrip("\n")
            if text.startswith("%begin"):
                inside = True
            elif text.startswith("%end") or text.startswith("%error"):
                if inside:
                    return out
            elif inside:
                out.append(text)
        raise EOFError("the tmux client ended")

    def screen(self, colours=False):
        """The pane's lines; with colours, the escape sequences of their colours too."""
        return self.command(f"capture-pane -p {'-e ' if colours else ''}-t {self.session}")

    def keys(self, *names):
        self.command(f"send-keys -t {self.session} " + " ".join(names))

    def close(self):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        self.proc.wait(timeout=5)


def wait_for(session, pattern, deadline_s=15):
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        # The words as the player reads them, without the colours between them.
        text = re.sub(r"\x1b\[[0-9;:]*m", "", "\n".join(session.screen()))
        if re.search(pattern, text, re.M):
            return
        time.sleep(0.02)
    raise TimeoutError(f"{pattern!r} did not show within {deadline_s} s:\n" +
                       "\n".join(session.screen()))


def keys(session, *names):
    session.keys(*names)


def start_zendrak(session):
    wait_for(session, r"Any key")
    keys(session, "x")
    wait_for(session, r"Enter the speed")
    keys(session, "I")
    wait_for(session, r"Enter your name")
    keys(session, "Bench", "Enter")
    wait_for(session, r"Any key +<S>core")
    keys(session, "x")
    wait_for(session, r"Score +0\s*$")


def start_after(pattern, *names):
    def start(session):
        wait_for(session, pattern)
        keys(session, *names)
        time.sleep(0.5)
    return start


# name, command line, how to bring it into play, the keys that change its screen, and the rows
# (0-based, from and up to) where they do
PEERS = [
    ("moon-buggy", ["/usr/games/moon-buggy"], start_after(r"RET:start game", "Space"),
     ["l", "l"], (19, 21)),
    ("bastet", ["/usr/games/bastet"], start_after(r"Play! \(normal", "Enter"), ["Left", "Right"],
     (0, 21)),
    ("nsnake", ["/usr/games/nsnake"], start_after(r"Arcade Mode", "Enter"), ["Down", "Right"],
     (0, 25)),
    ("ninvaders", ["/usr/games/ninvaders"], start_after(r"Press SPACE", "Space"),
     ["Left", "Right"], (22, 23)),
    ("worm", ["/usr/games/worm"], start_after(r"Worm", "l"), ["j", "l"], (0, 25)),
]


def process_figures(pid):
    """CPU seconds, context switches of all threads, write calls."""
    cpu = 0.0
    switches = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                cpu += int(f.read().split()[0]) / 1e9
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if "ctxt_switches:" in line:
                        switches += int(line.split()[1])
        except FileNotFoundError:
            pass
    with open(f"/proc/{pid}/io") as f:
        syscw = int(next(line for line in f if line.startswith("syscw")).split()[1])
    return cpu, switches, syscw


def key_latency(session, names, rows, presses=12, settle=None):
    """Median ms from a key sent to the first capture whose watched rows differ from before.
    settle: a key sent first that stops what the key measured set going (Zendrak's gun keeps
    moving after an arrow until Down)."""
    times = []
    for i in range(presses):
        if settle:
            session.keys(settle)
            time.sleep(0.15)
        before = session.screen(True)[rows[0]:rows[1]]
        sent = time.monotonic()
        session.keys(names[i % len(names)])
        end = sent + 2
        while time.monotonic() < end:
            if session.screen(True)[rows[0]:rows[1]] != before:
                times.append((time.monotonic() - sent) * 1000)
                break
        time.sleep(0.15)
    return statistics.median(times) if times else None


SESSIONS = itertools.count()


def measure(name, argv, start, press, rows, seconds):
    session = f"peers_{os.getpid()}_{next(SESSIONS)}_{re.sub(r'[^a-z]', '', name.lower())}"
    workdir = tempfile.mkdtemp(prefix="peers_")
    control = None
    try:
        command = f"cd {workdir} && exec " + " ".join(argv)
        tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25", command)
        control = Control(session)
        start(control)
        pid = int(tmux("display", "-p", "-t", session, "#{pane_pid}").strip())
        time.sleep(0.5)
        c0, s0, w0, t0 = *process_figures(pid), time.monotonic()
        time.sleep(seconds)
        c1, s1, w1, t1 = *process_figures(pid), time.monotonic()
        span = t1 - t0
        latency = (key_latency(control, press, rows, settle="Down" if name == "Zendrak" else None)
                   if press else None)
        return {"cpu": 100 * (c1 - c0) / span, "wake": (s1 - s0) / span,
                "write": (w1 - w0) / span, "key": latency}
    finally:
        subprocess.run([*TMUX, "kill-session", "-t", session], capture_output=True)
        if control:
            control.close()
        shutil.rmtree(workdir, ignore_errors=True)


def cell(values, digits):
    values = sorted(v for v in values if v is not None)
    if not values:
        return "-"
    low, mid = values[0], statistics.median(values)
    return f"{low:.{digits}f} / {mid:.{digits}f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("zendrak")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--page", help="build-web/page, for the page's figures")
    args = parser.parse_args()
    if shutil.which("tmux") is None:
        print("peers.py needs tmux")
        return 77
    zendrak = os.path.abspath(args.zendrak)
    programs = [("Zendrak", [zendrak], start_zendrak, ["Left", "Right"], (22, 23))]
    for peer in PEERS:
        if os.access(peer[1][0], os.X_OK):
            programs.append(peer)
        else:
            print(f"{peer[0]}: not installed ({peer[1][0]}), skipped")
    floor = os.path.join(os.path.dirname(zendrak), "bench", "frame_floor")
    if os.access(floor, os.X_OK):
        programs.append(("60 frames/s floor", [floor], start_after(r"frame floor"), [], None))
    else:
        print(f"the frame floor: not built ({floor}), skipped")
    results = {name: [] for name, *_ in programs}
    # One session that lasts the whole run keeps the tmux server up between programs, so that a
    # program's session never starts on a server that is on its way out.
    anchor = f"peers_{os.getpid()}_anchor"
    tmux("new-session", "-d", "-s", anchor, "-x", "80", "-y", "25", "sleep 100000")
    try:
        run_rounds(programs, results, args)
    finally:
        subprocess.run([*TMUX, "kill-session", "-t", anchor], capture_output=True)
    table(programs, results, args)
    window_and_page(zendrak, args)
    return 0


def run_rounds(programs, results, args):
    for _ in range(args.rounds):
        for name, argv, start, press, rows in programs:
            try:
                results[name].append(measure(name, argv, start, press, rows, args.seconds))
            except (TimeoutError, EOFError, subprocess.CalledProcessError,
                    FileNotFoundError) as e:
                print(f"{name}: a round failed: {e}".splitlines()[0])


def table(programs, results, args):
    print(f"\nin play, 80 x 25 in tmux, {args.seconds:g} s a round, min / median of "
          f"{args.rounds} rounds ({time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())})\n")
    names = [name for name, *_ in programs]
    print("| | " + " | ".join(names) + " |")
    print("|---" * (len(names) + 1) + "|")
    rows = [("CPU % of a core", "cpu", 2), ("wake-ups a second", "wake", 0),
            ("write() a second", "write", 0), ("key to changed screen, ms", "key", 1)]
    for label, field, digits in rows:
        print(f"| {label} | " +
              " | ".join(cell([r[field] for r in results[n]], digits) for n in names) + " |")
    sys.stdout.flush()


def window_and_page(zendrak, args):
    print("\nthe window, Zendrak alone (bench/measure_window.py):")
    if shutil.which("Xvfb"):
        subprocess.run([sys.executable, os.path.join(HERE, "measure_window.py"), zendrak])
    else:
        print("  no Xvfb, skipped")
    print("\nthe page, Zendrak alone (bench/measure_page.mjs):")
    if args.page and os.path.isdir(args.page):
        expected = os.path.join(os.path.dirname(zendrak), "tests", "frontends", "web",
                                "web_expected_screen")
        subprocess.run(["node", os.path.join(HERE, "measure_page.mjs"), args.page, expected])
    else:
        print("  no page given (--page build-web/page), skipped")


if __name__ == "__main__":
    sys.exit(main())
