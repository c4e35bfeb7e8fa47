#!/usr/bin/env python3
"""Replays through the real binary in a terminal: a game recorded with --record and played back
with --replay shows the same screen where its keys run out, and the player goes on from there; a
game killed in play leaves a valid replay;
the player's Esc ends a replay; the demo ends at any key; a bad file is said before the terminal
is touched."""

import os
import contextlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

HIT = "Hit!  Press <C> to continue"


@contextlib.contextmanager
def replay_file(text=None):
    """The path of a replay in a folder of its own (holding text, when given)."""
    keep = tempfile.mkdtemp(prefix="zendrak-replay-")
    path = os.path.join(keep, "game.zr")
    if text is not None:
        with open(path, "w") as f:
            f.write(text)
    try:
        yield path
    finally:
        shutil.rmtree(keep, ignore_errors=True)


def into_play(game, name):
    """From the start to the first tick of level 1, at speed I (the slowest)."""
    harness.to_play(game, name=name)


def recorded_then_replayed(binary):
    with replay_file() as path:
        with Game(binary, args=["--record", path]) as game:
            into_play(game, "Rec")  # at the slowest speed the keys come before the hit
            # Each key read in play: the gun sets off, and stops a few columns on.
            game.send("Right")
            game.wait_until(lambda: not game.shows("^", row=23, col=40), "the gun moving", 5)
            game.send("Down")
            game.send("Space")
            # The gun stands still until a missile finds it: the game waits there for C. (A key
            # sent after the hit would be read by that wait, and replayed there too.)
            game.wait_for(HIT, row=3, col=20, timeout=120)
            recorded = game.screen()
            game.signal(signal.SIGTERM)  # a signal's end still writes the end line
            status, _ = game.wait_exit()
            check(status == 128 + signal.SIGTERM, game, f"exit status {status}")
        with open(path) as f:
            text = f.read()
        check(text.startswith("zendrak replay 1\n"), None, f"no first line:\n{text[:200]}")
        check(text.rstrip().splitlines()[-1].startswith("end "), None,
              f"no end line:\n{text[-200:]}")
        check("# speed I, name Rec" in text, None, f"no speed and name comment:\n{text[:300]}")

        with Game(binary, args=["--replay", path]) as game:
            # Paced by the recording's own speed letter, with every wait held a moment.
            game.wait_until(lambda: game.screen() == recorded,
                            "the recorded screen where the replay's keys run out", 120)
            game.send("c")  # the player's key, from exactly that point
            game.wait_gone(HIT)
            game.send("Escape")
            status, _ = game.wait_exit()
            harness.check_clean_end(game, status, 0)


def a_killed_game_leaves_a_valid_replay(binary):
    """Killed in play, with no chance to write its end line: what was played is on disk, every
    second of it."""
    with replay_file() as path:
        with Game(binary, args=["--record", path]) as game:
            into_play(game, "Kil")
            started = time.monotonic()
            game.wait_until(lambda: time.monotonic() - started > 2.5, "2.5 s of play", 5)
            game.signal(signal.SIGKILL)
            game.wait_exit()
        done = subprocess.run([binary, "--verify", path], capture_output=True, text=True,
                              timeout=30)
        check(done.returncode == 0, None, f"--verify: {done.returncode} {done.stderr}")
        words = done.stdout.split()
        check(len(words) == 6 and words[0] == "score" and words[4] == "keys", None,
              f"--verify said {done.stdout!r}")
        # At speed I a tick takes about 35 ms: a second of play is some 28 reads or more.
        check(int(words[5]) > 7 + 28, None, f"only {words[5]} reads on disk after 2.5 s of play")


def esc_ends_a_replay_and_any_key_a_demo(binary):
    with replay_file("zendrak replay 1\n32 97 65 13 32\n-100000\n27\n") as path:
        for args, key in ((["--replay", path], "Escape"), (["--demo"], "x")):
            with Game(binary, args=args) as game:
                game.wait_for("Level", row=2, col=1, timeout=30)  # the replay is in play
                game.send(key)
                status, _ = game.wait_exit()
                harness.check_clean_end(game, status, 0)


def a_bad_file_is_said_before_the_terminal_is_touched(binary):
    with Game(binary, args=["--replay", "nowhere.zr"], stderr_file=True) as game:
        status, _ = game.wait_exit()
        check(status == 2, game, f"exit status {status}")
        check(game.stderr() == "zendrak: nowhere.zr: No such file or directory", game,
              f"stderr: {game.stderr()!r}")
        check(game.stty_after() == game.stty_before(), game, "the terminal was touched")
        check(game.shows("the pane before the game", row=1), game, "the screen was cleared")


def out_of_step_gives_the_terminal_back(binary):
    with replay_file("zendrak replay 1\n32 97\n-5\n") as path:
        with Game(binary, args=["--replay", path], stderr_file=True) as game:
            status, _ = game.wait_exit(timeout=30)
            harness.check_clean_end(game, status, 1)
            check(game.stderr() == f"zendrak: {path} line 3: key 3 ('-5') is out of step: the "
                  "game waits for a key there", game, f"stderr: {game.stderr()!r}")


if __name__ == "__main__":
    harness.run_tests(recorded_then_replayed, a_killed_game_leaves_a_valid_replay,
                      esc_ends_a_replay_and_any_key_a_demo,
                      a_bad_file_is_said_before_the_terminal_is_touched,
                      out_of_step_gives_the_terminal_back)
