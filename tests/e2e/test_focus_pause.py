#!/usr/bin/env python3
"""pause-on-focus-loss in a real terminal (docs/settings.md): with the setting, a focus report
CSI O (the bytes a terminal in mode 1004 sends, here from tmux) stops the missiles and CSI I
starts them again, the recording of the game verifies, and the terminal is given back as it was;
without the setting the same bytes change nothing."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

MISSILE = "\u00a5"
FOCUS_OUT = b"\x1b[O"
FOCUS_IN = b"\x1b[I"
STILL = 2.0  # seconds a paused screen is watched: play changes it several times in that


def sky(game):
    """The rows the missiles fall through."""
    return game.screen()[3:21]


def missiles_falling(game):
    game.wait_until(lambda: any(MISSILE in row for row in sky(game)), "a missile on the screen")
    before = sky(game)
    game.wait_until(lambda: sky(game) != before, "the missiles moving", 5)


def stands_still(game):
    """Whether the sky stays as it is for STILL seconds, once it has settled."""
    last = sky(game)
    settled = time.monotonic()
    deadline = settled + 5
    while time.monotonic() - settled < 0.3:  # the tick that read CSI O may still be drawn
        if time.monotonic() > deadline:
            return False  # it never settled: the game goes on
        now = sky(game)
        if now != last:
            last, settled = now, time.monotonic()
    watched = time.monotonic()
    while time.monotonic() - watched < STILL:
        if sky(game) != last:
            return False
        time.sleep(0.05)
    return True


def play_with_focus_reports(binary, settings_text):
    with tempfile.TemporaryDirectory(prefix="zendrak-focus-") as folder:
        settings = os.path.join(folder, "settings.toml")
        with open(settings, "w") as f:
            f.write(settings_text)
        with Game(binary, args=["--settings", settings, "--record", "game.zr"]) as game:
            harness.to_play(game, speed="i", name="Focus")
            # Into the refuge, where no missile reaches the gun: the game goes on for ever.
            game.send("Right")
            game.wait_for("^", row=23, col=80, timeout=15)
            missiles_falling(game)
            game.send_bytes(FOCUS_OUT)
            still = stands_still(game)
            game.send_bytes(FOCUS_IN)
            if still:
                before = sky(game)
                game.wait_until(lambda: sky(game) != before, "the missiles going on", 5)
            game.send("Escape")
            status, _ = game.wait_exit()
            harness.check_clean_end(game, status, 0)
            done = subprocess.run([binary, "--verify", os.path.join(game.dir, "game.zr")],
                                  capture_output=True, text=True, timeout=60)
            check(done.returncode == 0, game, f"--verify: {done.returncode} {done.stderr}")
            return still


def focus_out_stops_the_missiles_and_focus_in_starts_them(binary):
    check(play_with_focus_reports(binary, "pause-on-focus-loss = true\n"), None,
          "the missiles moved after CSI O")


def without_the_setting_the_game_goes_on(binary):
    check(not play_with_focus_reports(binary, ""), None, "the missiles stopped without the setting")


if __name__ == "__main__":
    harness.run_tests(focus_out_stops_the_missiles_and_focus_in_starts_them,
                      without_the_setting_the_game_goes_on)
