#!/usr/bin/env python3
"""Floods of keys on a real terminal. The keyboard holds 15 keys: a 300-character paste into the
name line and Enter reach the level pause at once, Ctrl+C behind a 1000-character paste breaks
the line at once, Esc behind 1000 pasted arrows ends play at once, and six 100 KB pastes leave the
memory where it was. Alt keys and the strings a terminal sends (OSC, DCS) are no Esc: play goes
on."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

PROMPT = "Any key           <S>core           F1=Help"


def rss_kb(game):
    with open(f"/proc/{game.game_pid()}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise harness.Failure("no VmRSS for the game")


def to_play(game):
    harness.to_play(game, start="Down")  # Down starts play and only stops the gun


def paste_into_the_name_line(binary):
    with Game(binary) as game:
        harness.to_name_prompt(game, speed="i")
        game.paste(b"n" * 300)
        # The buffer took 15 of them; the echo shows them all before Enter comes.
        game.wait_for("Enter your name ? " + "n" * 15, row=24, col=25)
        start = time.monotonic()
        game.send("Enter")
        game.wait_for(PROMPT, row=3, col=20, timeout=10)
        took = time.monotonic() - start
        print(f"level pause {took:.2f} s after Enter behind a 300-character paste")
        check(took < 2.0, game, f"the level pause came {took:.2f} s after Enter")
        check(not game.shows("n" * 16), game, "more than 15 keys of the paste were kept")


def ctrl_c_behind_a_paste(binary):
    with Game(binary) as game:
        harness.to_name_prompt(game, speed="i")
        start = time.monotonic()
        game.paste(b"n" * 1000 + b"\x03")
        game.wait_for("*Break*", timeout=10)
        took = time.monotonic() - start
        print(f"*Break* {took:.2f} s after a 1000-character paste and Ctrl+C")
        check(took < 1.0, game, f"Ctrl+C behind the paste took {took:.2f} s")
        game.wait_for("Hit any key to return to system")
        game.send("x")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 1)


def esc_behind_pasted_arrows(binary):
    with Game(binary) as game:
        to_play(game)
        game.paste(b"\x1b[C" * 1000)
        start = time.monotonic()
        game.send("Escape")
        status, _ = game.wait_exit(timeout=40)
        took = time.monotonic() - start
        print(f"the program ended {took:.2f} s after Esc behind 1000 pasted arrows")
        check(took < 1.0, game, f"Esc behind the arrows ended the program after {took:.2f} s")
        harness.check_clean_end(game, status, 0)


def line_after_prompt(game):
    text = "".join(game.screen())
    at = text.rfind("Enter your name ? ")
    return text[at + len("Enter your name ? "):].rstrip() if at >= 0 else None


def memory_stays_flat_under_pastes(binary):
    with Game(binary) as game:
        harness.to_name_prompt(game, speed="i")
        chunk = b"abcdefghij" * 10240  # 100 KB

        def paste_and_empty_the_line():
            game.paste(chunk)
            game.wait_until(lambda: line_after_prompt(game), "the paste in the line", timeout=20)
            # Esc, which a full buffer never loses, comes after the whole paste and empties the
            # line: once the line is empty, the paste has been read.
            game.send("Escape")
            game.wait_until(lambda: line_after_prompt(game) == "", "Esc emptying the line",
                            timeout=20)

        paste_and_empty_the_line()
        before = rss_kb(game)
        for _ in range(5):
            paste_and_empty_the_line()
        after = rss_kb(game)
        print(f"memory after one 100 KB paste {before} kB, after six {after} kB")
        check(after - before < 1024, game,
              f"memory grew by {after - before} kB over five 100 KB pastes")


def alt_keys_and_strings_are_no_esc(binary):
    with Game(binary) as game:
        to_play(game)
        game.send_bytes(b"\x1b \x1b\r\x1b!\x1b]11;rgb:0000/0000/0000\x07"
                        b"\x1b]0;a title\x1b\\\x1bP1$r0;1m\x1b\\")
        game.send_bytes(b"\x1b]")  # Alt+], or a string that never ends
        game.send("Left")
        # The gun leaves column 40: the game read the arrow after all of them and plays on.
        game.wait_until(lambda: not game.shows("^", row=23, col=40), "the gun moving left")
        check(game.stty_after() is None, game, "the game ended")
        game.send("Escape")  # and Esc alone still ends it
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)


if __name__ == "__main__":
    harness.run_tests(paste_into_the_name_line, ctrl_c_behind_a_paste, esc_behind_pasted_arrows,
                      memory_stays_flat_under_pastes, alt_keys_and_strings_are_no_esc)
