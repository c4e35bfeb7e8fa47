#!/usr/bin/env python3
"""A whole game played through on a real terminal: four guns lost, the rank message, the score
entered in CHAMPS without showing the table, a new game at level 1 with the same name, the Champs
Row from its pause, and Esc giving the terminal back."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

PROMPT = "Any key           <S>core           F1=Help"
HIT = "Hit!  Press <C> to continue"
# The first place of a new table: "Vaxel" padded to 7, then numberText of 1006821 padded to 8.
SEED = b"".join(b"Vaxel  " + f" {1008540 - 1719 * k}".ljust(8).encode() for k in range(1, 6))


def header_shows_a_new_level_one(game):
    check(game.shows("Stealth <B>omb 3 ", row=1, col=1), game, "the bombs are not back to 3")
    check(game.shows("Level          1", row=2, col=1), game, "not level 1")
    check(game.shows("^^^", row=2, col=78), game, "the spare guns are not back")
    check(game.shows("Zendrak  (tm)", row=1, col=35), game, "no title box")


def lose_a_gun(game, spares_after):
    # With the gun pinned against column 1 (or standing at 40 at first) a missile finds it.
    game.wait_for(HIT, row=3, col=20, timeout=120)
    check(game.shows("^", row=23), game, "the gun was not shown during the pause")
    game.send("Enter")  # ignored at the pause
    game.send("c")
    game.wait_for(spares_after, row=2, col=78)
    game.wait_gone(HIT)
    check(game.shows("^", row=23, col=80), game, "the new gun is not in the refuge")
    game.send("Left")  # out of the refuge, where no missile ever falls


def whole_game(binary):
    with Game(binary) as game:
        harness.to_name_prompt(game, speed="b")
        game.send_text("Tester")
        game.send("Enter")
        game.wait_for(PROMPT, row=3, col=20)
        header_shows_a_new_level_one(game)
        check(game.shows("^", row=23, col=40), game, "the gun is not at column 40")
        check(not os.path.exists(os.path.join(game.dir, "CHAMPS")), game,
              "CHAMPS was made before the table was used")

        game.send("Space")
        game.wait_gone(PROMPT)
        lose_a_gun(game, " ^^")
        lose_a_gun(game, "  ^")
        lose_a_gun(game, "  0")

        # The fourth gun: no score was made, so the lowest rank, and the table is not shown.
        game.wait_for("Qualified for gun loader.   <C>ontinue", row=3, col=20, timeout=120)
        check(not game.shows("Champs Row"), game, "the table was shown at the end of the game")
        with open(os.path.join(game.dir, "CHAMPS"), "rb") as f:
            stored = f.read()
        check(stored[:75] == SEED, game, f"CHAMPS does not start with the seed: {stored!r}")
        check(len(stored) in (75, 90), game, f"CHAMPS has {len(stored)} bytes")
        game.send("Down")  # ignored
        game.send("c")

        # A new game: no question again, level 1 with its pause.
        game.wait_for(PROMPT, row=3, col=20, timeout=20)
        header_shows_a_new_level_one(game)
        check(game.shows("        0", row=1, col=72), game, "the score is not back to 0")

        game.send("s")
        game.wait_for("Champs Row", row=1, col=35)
        game.wait_for("Vaxel", row=4, col=25)
        check(game.shows(" 1006821", row=4, col=35), game, "place 1 is not the seed")
        check(game.shows("Expert 1", row=4, col=52), game, "no place title")
        check(game.shows("Beginner 10", row=23, col=52), game, "no place 20")
        check(game.shows("Any key", row=25, col=2), game, "no Any key under the table")
        game.send("x")
        game.wait_for(PROMPT, row=3, col=20)
        header_shows_a_new_level_one(game)

        game.send("Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


if __name__ == "__main__":
    harness.run_tests(whole_game)
