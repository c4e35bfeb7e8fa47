#!/usr/bin/env python3
"""The champions file on a faulty machine, with the real binary: under a file-size limit of 20
bytes S at the level pause reports "Disk full" (not killed by SIGXFSZ), leaves no part of a table
and gives the terminal back; a --champs file in a read-only folder reports "Permission denied";
a folder with no inode left reports "Too many files". Each time the screen keeps the game's own
words, the program ends with status 1, and stderr names the file and its folder. The mounts
need root; without them those cases are skipped with the reason."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

PROMPT = "Any key           <S>core           F1=Help"
SKIPPED = []


def at_first_pause(game):
    harness.to_name_prompt(game, speed="a")
    game.send_text("Ace")
    game.send("Enter")
    game.wait_for(PROMPT, row=3, col=20)


def report_ends_the_game(game, message, said):
    game.send("s")
    game.wait_for(message)
    game.wait_for("Hit any key to return to system")
    game.send("x")
    status, _ = game.wait_exit()
    harness.check_clean_end(game, status, 1)
    wanted = f"zendrak: {said}"
    if game.stderr() is not None:
        stderr = game.stderr()
        check(stderr == wanted, game, f"stderr said {stderr!r}, wanted {wanted!r}")
    else:
        # Said in the pane, on the main screen, once the terminal is given back.
        game.wait_for("game over: back in the pane")
        check(any(row.rstrip() == wanted for row in game.screen()), game,
              f"the pane does not show {wanted!r}")


def mount_tmpfs(where, options):
    """Mounts a small tmpfs; the reason it could not, or None."""
    os.makedirs(where, exist_ok=True)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", where],
                            capture_output=True, text=True)
    return None if result.returncode == 0 else (result.stderr.strip() or "mount failed")


def unmount(where):
    subprocess.run(["umount", "-l", where], capture_output=True)


def file_size_limit(binary):
    # stderr stays the terminal: a file would be under the limit too.
    with Game(binary, prefix="prlimit --fsize=20:20") as game:
        at_first_pause(game)
        here = os.path.realpath(game.dir)
        report_ends_the_game(game, "Disk full", f"CHAMPS in {here}: Disk full")
        with open(os.path.join(game.dir, "CHAMPS"), "rb") as f:
            stored = f.read()
        # The seeded table goes in one write: cut short, it leaves no table, not a part of one.
        check(stored == b"", game, f"CHAMPS holds a part of a table: {stored!r}")


def on_a_tmpfs(binary, name, options, prepare, message):
    """--champs NAME/CHAMPS on a tmpfs mounted with options; prepare(folder) spoils it."""
    with Game(binary, args=["--champs", f"{name}/CHAMPS"], stderr_file=True) as game:
        folder = os.path.join(game.dir, name)
        why = mount_tmpfs(folder, options)
        if why:
            SKIPPED.append(f"{name}: a tmpfs ({options}) cannot be mounted ({why})")
            return
        try:
            prepare(folder)
            at_first_pause(game)
            here = os.path.realpath(game.dir)
            report_ends_the_game(game, message, f"CHAMPS in {here}/{name}: {message}")
        finally:
            unmount(folder)


def read_only_folder(binary):
    on_a_tmpfs(binary, "ro", "ro,size=64k", lambda folder: None, "Permission denied")


def a_folder_named_with_an_escape(binary):
    # The folder's name reaches stderr with its control bytes written out, not sent.
    with Game(binary, args=["--champs", "ro-\x1b[2J/CHAMPS"], stderr_file=True) as game:
        folder = os.path.join(game.dir, "ro-\x1b[2J")
        why = mount_tmpfs(folder, "ro,size=64k")
        if why:
            SKIPPED.append(f"an escape in the folder: a tmpfs cannot be mounted ({why})")
            return
        try:
            at_first_pause(game)
            here = os.path.realpath(game.dir)
            report_ends_the_game(game, "Permission denied",
                                 f"CHAMPS in {here}/ro-\\x1b[2J: Permission denied")
        finally:
            unmount(folder)


def spend_the_inodes(folder):
    for i in range(16):  # whatever the folder's inodes, they are spent
        try:
            open(os.path.join(folder, f"filler{i}"), "w").close()
        except OSError:
            break


def no_inode_left(binary):
    on_a_tmpfs(binary, "full", "size=64k,nr_inodes=4", spend_the_inodes, "Too many files")


if __name__ == "__main__":
    try:
        harness.run_tests(file_size_limit, read_only_folder, no_inode_left,
                          a_folder_named_with_an_escape)
    finally:
        for line in SKIPPED:
            print(f"skipped {line}")
