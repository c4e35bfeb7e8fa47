#!/usr/bin/env python3
"""The window as a player treats it: made too small and large again, Ctrl+Z and fg, a locale
without UTF-8, and odd bytes typed at a prompt."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402


def too_small_pauses_and_large_again_goes_on(binary):
    with Game(binary) as game:
        harness.to_name_prompt(game)
        game.send_text("An")
        game.wait_for("Enter your name ? An", row=24, col=25)
        game.resize(60, 20)
        game.wait_for("needs a terminal of 80 x 25")
        game.wait_for("This one is 60 x 20")
        # Typed while paused: kept for the game, in order, not shown yet.
        game.send_text("n")
        game.send("Left")
        game.send_text("B")
        game.resize(70, 24)
        game.wait_for("This one is 70 x 24")
        game.resize(80, 25)
        game.wait_for(" 8 Mhz Computer selected", row=20, col=24)
        game.wait_for("Enter your name ? AnBn", row=24, col=25)
        check(game.shows("(A)   4  Mhz....PC\\XT", row=8, col=25), game, "not fully redrawn")
        check(not game.shows("needs a terminal"), game, "the notice is left on the screen")
        game.send("Enter")
        game.send("Escape")  # the level pause: Esc ends the program
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


def larger_window_shows_the_game_centred(binary):
    """In a terminal larger than 80 x 25 the picture stands in its middle, the rest blank, each
    row as an 80 x 25 terminal shows it; a resize centres it again and the game goes on."""
    with Game(binary) as small:
        small.wait_for("Any key", row=25, col=1, timeout=15)
        notice = small.screen()[:25]
    with Game(binary, width=120, height=40) as game:
        # (40 - 25) / 2 = 7 rows and (120 - 80) / 2 = 20 columns before the picture.
        game.wait_for("Any key", row=25 + 7, col=1 + 20, timeout=15)
        rows = game.screen()
        coloured = game.screen(attributes=True)
        for row in range(1, 41):
            line = rows[row - 1].ljust(120)
            inside = 8 <= row <= 32
            margin = (line[:20] + line[100:]) if inside else line
            check(margin.strip() == "", game, f"row {row} outside the picture: {line!r}\n"
                  f"{game.dump()}")
            check(inside or "\x1b[" not in coloured[row - 1], game,
                  f"row {row} above or below the picture is coloured: {coloured[row - 1]!r}")
            if inside:
                check(line[20:100].rstrip() == notice[row - 8].rstrip(), game,
                      f"row {row} shows {line[20:100]!r}, an 80 x 25 terminal "
                      f"{notice[row - 8]!r}")
        # Smaller, and still larger than the picture: 2 rows and 10 columns before it.
        game.resize(100, 29)
        game.wait_for("Any key", row=25 + 2, col=1 + 10)
        check(not game.shows("Any key", row=32), game, f"the old picture stayed\n{game.dump()}")
        game.send("x")
        game.wait_for("Enter the speed of your computer", row=6 + 2, col=24 + 10)
        game.resize(80, 25)
        game.wait_for("(I)  33  Mhz....386\\486", row=16, col=25)
        game.send("Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


def ctrl_z_and_fg(binary):
    with Game(binary, shell=True) as game:
        harness.to_start_screen(game)
        game.send("C-z")
        game.wait_for("pane$ ")
        game.wait_until(game.terminal_restored, "the main screen with the cursor on Ctrl+Z", 5)
        # The shell sees the settings it had before the game.
        game.send_text(f"stty -g > {game.dir}/stopped; fg")
        game.send("Enter")
        game.wait_for("Enter the speed of your computer", row=6, col=24)
        check(game.pane("#{alternate_on}") == "1", game, "not back on the alternate screen")
        stopped = game._file("stopped")
        check(stopped == game.stty_before(), game,
              f"settings while stopped {stopped}, before {game.stty_before()}")
        # A SIGTSTP from outside stops it the same way.
        game.signal(signal.SIGTSTP)
        game.wait_for("Stopped")
        game.wait_until(game.terminal_restored, "the main screen on SIGTSTP", 5)
        game.send_text("fg")
        game.send("Enter")
        game.wait_for("If you're not sure, guess.", row=24, col=25)
        game.send("d")  # raw mode again: one key, no Enter needed
        game.wait_for(" 10 Mhz Computer selected", row=20, col=24)
        game.send_text("Al")
        game.send("Enter", "Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


def ascii_stand_ins_without_utf8(binary):
    with Game(binary, locale="C") as game:
        harness.to_name_prompt(game)
        game.send("Enter")
        # The level pause draws the refinery and the net: in ASCII only.
        game.wait_until(lambda: any("." * 10 in row for row in game.screen()),
                        "the net drawn in dots")
        text = "\n".join(game.screen())
        check(all(ord(ch) < 128 for ch in text), game, "a glyph beyond ASCII was shown")
        game.send("Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


def odd_bytes_at_the_name_prompt(binary):
    with Game(binary) as game:
        harness.to_name_prompt(game)
        # NUL, stray high bytes, an unknown sequence, a paste burst with UTF-8 and a line end.
        game.send_bytes(b"\x00\x80\xfe\xff\x1b[99;9zAb\xc3\xa9c \x1b[C")
        game.wait_for("Enter your name ? Ab\u00e9c", row=24, col=25)
        line = game.screen()[23]
        check(line[:24].strip() == "" and line[24:].rstrip() == "Enter your name ? Ab\u00e9c",
              game, f"stray characters on the prompt line: {line!r}")
        game.send("Enter")
        game.send("Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


if __name__ == "__main__":
    harness.run_tests(too_small_pauses_and_large_again_goes_on, larger_window_shows_the_game_centred,
                      ctrl_z_and_fg, ascii_stand_ins_without_utf8, odd_bytes_at_the_name_prompt)
