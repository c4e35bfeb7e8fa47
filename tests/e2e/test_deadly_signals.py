#!/usr/bin/env python3
"""Every signal whose default action ends a process (signal(7): Term and Core), sent to the game
at the speed question, in the name's line editor and in play: the game ends with status 128 + N,
the terminal cooked as it was found, on its main screen with the cursor shown.

SIGKILL cannot be caught and SIGXFSZ is ignored on purpose (a write past a file-size limit
reports "Disk full" instead). The classic signals are sent at all three screens; the real-time
ones each at one of them in turn. The cases run side by side, each in a tmux server of its own.
"""

import concurrent.futures
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

# signal(7), the signals whose default action is Term or Core, as Linux numbers them.
CLASSIC = ["SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE",
           "SIGUSR1", "SIGSEGV", "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT",
           "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR", "SIGSYS"]


def at_speed_question(game):
    harness.to_start_screen(game)


def in_name_editor(game):
    harness.to_name_prompt(game)
    game.send_text("Ann")
    game.wait_for("Enter your name ? Ann", row=24, col=25)


def in_play(game):
    harness.to_play(game)


SCREENS = [at_speed_question, in_name_editor, in_play]


def cases():
    numbered = [(name, int(getattr(signal, name))) for name in CLASSIC if hasattr(signal, name)]
    for name, number in numbered:
        for screen in SCREENS:
            yield name, number, screen
    for i, number in enumerate(range(signal.SIGRTMIN, signal.SIGRTMAX + 1)):
        yield f"SIGRTMIN+{number - signal.SIGRTMIN}", number, SCREENS[i % len(SCREENS)]


def one_case(binary, name, number, screen):
    with Game(binary) as game:
        screen(game)
        game.signal(number)
        status, _ = game.wait_exit(timeout=10)
        harness.check_clean_end(game, status, 128 + number)


def every_deadly_signal_gives_the_terminal_back(binary):
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        runs = {pool.submit(one_case, binary, *case): case for case in cases()}
        for done in concurrent.futures.as_completed(runs):
            name, _, screen = runs[done]
            try:
                done.result()
            except Exception as e:  # noqa: BLE001 (every case is reported)
                # The first lines say what went wrong; 70 screens would bury them.
                said = "\n    ".join(str(e).splitlines()[:3])
                failures.append(f"{name} {screen.__name__}: {said}")
    check(not failures, None, f"{len(failures)} of {len(runs)} cases failed:\n" +
          "\n".join(sorted(failures)))


if __name__ == "__main__":
    harness.run_tests(every_deadly_signal_gives_the_terminal_back)
