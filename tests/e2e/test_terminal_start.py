#!/usr/bin/env python3
"""The start-up screens on a real terminal, and Esc giving the terminal back as it was."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402


def notice_speed_choice_and_name(binary):
    with Game(binary) as game:
        game.wait_for("Any key", row=25, col=1, timeout=15)
        check(game.shows("Zendrak", row=3), game, "no title naming Zendrak on row 3")
        check(game.pane("#{alternate_on}") == "1", game, "the game is not on the alternate screen")
        check(game.pane("#{cursor_flag}") == "0", game, "the cursor shows on the notice")
        game.send("x")
        game.wait_for("Enter the speed of your computer", row=6, col=24)
        lines = ["(A)   4  Mhz....PC\\XT   -   to slow", "(B)   6  Mhz....PC\\XT",
                 "(C)   8  Mhz....XT\\AT", "(D)  10  Mhz....XT\\AT\\", "(E)  12  Mhz....AT",
                 "(F)  16  Mhz....AT\\386SX", "(G)  20  Mhz....AT\\386SX\\386",
                 "(H)  25  Mhz....386\\486", "(I)  33  Mhz....386\\486"]
        for row, line in enumerate(lines, start=8):
            check(game.shows(line, row=row, col=25), game, f"row {row} is not {line!r}")
        check(game.shows("If you're not sure, guess.", row=24, col=25), game, "no guess line")
        # A key that is no speed only buzzes: the screen stays as it is.
        game.send("Left")
        game.send("c")
        game.wait_for(" 8 Mhz Computer selected", row=20, col=24)
        game.wait_for("Enter your name ? ", row=24, col=25)
        check(game.pane("#{cursor_flag}") == "1", game, "no cursor while the name is typed")
        check(game.pane("#{cursor_y},#{cursor_x}") == "23,42", game,
              "the cursor is not behind the prompt: " + game.pane("#{cursor_y},#{cursor_x}"))


def esc_on_the_speed_screen_ends_cleanly(binary):
    with Game(binary) as game:
        harness.to_start_screen(game)
        game.send("Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)
        game.wait_for("the pane before the game")
        check(not game.shows("Enter the speed"), game, "the game's screen is still shown")


if __name__ == "__main__":
    harness.run_tests(notice_speed_choice_and_name, esc_on_the_speed_screen_ends_cleanly)
