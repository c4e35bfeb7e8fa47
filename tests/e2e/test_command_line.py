#!/usr/bin/env python3
"""The real binary's command line: --help and --version answer on stdout with status 0 without
a terminal and without touching CHAMPS, the version is a release number, a wrong
option or a stray word gets one line on stderr with a hint and status 2, an answer that cannot
be written is status 1, and --champs keeps the champions table in a file in another folder."""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Failure, Game, check  # noqa: E402

PROMPT = "Any key           <S>core           F1=Help"


def run(binary, *args, stdout=subprocess.PIPE):
    """The binary without a terminal (stdin from /dev/null) in an empty folder of its own."""
    with tempfile.TemporaryDirectory(prefix="zendrak-cli-") as folder:
        result = subprocess.run([binary, *args], stdin=subprocess.DEVNULL, stdout=stdout,
                                stderr=subprocess.PIPE, cwd=folder, timeout=10)
        left = os.listdir(folder)
    return result.returncode, (result.stdout or b"").decode(), result.stderr.decode(), left


def help_and_version_answer_without_playing(binary):
    for args in [["--help"], ["-h"], ["--colour", "16", "--help"]]:
        status, out, err, left = run(binary, *args)
        check(status == 0, None, f"{args}: status {status}, stderr {err!r}")
        check(out.startswith("Usage: zendrak [OPTION]...\n"), None, f"{args}: {out!r}")
        for option in ["--colour", "--champs", "--window", "--help", "--version", "CHAMPS"]:
            check(option in out, None, f"{args}: the help does not name {option}")
        check(err == "" and left == [], None, f"{args}: stderr {err!r}, files made {left}")
    for args in [["--version"], ["-V"]]:
        status, out, err, left = run(binary, *args)
        check(status == 0, None, f"{args}: status {status}, stderr {err!r}")
        # That it is the release the news gives is checked on the installed game.
        first = out.split("\n")[0]
        check(re.fullmatch(r"zendrak \d+\.\d+\.\d+", first), None, f"{args}: says {first!r}")
        check(err == "" and left == [], None, f"{args}: stderr {err!r}, files made {left}")


def wrong_words_end_with_status_2(binary):
    cases = [
        (["--bogus"], "unrecognized option '--bogus'"),
        (["--colour", "mauve"], "unknown colour mode 'mauve' (use 16, 256 or 24bit)"),
        (["--champs"], "option '--champs' needs a file name"),
        (["play"], "extra operand 'play'"),
    ]
    for args, error in cases:
        status, out, err, left = run(binary, *args)
        check(status == 2, None, f"{args}: status {status}")
        check(err == f"zendrak: {error}\nTry 'zendrak --help' for more information.\n", None,
              f"{args}: stderr {err!r}")
        check(out == "" and left == [], None, f"{args}: stdout {out!r}, files made {left}")


def an_answer_that_cannot_be_written_fails(binary):
    with open("/dev/full", "wb") as full:
        status, _, err, _ = run(binary, "--help", stdout=full)
    check(status == 1, None, f"--help into a full disk: status {status}")
    check(err == "zendrak: write error: No space left on device\n", None, f"stderr {err!r}")


def champs_in_another_folder(binary):
    with tempfile.TemporaryDirectory(prefix="zendrak-champs-") as other:
        path = os.path.join(other, "scores.dat")
        # A table of one place, so the game shows what it read from there.
        with open(path, "wb") as f:
            f.write(b"Elsewh " + b"   54321")
        with Game(binary, args=["--champs", path]) as game:
            harness.to_name_prompt(game, speed="a")
            game.send_text("Ace")
            game.send("Enter")
            game.wait_for(PROMPT, row=3, col=20)
            game.send("s")
            game.wait_for("Champs Row", row=1, col=35)
            game.wait_for("Elsewh", row=4, col=25)
            check(game.shows("54321", row=4), game, "place 1 is not the file's score")
            check(not os.path.exists(os.path.join(game.dir, "CHAMPS")), game,
                  "a CHAMPS was made in the current directory")
            with open(path, "rb") as f:
                kept = f.read()
            check(kept == b"Elsewh    54321", game, f"the file was changed to {kept!r}")
            game.send("x")
            game.wait_for(PROMPT, row=3, col=20)
            game.send("Escape")
            status, _ = game.wait_exit()
            harness.check_clean_end(game, status, 0)


if __name__ == "__main__":
    harness.run_tests(help_and_version_answer_without_playing, wrong_words_end_with_status_2,
                      an_answer_that_cannot_be_written_fails, champs_in_another_folder)
