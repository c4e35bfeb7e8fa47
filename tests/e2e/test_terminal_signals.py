#!/usr/bin/env python3
"""SIGTERM and SIGHUP at a prompt end the game at once, with the terminal given back."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402


def ends_on(sig):
    def test(binary):
        with Game(binary) as game:
            harness.to_name_prompt(game)
            game.send_text("Ann")  # half a name typed: the game waits in the line editor
            game.wait_for("Enter your name ? Ann", row=24, col=25)
            game.signal(sig)
            status, took = game.wait_exit(timeout=5)
            harness.check_clean_end(game, status, 128 + sig)
            check(took < 2.0, game, f"the game took {took:.2f} s to end after the signal")
    test.__name__ = f"ends_on_{signal.Signals(sig).name}"
    return test


def a_crash_gives_the_terminal_back(binary):
    with Game(binary) as game:
        harness.to_start_screen(game)
        game.signal(signal.SIGSEGV)
        status, _ = game.wait_exit(timeout=5)
        harness.check_clean_end(game, status, 128 + signal.SIGSEGV)


if __name__ == "__main__":
    harness.run_tests(ends_on(signal.SIGTERM), ends_on(signal.SIGHUP),
                      a_crash_gives_the_terminal_back)
