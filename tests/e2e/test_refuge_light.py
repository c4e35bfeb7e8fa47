#!/usr/bin/env python3
"""The refuge on a real terminal: its warning light blinks from the 630th tick in column 80, the
700th costs 50 points and puts the light out. The blinking is drawn by the game itself, so the
pane must show the light's blocks and its blanks in turn."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

HIT = "Hit!  Press <C> to continue"
LIGHT = "\u2588\u2588"


def refuge_light_and_penalty(binary):
    with Game(binary) as game:
        harness.to_play(game)
        game.send("Right")

        # On the way a missile may find the gun; the new gun stands in the refuge anyway.
        def in_refuge():
            if game.shows(HIT, row=3, col=20):
                game.send("c")
                game.wait_gone(HIT)
            return game.shows("^", row=23, col=80)
        game.wait_until(in_refuge, "the gun in the refuge", timeout=20)
        check(game.shows("        0", row=1, col=72), game, "points lost before the penalty")

        # 630 ticks of about 35 ms each.
        game.wait_for(LIGHT, row=3, col=36, timeout=60)
        check(game.shows("        0", row=1, col=72), game, "the penalty came with the light")
        game.wait_for("  ", row=3, col=36, timeout=3)  # the blink's dark phase
        check(game.shows("        0", row=1, col=72), game, "the light went out by the penalty")
        game.wait_for(LIGHT, row=3, col=36, timeout=3)

        game.wait_for("      -50", row=1, col=72, timeout=10)
        game.wait_until(lambda: not game.shows(LIGHT, row=3, col=36), "the light going out", 3)

        game.send("Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


if __name__ == "__main__":
    harness.run_tests(refuge_light_and_penalty)
