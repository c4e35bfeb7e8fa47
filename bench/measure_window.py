"""Prints what the window costs under Xvfb: the game's CPU and wakeups while it waits at the
speed screen, the name prompt (its cursor blinks) and the level pause, and in play at speed I;
and how long a key press takes to reach the pixels on screen.

    python3 tests/e2e/measure_window.py build/zendrak [SECONDS]

Wakeups are the context switches of the game's main thread (the window's thread); the audio
thread is counted apart. SDL_RENDER_DRIVER chooses SDL's renderer (software, opengl, ...).
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import window_harness as wh  # noqa: E402
import test_window as tw  # noqa: E402  (its screens and the binary from argv)

SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
TICK = os.sysconf("SC_CLK_TCK")


def threads(pid):
    """CPU seconds of the whole process (in clock ticks), and the CPU seconds (to the
    nanosecond, from the scheduler's own count) and context switches of each thread by name
    ("main" for the window's thread)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / TICK
    per = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        status = {}
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    key, _, value = line.partition(":")
                    status[key] = value.strip()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                seconds = int(f.read().split()[0]) / 1e9  # time on a CPU, ns
        except FileNotFoundError:
            continue  # a thread that ended meanwhile
        name = "main" if tid == str(pid) else status["Name"]
        n = int(status["voluntary_ctxt_switches"]) + int(status["nonvoluntary_ctxt_switches"])
        was = per.get(name, (0.0, 0))
        per[name] = (was[0] + seconds, was[1] + n)
    return cpu, per


def measure(game, what):
    cpu0, t0 = threads(game.proc.pid)
    x0, _ = threads(game.x.proc.pid)
    time.sleep(SECONDS)  # a measurement over a fixed span, not a wait for a condition
    cpu1, t1 = threads(game.proc.pid)
    x1, _ = threads(game.x.proc.pid)

    def change(name, field):
        return (t1.get(name, (0, 0))[field] - t0.get(name, (0, 0))[field]) / SECONDS

    others = [name for name in t1 if name != "main"]
    print(f"{what:28s} CPU {100 * (cpu1 - cpu0) / SECONDS:5.2f} %   window thread "
          f"{100 * change('main', 0):5.2f} % {change('main', 1):6.1f} wakeups/s   other threads "
          f"{100 * sum(change(n, 0) for n in others):5.2f} % "
          f"{sum(change(n, 1) for n in others):6.1f} wakeups/s   X server CPU "
          f"{100 * (x1 - x0) / SECONDS:5.2f} %")


def key_latency(game, presses=20):
    """Alternates Right and Left in play; each press is timed to the first screenshot that
    shows the gun's cell changed."""
    def gun_column(shot):
        for col in range(1, 81):
            if wh.cell_pixels(shot, 23, col) == gun:
                return col
        return None
    shown, _ = tw.expected_playfield("Ace")
    gun = wh.cell_pixels(shown, 23, 40, scale=1)
    times, shots, delivered = [], [], []
    for i in range(presses):
        before = game.wait_for(lambda s: gun_column(s) is not None, "the gun")
        # Stop the gun first (Down), so that only the press measured moves it.
        game.key("Down")
        still = None
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            a = gun_column(game.shot())
            b = gun_column(game.shot())
            if a is not None and a == b:
                still = a
                break
        if still is None:
            continue
        key = "Left" if still > 40 else "Right"
        start = time.monotonic()
        game.key(key)
        sent = time.monotonic()  # xdotool has put the key in the X server's queue
        while time.monotonic() - start < 2:
            t0 = time.monotonic()
            col = gun_column(game.shot())
            shots.append(time.monotonic() - t0)
            if col is not None and col != still:
                times.append(time.monotonic() - start)
                delivered.append(time.monotonic() - sent)
                break
    return times, shots, delivered


def main():
    with wh.WindowGame(tw.binary) as game:
        game.wait_for(tw.at_opening_notice, "the opening notice")
        game.key("space")
        game.wait_for(tw.at_speed_screen, "the speed screen")
        time.sleep(0.5)  # the sweep's last tones
        measure(game, "speed screen")
        game.key("i")
        game.wait_for(tw.at_name_prompt, "the name prompt")
        measure(game, "name prompt (cursor blinks)")
        game.type("Ace")
        game.key("Return")
        game.wait_for(lambda s: s.pixel(10, 10) != tw.BLUE, "the playfield")
        measure(game, "level pause")
        game.key("space")
        # The key presses first, while the gun is still there to move.
        times, shots, delivered = key_latency(game, presses=12)
        if times:
            print(f"key press to changed pixels: median {1000 * statistics.median(times):.0f} ms, "
                  f"best {1000 * min(times):.0f} ms, worst {1000 * max(times):.0f} ms over "
                  f"{len(times)} presses (one screenshot takes "
                  f"{1000 * statistics.median(shots):.0f} ms)")
            # From the key in the X server to the end of the screenshot that shows it, less half
            # a screenshot: the change comes on average half a screenshot before the one that
            # sees it ends (xwd reads the pixels at the end of its run).
            shot = statistics.median(shots)
            print(f"  the same from the key's delivery, less half a screenshot: median "
                  f"{1000 * (statistics.median(delivered) - shot / 2):.0f} ms; less a whole "
                  f"screenshot: {1000 * (statistics.median(delivered) - shot):.0f} ms")
        else:
            print("key press to changed pixels: no press measured")
        measure(game, "play at speed I")


if __name__ == "__main__":
    main()
