#!/usr/bin/env python3
"""The terminal's title says what the screen is: a replay while it plays, the player's game
once its keys run out, the demo while it plays; and the player's own title is back after the
program (xterm's title stack), read through tmux's #{pane_title}. A file's name in a title is
outside text: its control bytes are written out, never sent."""

import os
import shlex
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

PLAYER_TITLE = "the player's own title"


def titled(binary, folder):
    """A wrapper that gives the pane the player's title first, as a shell's prompt would."""
    wrapper = os.path.join(folder, "zendrak")
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\nprintf '\\033]2;%s\\007' {shlex.quote(PLAYER_TITLE)}\n"
                f"exec {shlex.quote(binary)} \"$@\"\n")
    os.chmod(wrapper, 0o755)
    return wrapper


def wait_title(game, title):
    game.wait_until(lambda: game.pane("#{pane_title}") == title,
                    f"the title {title!r} (it is {game.pane('#{pane_title}')!r})")


def replay_then_the_players_game_then_the_players_title(binary):
    with tempfile.TemporaryDirectory(prefix="zendrak-titles-") as folder:
        replay = os.path.join(folder, "short.zr")
        with open(replay, "w") as f:
            f.write("zendrak replay 1\n32\n")  # past the notice; then the player's keys
        with Game(titled(binary, folder), args=["--replay", replay]) as game:
            wait_title(game, "Zendrak: replay of short.zr (Esc ends it)")
            game.wait_for("Enter the speed of your computer", row=6, col=24)
            wait_title(game, "Zendrak: your game, from the end of short.zr")
            ends_with_the_players_title(game, "Escape")


def demo_titled_until_its_key(binary):
    with tempfile.TemporaryDirectory(prefix="zendrak-titles-") as folder:
        with Game(titled(binary, folder), args=["--demo"]) as game:
            wait_title(game, "Zendrak: demo (any key ends it)")
            ends_with_the_players_title(game, "x")


def ends_with_the_players_title(game, key):
    game.send(key)
    status, _ = game.wait_exit()
    harness.check_clean_end(game, status, 0)
    wait_title(game, PLAYER_TITLE)


def a_hostile_name_is_written_out(binary):
    with tempfile.TemporaryDirectory(prefix="zendrak-titles-") as folder:
        name = "a\x1b]2;owned\x07\x9b.zr"  # ESC, BEL and CSI (C1, in UTF-8: C2 9B)
        replay = os.path.join(folder, name)
        with open(replay, "w") as f:
            f.write("zendrak replay 1\n32\n")
        with Game(titled(binary, folder), args=["--replay", replay]) as game:
            wait_title(game, "Zendrak: replay of a\\x1b]2;owned\\x07\\xc2\\x9b.zr (Esc ends it)")
            game.wait_for("Enter the speed of your computer", row=6, col=24)
            check(game.pane("#{pane_title}") != "owned", game, "the name set the title")
            game.send("Escape")
            game.wait_exit()


def a_game_played_leaves_the_title_alone(binary):
    with tempfile.TemporaryDirectory(prefix="zendrak-titles-") as folder:
        with Game(titled(binary, folder)) as game:
            harness.to_start_screen(game)
            check(game.pane("#{pane_title}") == PLAYER_TITLE, game,
                  f"the title in play: {game.pane('#{pane_title}')!r}")
            game.send("Escape")
            game.wait_exit()
            check(game.pane("#{pane_title}") == PLAYER_TITLE, game, "the title after play")


if __name__ == "__main__":
    harness.run_tests(replay_then_the_players_game_then_the_players_title,
                      demo_titled_until_its_key, a_hostile_name_is_written_out,
                      a_game_played_leaves_the_title_alone)
