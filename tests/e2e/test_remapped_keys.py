#!/usr/bin/env python3
"""The player's keys in a real terminal (docs/settings.md): with the wasd preset, D in play moves
the gun right into the refuge as the Right arrow does, the name typed with the same letters stays
those letters, and the recording of the game holds the game's keys: the same keys, read for read,
as the game played with the arrow."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402


def keys_read(path):
    """The replay's keys in the order read, without its comments and runs of empty reads."""
    with open(path) as f:
        lines = f.read().splitlines()
    check(lines and lines[0] == "zendrak replay 1", None, f"{path} is no replay: {lines[:1]}")
    tokens = []
    for line in lines[1:]:
        for token in line.split("#", 1)[0].split():
            if not token.startswith("-") and token != "end":
                tokens.append(token)
            if token == "end":
                break
    return tokens


def play_right_into_the_refuge(binary, args, right, name):
    with Game(binary, args=["--record", "game.zr", *args]) as game:
        harness.to_play(game, speed="i", name=name)
        game.send(right)
        game.wait_for("^", row=23, col=80, timeout=15)
        check(game.screen()[22].count("^") == 1, game, "the gun is not alone on row 23")
        game.send("Escape")
        status, _ = game.wait_exit()
        harness.check_clean_end(game, status, 0)
        return keys_read(os.path.join(game.dir, "game.zr"))


def a_remapped_key_plays_and_records_as_the_arrow(binary):
    with tempfile.TemporaryDirectory(prefix="zendrak-keys-") as folder:
        settings = os.path.join(folder, "settings.toml")
        with open(settings, "w") as f:
            f.write('[keys]\npreset = "wasd"\n')
        # The name holds the preset's letters: at the name line they stay letters.
        remapped = play_right_into_the_refuge(binary, ["--settings", settings], "d", "Wasd")
    arrow = play_right_into_the_refuge(binary, [], "Right", "Wasd")
    check(remapped == arrow, None, f"recorded with D: {remapped}\nwith Right: {arrow}")
    # Wasd, Enter, then the space that leaves the pause and Right (scan code 77), then Esc.
    check(remapped[-8:] == ["87", "97", "115", "100", "13", "32", "0:77", "27"], None,
          f"the recording ends {remapped[-8:]}")


if __name__ == "__main__":
    harness.run_tests(a_remapped_key_plays_and_records_as_the_arrow)
