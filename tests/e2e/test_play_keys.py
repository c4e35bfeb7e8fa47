#!/usr/bin/env python3
"""Play on a real terminal, cell by cell: the level-1 playfield as drawn, the shield over the gun
and "Shields drained" at the fourth S, a stealth bomb scoring 500 a cell and counting down, the
gun driven into the refuge, and Esc in play clearing the screen and giving the terminal back."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

PROMPT = "Any key           <S>core           F1=Help"
NET = "\u00b7"
MISSILE = "\u00a5"

LEVEL_ONE = {
    1: "Stealth <B>omb 3 \u2551" + "\u2588" * 13 + "\u2551  Zendrak  (tm) \u2551" + "\u2588" * 14
       + "\u2551 Score " + "        0",
    2: "Level          1 \u2560" + "\u2550" * 13 + "\u2569" + "\u2550" * 16 + "\u2569"
       + "\u2550" * 14 + "\u2563 Guns        ^^^",
    3: "\u2550" * 17 + "\u255d " + PROMPT + " \u255a" + "\u2550" * 16,
    22: NET * 80,
    23: " " * 39 + "^" + " " * 40,
    24: " \u2591\u2591\u2591\u2580\u2591\u2591\u2591\u2500\u2500\u2500\u2500\u2500\u2500\u2556"
        + "\u250c\u2510" * 6 + " \u250c\u2588\u2588_\u2588\u2588_\u2588\u2588\u2500\u2510"
        + " " * 6 + "\u250c\u2500\u2588\u2588__\u2588\u2588\u2510   " + "\u250c\u2510" * 3
        + "\u2553\u2500\u2500\u2500\u2500\u2591\u2591\u2580\u2591\u2591 \u2591\u2591\u2580\u2591\u2591 ",
    25: "\u2591" * 80,
}
for row in range(4, 22):
    LEVEL_ONE[row] = NET * 79 + " "


def score(game):
    field = game.screen()[0][71:80]
    check(re.fullmatch(r" *-?\d+", field) is not None, game, f"score field {field!r}")
    return int(field)


def missile_high_on_screen(game):
    rows = game.screen()
    return any(MISSILE in rows[r] for r in range(4, 18))


def play_keys(binary):
    with Game(binary) as game:
        harness.to_name_prompt(game, speed="i")
        game.send_text("Ace")
        game.send("Enter")
        game.wait_for(PROMPT, row=3, col=20)
        rows = game.screen()
        for row, expected in LEVEL_ONE.items():
            check(rows[row - 1] == expected, game,
                  f"row {row} is\n{rows[row - 1]!r}, wanted\n{expected!r}")

        game.send("Space")  # starts play; it does not fire
        game.wait_gone(PROMPT)
        check(game.shows(" " * 45, row=3, col=19), game, "row 3 is not blank in play")

        game.send("s")
        game.wait_for("\u2261", row=22, col=40)
        game.send("s", "s", "s")  # the second and third shields, then none is left
        game.wait_for("Shields drained", row=3, col=46)

        game.wait_until(lambda: missile_high_on_screen(game), "a missile high on the screen")
        game.send("b")
        game.wait_for("Stealth <B>omb 2 ", row=1, col=1)
        game.wait_until(lambda: score(game) > 0, "the bomb's points")
        points = score(game)
        check(points % 500 == 0, game, f"a score of {points} after a bomb: not 500 a cell")

        game.send("Right")
        game.wait_for("^", row=23, col=80, timeout=15)
        check(game.shows(NET, row=22, col=80), game, "no net dot over the refuge")
        check(game.screen()[22].count("^") == 1, game, "the gun left a trace on row 23")

        game.send("Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


if __name__ == "__main__":
    harness.run_tests(play_keys)
