#!/usr/bin/env python3
"""The keys of the first level pause on a real terminal: S shows the Champs Row and seeds CHAMPS,
F1 the rules page and the legend page (Esc on a page only turns it), each coming back to a fresh
playfield with the prompt, and Esc at the pause ends the game with status 0 and the terminal
given back as it was. A CHAMPS that cannot be used ends the game with the failure report and
status 1."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

PROMPT = "Any key           <S>core           F1=Help"


def champs_bytes(game):
    try:
        with open(os.path.join(game.dir, "CHAMPS"), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def at_first_pause(game):
    harness.to_name_prompt(game, speed="a")
    game.send_text("Ace")
    game.send("Enter")
    game.wait_for(PROMPT, row=3, col=20)
    check(game.shows("Zendrak  (tm)", row=1, col=35), game, "no playfield behind the prompt")


def back_at_the_pause(game, after):
    game.wait_for(PROMPT, row=3, col=20)
    check(game.shows("Zendrak  (tm)", row=1, col=35), game, f"no playfield after {after}")
    check(game.shows("^", row=23, col=40), game, f"the gun is not at column 40 after {after}")
    check(not os.path.exists(os.path.join(game.dir, "status")), game,
          f"the game ended after {after}")


def s_f1_and_esc_at_the_pause(binary):
    with Game(binary) as game:
        at_first_pause(game)
        check(champs_bytes(game) is None, game, "CHAMPS was made before the table was used")

        game.send("s")
        game.wait_for("Champs Row", row=1, col=35)
        game.wait_for("Any key", row=25, col=2)
        check(game.shows("Vaxel", row=4, col=25), game, "place 1 holds no seeded name")
        check(game.shows(" 1006821", row=4, col=35), game, "place 1 is not the seed's score")
        check(game.shows("Pro 3", row=8, col=52), game, "no title for place 5")
        check(game.shows(" 20 ", row=23, col=20), game, "no place 20")
        stored = champs_bytes(game)
        check(stored is not None and len(stored) == 75 and stored[:15] == b"Vaxel   1006821",
              game, f"CHAMPS is not the seeded table: {stored!r}")
        game.send("x")
        back_at_the_pause(game, "the table")

        game.send("F1")
        game.wait_for("Help & Legend", row=3, col=34)
        game.wait_for("Legend next page", row=25, col=65)
        game.send("Escape")  # turns the page, it does not end the game
        game.wait_for("Warning lights", row=2, col=62)
        check(game.shows("Legend", row=1, col=25), game, "no legend title")
        check(game.shows("Keys to use", row=15, col=63), game, "no keys box")
        game.send("Escape")
        back_at_the_pause(game, "the help pages")
        check(champs_bytes(game) == stored, game, "the help pages changed CHAMPS")

        game.send("Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


def champs_failure_ends_with_the_report(binary):
    with Game(binary) as game:
        os.mkdir(os.path.join(game.dir, "CHAMPS"))  # a directory where the table should be
        at_first_pause(game)
        game.send("s")
        # The file fails as it opens, before the table is drawn: the report stands under the
        # prompt, each line on a new row.
        game.wait_for("Path/File access error", row=4, col=1)
        game.wait_for("Hit any key to return to system", row=5, col=1)
        game.send("x")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 1)


if __name__ == "__main__":
    harness.run_tests(s_f1_and_esc_at_the_pause, champs_failure_ends_with_the_report)
