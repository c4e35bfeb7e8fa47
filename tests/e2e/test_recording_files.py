#!/usr/bin/env python3
"""--record against the player's own files, with the real binary: a recording path that is the
champions table or the replay being watched (the same file by any name: a symlink, a hard link,
another spelling, a file not made yet) is refused in one line with status 2 before anything is
written; a file another game records to is refused the same way while the first goes on; a
recording cut by a file-size limit or a full disk ends on a whole token and verifies; and every
message names the file whole, its control bytes written out."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

SKIPPED = []
REPLAY = b"zendrak replay 1\n32 97 65 13\n# level 1\n32 -20 27\nend 0 1\n"
TABLE = b"the champions table, as the player left it"
OWN_FILE = "; --record needs a file of its own"
# A folder name longer than any cut, with an escape sequence that would clear the screen.
HOSTILE = "a-folder-with-a-long-name-well-past-forty-characters-\x1b[2J-and-more"
SHOWN = "a-folder-with-a-long-name-well-past-forty-characters-\\x1b[2J-and-more"


def run(binary, folder, *args):
    """The binary in folder with no terminal: a refusal comes before it would need one."""
    done = subprocess.run([binary, *args], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=30,
                          env=dict(os.environ, HOME=folder, LANG="C.UTF-8"))
    return done.returncode, done.stderr.decode("utf-8", "surrogateescape")


def files(folder):
    """Every file under folder with its bytes (a symlink as where it points)."""
    found = {}
    for top, dirs, names in os.walk(folder):
        for name in names + [d for d in dirs if os.path.islink(os.path.join(top, d))]:
            path = os.path.join(top, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                found[rel] = "-> " + os.readlink(path)
            else:
                with open(path, "rb") as f:
                    found[rel] = f.read()
    return found


def a_recording_never_takes_the_table_or_the_replay(binary):
    folder = tempfile.mkdtemp(prefix="zendrak-record-")
    try:
        for name, data in (("CHAMPS", TABLE), ("other.tbl", TABLE), ("game.zr", REPLAY)):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        os.mkdir(os.path.join(folder, "sub"))
        os.mkdir(os.path.join(folder, HOSTILE))
        with open(os.path.join(folder, HOSTILE, "CHAMPS"), "wb") as f:
            f.write(TABLE)
        os.symlink("CHAMPS", os.path.join(folder, "link-to-table"))
        os.symlink("game.zr", os.path.join(folder, "link-to-replay"))
        os.symlink("not-made-yet.tbl", os.path.join(folder, "link-to-nothing"))
        os.link(os.path.join(folder, "CHAMPS"), os.path.join(folder, "hard-link"))
        before = files(folder)
        table = "is the champions table" + OWN_FILE
        played = "is the replay played" + OWN_FILE
        # (the options, the file the message names, what it says)
        cases = [
            (["--record", "CHAMPS"], "CHAMPS", table),
            (["--record", "other.tbl", "--champs", "other.tbl"], "other.tbl", table),
            (["--champs", "other.tbl", "--record", f"{folder}/sub/../other.tbl"],
             f"{folder}/sub/../other.tbl", table),
            (["--record", "link-to-table"], "link-to-table", table),
            (["--record", "hard-link"], "hard-link", table),
            (["--record", "new.tbl", "--champs", "new.tbl"], "new.tbl", table),
            (["--record", "link-to-nothing", "--champs", "not-made-yet.tbl"], "link-to-nothing",
             table),
            (["--record", f"{HOSTILE}/CHAMPS", "--champs", f"{HOSTILE}/../{HOSTILE}/CHAMPS"],
             f"{SHOWN}/CHAMPS", table),
            (["--replay", "game.zr", "--record", "game.zr"], "game.zr", played),
            (["--replay", "game.zr", "--record", "link-to-replay"], "link-to-replay", played),
            (["--replay", "game.zr", "--record", "./sub/../game.zr"], "./sub/../game.zr", played),
            # The table a replay starts from, and the player's own even where a replay keeps
            # its table in memory.
            (["--replay", "game.zr", "--champs", "other.tbl", "--record", "other.tbl"],
             "other.tbl", table),
            (["--replay", "game.zr", "--record", "CHAMPS"], "CHAMPS", table),
        ]
        for args, named, says in cases:
            status, err = run(binary, folder, *args)
            wanted = f"zendrak: {named}: {says}\n"
            check(status == 2 and err == wanted, None,
                  f"{args}: status {status}, stderr {err!r}, wanted {wanted!r}")
            after = files(folder)
            check(after == before, None, f"{args}: the files changed:\n{before}\n{after}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def messages_name_the_whole_file(binary):
    folder = tempfile.mkdtemp(prefix="zendrak-record-")
    try:
        os.mkdir(os.path.join(folder, HOSTILE))
        with open(os.path.join(folder, HOSTILE, "bad.zr"), "wb") as f:
            f.write(b"zendrak replay 1\n32 97\n0:x\n")
        cases = [
            (["--replay", f"{HOSTILE}/bad.zr"], 2,
             f"zendrak: {SHOWN}/bad.zr line 3: '0:x' is not a key\n"),
            (["--verify", f"{HOSTILE}/bad.zr"], 2,
             f"zendrak: {SHOWN}/bad.zr line 3: '0:x' is not a key\n"),
            (["--record", f"{HOSTILE}/no-such-folder/game.zr"], 2,
             f"zendrak: {SHOWN}/no-such-folder/game.zr: No such file or directory\n"),
            (["--record", HOSTILE], 2, f"zendrak: {SHOWN}: Is a directory\n"),
        ]
        for args, status_wanted, wanted in cases:
            status, err = run(binary, folder, *args)
            check(status == status_wanted and err == wanted, None,
                  f"{args}: status {status}, stderr {err!r}, wanted {wanted!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def verified(binary, path):
    """--verify of a recording that may end anywhere: a replay the reader takes, its reads."""
    done = subprocess.run([binary, "--verify", path], capture_output=True, text=True, timeout=30)
    check(done.returncode == 0 and done.stdout.startswith("score "), None,
          f"--verify {path}: {done.returncode} {done.stdout!r} {done.stderr!r}")
    return int(done.stdout.split()[-1])


def a_second_recorder_is_refused_while_the_first_records(binary):
    with Game(binary, args=["--record", "game.zr"], stderr_file=True) as first:
        path = os.path.join(first.dir, "game.zr")
        first.wait_for("Any key", row=25, col=1, timeout=15)
        first.wait_until(lambda: os.path.getsize(path) > 0, "the first flush of the recording")
        with open(path, "rb") as f:
            recorded = f.read()
        status, err = run(binary, first.dir, "--record", "game.zr")
        wanted = "zendrak: game.zr: another game is recording to it" + OWN_FILE + "\n"
        check(status == 2 and err == wanted, first, f"status {status}, stderr {err!r}")
        with open(path, "rb") as f:
            check(f.read() == recorded, first, "the second game touched the first's recording")
        first.send("x")
        first.wait_for("Enter the speed of your computer", row=6, col=24)
        first.send("Escape")
        status, _ = first.wait_exit()
        harness.check_clean_end(first, status, 0)
        check(verified(binary, path) == 2, first, "the first recording is not whole")


def watched_and_recorded(binary, keys, record, says, prefix="", cwd=None):
    """Watches a replay that walks to the name line, presses F1 there keys times (which the line
    takes without a change to the screen, so the replay does not stop on them) and ends at the
    level pause; records it, cut short. Returns the recording's bytes, checked to verify."""
    folder = tempfile.mkdtemp(prefix="zendrak-replay-")
    try:
        replay = os.path.join(folder, "long.zr")
        with open(replay, "w") as f:
            f.write("zendrak replay 1\n32 97\n" + " 0:59" * keys + "\n65 13 27\n")
        # stderr stays the pane: a file would be under the file-size limit too.
        with Game(binary, args=["--replay", replay, "--record", record], prefix=prefix,
                  cwd=cwd) as game:
            status, _ = game.wait_exit(timeout=60)
            harness.check_clean_end(game, status, 0)
            game.wait_for("game over: back in the pane")
            # The lines the program said, each joined where the pane wrapped it (the sound
            # server's library may say that its shared memory could not grow).
            said = [row.rstrip() for row in game._tmux("capture-pane", "-p", "-J", "-t", "0")
                    .split("\n") if row.startswith("zendrak: ")]
            wanted = f"zendrak: {says} (the recording stops there)"
            check(said == [wanted], game, f"said {said!r}, wanted {wanted!r}")
            path = os.path.join(cwd or game.dir, record)
            with open(path, "rb") as f:
                text = f.read()
            check(text.startswith(b"zendrak replay 1\n") and b"end " not in text, game,
                  f"the recording: {text!r}")
            verified(binary, path)
            return text
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def a_recording_cut_by_a_file_size_limit_ends_on_a_whole_token(binary):
    # Limits that cut the file in its first comment and in or between the keys' tokens.
    for limit in (40, 70, 101, 102, 103, 104, 105, 333):
        name = f"{HOSTILE}-{limit}.zr"
        text = watched_and_recorded(binary, 60, name, f"{SHOWN}-{limit}.zr: File too large",
                                    prefix=f"prlimit --fsize={limit}:{limit}")
        check(len(text) <= limit, None, f"{len(text)} bytes past a limit of {limit}")


def a_recording_cut_by_a_full_disk_ends_on_a_whole_token(binary):
    top = tempfile.mkdtemp(prefix="zendrak-full-")
    folder = os.path.join(top, "full")
    os.makedirs(folder)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8k", "tmpfs", folder],
                            capture_output=True, text=True)
    if result.returncode != 0:
        SKIPPED.append(f"full disk: a tmpfs cannot be mounted ({result.stderr.strip()})")
        shutil.rmtree(top, ignore_errors=True)
        return
    try:
        # A page of the two left to the recording: it is cut where it needs a second.
        with open(os.path.join(folder, "filler"), "wb") as f:
            f.write(b"x" * 4096)
        text = watched_and_recorded(binary, 1000, "full/game.zr",
                                    "full/game.zr: No space left on device", cwd=top)
        check(4000 < len(text) <= 4096, None, f"{len(text)} bytes kept on a page of 4096")
    finally:
        subprocess.run(["umount", "-l", folder], capture_output=True)
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    try:
        harness.run_tests(a_recording_never_takes_the_table_or_the_replay,
                          messages_name_the_whole_file,
                          a_second_recorder_is_refused_while_the_first_records,
                          a_recording_cut_by_a_file_size_limit_ends_on_a_whole_token,
                          a_recording_cut_by_a_full_disk_ends_on_a_whole_token)
    finally:
        for line in SKIPPED:
            print(f"skipped {line}")
