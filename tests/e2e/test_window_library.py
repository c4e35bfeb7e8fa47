#!/usr/bin/env python3
"""SDL2 is the window's alone: a terminal game, in play, has not loaded it, and --window with no
usable SDL2 ends at once with status 1 and one line that names the library and the package to
install, before any sound."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

LIBRARY = "libSDL2-2.0.so.0"
PACKAGE = "apt-get install libsdl2-2.0-0"


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1] for line in f if len(line.split()) >= 6}


def a_terminal_game_does_not_load_sdl(binary):
    with Game(binary) as game:
        harness.to_name_prompt(game)
        files = mapped_files(game.game_pid())
        check(any("libc.so" in name for name in files), game, f"no libc in the maps: {files}")
        sdl = sorted(name for name in files if "SDL" in name)
        check(not sdl, game, f"the terminal game has SDL loaded: {sdl}")


def window_with(binary, library_file):
    """--window with LIBRARY found first in a folder holding library_file under its name."""
    folder = tempfile.mkdtemp(prefix="zendrak-sdl-")
    try:
        target = os.path.join(folder, LIBRARY)
        if library_file is None:
            open(target, "w").close()
        else:
            shutil.copyfile(library_file, target)
        env = dict(os.environ, LD_LIBRARY_PATH=folder, DISPLAY=":0")
        return subprocess.run([binary, "--window"], capture_output=True, text=True, env=env,
                              stdin=subprocess.DEVNULL, timeout=10)
    finally:
        shutil.rmtree(folder)


def check_refused(result, *words):
    lines = result.stderr.splitlines()
    check(result.returncode == 1, None, f"status {result.returncode}, wanted 1: {result.stderr!r}")
    check(len(lines) == 1, None, f"not one line: {result.stderr!r}")
    for word in (LIBRARY, PACKAGE) + words:
        check(word in lines[0], None, f"{word!r} not in {lines[0]!r}")
    check(result.stdout == "", None, f"the window wrote to stdout: {result.stdout!r}")


def a_window_without_sdl_says_what_to_install(binary):
    probe = subprocess.run([binary, "--window"], capture_output=True, text=True,
                           env={k: v for k, v in os.environ.items() if k != "DISPLAY"},
                           stdin=subprocess.DEVNULL, timeout=10)
    if "without SDL2" in probe.stderr:
        print("built without SDL2: nothing to load")
        return
    # A file that is no library, and a library that is not SDL's (zlib, which the game does not
    # use), under SDL's name.
    check_refused(window_with(binary, None))
    zlib = next((p for p in ("/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1",
                             "/lib/libz.so.1", "/usr/lib/libz.so.1") if os.path.exists(p)), None)
    if zlib is not None:
        check_refused(window_with(binary, zlib), "has no SDL_")


def no_display_is_said_in_one_line_naming_it(binary):
    """A DISPLAY that names no X server, and none at all: one line that says which, and no
    word from the other ways SDL tries (Wayland's complaint about XDG_RUNTIME_DIR)."""
    unused = next(n for n in range(97, 200) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    bare = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER")}
    for display, words in [(f":{unused}", [f"display :{unused}", "could not be opened"]),
                           (None, ["no display", "DISPLAY is not set"])]:
        env = dict(bare, DISPLAY=display) if display else bare
        # Under the sanitizers, the leaks of the libraries under SDL are not the game's.
        env.setdefault("LSAN_OPTIONS", "print_suppressions=0:suppressions=" + os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "window.lsan"))
        result = subprocess.run([binary, "--window"], capture_output=True, text=True, env=env,
                                stdin=subprocess.DEVNULL, timeout=20)
        if "without SDL2" in result.stderr:
            print("built without SDL2: no window to open")
            return
        lines = result.stderr.splitlines()
        check(result.returncode == 1, None, f"DISPLAY={display}: status {result.returncode}")
        check(len(lines) == 1, None, f"DISPLAY={display}: not one line: {result.stderr!r}")
        for word in words:
            check(word in lines[0], None, f"DISPLAY={display}: {word!r} not in {lines[0]!r}")


if __name__ == "__main__":
    harness.run_tests(a_terminal_game_does_not_load_sdl, a_window_without_sdl_says_what_to_install,
                      no_display_is_said_in_one_line_naming_it)
