"""The real zendrak binary in a tmux pane, for end-to-end tests.

Each Game runs on a tmux server of its own (a private socket), in a detached session of 80 x 25
by default, with its own temporary directory as the current directory (so CHAMPS lands there).
A small wrapper around the binary records `stty -g` before and after the game and its exit
status. Waiting is always polling the screen against a deadline, never a fixed sleep.

    import harness
    binary = harness.binary_from_argv()          # exits 77 (skipped) without tmux
    with harness.Game(binary) as game:
        game.wait_for("Any key", row=25, col=1)
        game.send("Escape")
        ...
        harness.check(cond, game, "what went wrong")  # fails with a screen dump

A test script exits 0 when it passes; run_tests() turns failures into a dump and exit 1.
"""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SKIP = 77


class Failure(Exception):
    pass


def binary_needing(tools, missing_says):
    """The binary named on the command line, as an absolute path; exits 2 when none is named and
    77 (skipped) when one of the tools is not on PATH, printing missing_says(names missing)."""
    if len(sys.argv) < 2:
        print(f"usage: {sys.argv[0]} <path of the zendrak binary>", file=sys.stderr)
        sys.exit(2)
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print(missing_says(", ".join(missing)))
        sys.exit(SKIP)
    return os.path.abspath(sys.argv[1])


def binary_from_argv():
    """The binary named on the command line; exits 77 (skipped) when tmux is missing."""
    return binary_needing(["tmux"], lambda names: f"{names} not installed: end-to-end test skipped")


class Game:
    """The binary running in a tmux pane.

    shell=True starts an interactive shell in the pane and runs the game from it as a job, so
    that Ctrl+Z and fg work as a player's shell does them.
    """

    def __init__(self, binary, width=80, height=25, shell=False, env=None, locale="C.UTF-8",
                 args=(), prefix="", stderr_file=False, cwd=None):
        """args: the game's options; prefix: a command the game runs under ("prlimit ...");
        stderr_file: the game's stderr goes to a file (stderr()) instead of the pane; cwd: the
        folder the game starts in, else its own temporary directory."""
        self.binary = binary
        self.dir = tempfile.mkdtemp(prefix="zendrak-e2e-")
        self.socket = f"zendrak-e2e-{os.getpid()}-{time.monotonic_ns()}"
        self.shell = shell
        env = dict(env or {})
        # The player's own settings file is never read: a test names its own.
        env.setdefault("XDG_CONFIG_HOME", os.path.join(self.dir, ".config"))
        if "HOME" not in env:
            # The sound goes to ALSA's null device: the game's real sound code runs, and a
            # desktop running the tests stays quiet.
            with open(os.path.join(self.dir, ".asoundrc"), "w") as f:
                f.write("pcm.!default { type null }\n")
            env["HOME"] = self.dir
        extra = " ".join(f"{k}={shlex.quote(v)}" for k, v in env.items())
        d = shlex.quote(self.dir)
        start_in = cwd or self.dir
        # The wrapper: settings before, the game, its status, settings after. Each file is
        # written whole under a temporary name, so a reader never sees half of one.
        self.command = (
            f"stty -g > {d}/before.tmp && mv {d}/before.tmp {d}/before; "
            f"env TERM=xterm-256color LANG={locale} LC_ALL={locale} {extra} "
            f"{prefix} {' '.join(shlex.quote(a) for a in [binary, *args])}"
            f"{f' 2> {d}/stderr' if stderr_file else ''}; "
            f"echo $? > {d}/status.tmp; stty -g > {d}/after.tmp; "
            f"mv {d}/after.tmp {d}/after; mv {d}/status.tmp {d}/status; "
            f"echo 'game over: back in the pane'")
        self._tmux_env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        if shell:
            self._tmux("new-session", "-d", "-x", str(width), "-y", str(height), "-c", start_in,
                       "env", "PS1=pane$ ", "bash", "--norc", "--noprofile", "-i")
            self.wait_for("pane$ ")
            # One job of its own: the wrapper and the game stop and go on together.
            self.send_text("sh -c " + shlex.quote(self.command))
            self.send("Enter")
        else:
            self._tmux("new-session", "-d", "-x", str(width), "-y", str(height), "-c", start_in,
                       "sh", "-c", "echo 'the pane before the game'; " + self.command +
                       "; exec sleep 3600")
        self._tmux("set-option", "-g", "remain-on-exit", "on")

    # tmux

    def _tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-u", "-L", self.socket, *args], capture_output=True,
                                text=True, env=self._tmux_env)
        if check and result.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def send(self, *keys):
        """Named keys as tmux knows them: "Escape", "F1", "Left", "C-z", "Enter", "c"."""
        self._tmux("send-keys", "-t", "0", *keys)

    def send_text(self, text):
        """Text typed as it stands (no key names)."""
        self._tmux("send-keys", "-t", "0", "-l", text)

    def send_bytes(self, data):
        """Raw bytes, as a terminal would send them (escape sequences, UTF-8, anything)."""
        self._tmux("send-keys", "-t", "0", "-H", *[f"{b:02x}" for b in data])

    def paste(self, data):
        """Bytes pasted into the pane at once, as a terminal's paste delivers them."""
        path = os.path.join(self.dir, "paste.tmp")
        with open(path, "wb") as f:
            f.write(data)
        self._tmux("load-buffer", "-b", "zendrak-paste", path)
        self._tmux("paste-buffer", "-d", "-r", "-b", "zendrak-paste", "-t", "0")
        os.remove(path)

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "0", "-x", str(width), "-y", str(height))

    def pane(self, fmt):
        """A tmux format of the pane: "#{alternate_on}", "#{cursor_flag}", "#{pane_pid}"."""
        return self._tmux("display-message", "-p", "-t", "0", fmt).strip()

    def screen(self, attributes=False):
        """The pane's rows as text (with SGR attributes when asked)."""
        args = ["capture-pane", "-p", "-N", "-t", "0"]
        if attributes:
            args.append("-e")
        return self._tmux(*args).split("\n")

    def dump(self):
        rows = self.screen()
        lines = [f"{i + 1:2}|{row}" for i, row in enumerate(rows) if i < 60]
        return "\n".join(lines)

    # Waiting

    def wait_for(self, text, row=None, col=None, timeout=10.0):
        """Polls until text shows at (row, col), anywhere on row, or anywhere on screen.
        Returns the time it took."""
        start = time.monotonic()
        while True:
            if self.shows(text, row, col):
                return time.monotonic() - start
            if time.monotonic() - start > timeout:
                where = f" at ({row}, {col})" if row else ""
                raise Failure(f"{text!r} not seen{where} within {timeout} s")
            time.sleep(0.02)

    def wait_gone(self, text, timeout=10.0):
        start = time.monotonic()
        while any(text in r for r in self.screen()):
            if time.monotonic() - start > timeout:
                raise Failure(f"{text!r} still shown after {timeout} s")
            time.sleep(0.02)

    def wait_until(self, predicate, what, timeout=10.0):
        start = time.monotonic()
        while not predicate():
            if time.monotonic() - start > timeout:
                raise Failure(f"{what} did not happen within {timeout} s")
            time.sleep(0.02)
        return time.monotonic() - start

    def shows(self, text, row=None, col=None):
        rows = self.screen()
        if row is None:
            return any(text in r for r in rows)
        if row - 1 >= len(rows):
            return False
        line = rows[row - 1]
        if col is None:
            return text in line
        return line[col - 1:col - 1 + len(text)] == text

    def _file(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def wait_exit(self, timeout=10.0):
        """The game's exit status, once it has ended; returns (status, seconds waited)."""
        took = self.wait_until(lambda: self._file("status") is not None, "the end of the game",
                               timeout)
        return int(self._file("status")), took

    def stderr(self):
        """What the game said on stderr (with stderr_file=True), once it has ended."""
        return self._file("stderr")

    def stty_before(self):
        return self._file("before")

    def stty_after(self):
        return self._file("after")

    def game_pid(self, timeout=10.0):
        """The pid of the zendrak process in the pane (a descendant of the pane's process)."""
        target = os.path.realpath(self.binary)
        found = []

        def look():
            stack = [int(self.pane("#{pane_pid}"))]
            while stack:
                pid = stack.pop()
                try:
                    if os.path.realpath(f"/proc/{pid}/exe") == target:
                        found.append(pid)
                        return True
                    with open(f"/proc/{pid}/task/{pid}/children") as f:
                        stack.extend(int(c) for c in f.read().split())
                except OSError:
                    continue
            return False

        self.wait_until(look, "the game process appearing", timeout)
        return found[0]

    def signal(self, sig):
        os.kill(self.game_pid(), sig)

    def terminal_restored(self):
        """Whether the pane is back on its main screen with the cursor shown."""
        return self.pane("#{alternate_on}") == "0" and self.pane("#{cursor_flag}") == "1"

    # Life

    def close(self):
        self._tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        if isinstance(value, Failure):
            # Keep the screen for the report before the pane goes away.
            try:
                screen = self.dump()
            except Failure:
                screen = "(the pane is gone)"
            value.args = (f"{value.args[0]}\nscreen:\n{screen}",)
        self.close()
        return False


def check(condition, game, message):
    if not condition:
        raise Failure(message)


def to_start_screen(game):
    """From a fresh start to the speed screen: past the notice (which waits for its sweep)."""
    game.wait_for("Any key", row=25, col=1, timeout=15)
    game.send("x")
    game.wait_for("Enter the speed of your computer", row=6, col=24)


def to_name_prompt(game, speed="c"):
    to_start_screen(game)
    game.send(speed)
    game.wait_for("Enter your name ? ", row=24, col=25)


# The level pause's prompt, on row 3 from column 20.
LEVEL_PAUSE = "Any key           <S>core           F1=Help"


def to_level_pause(game, speed="i", name="Ace"):
    """From a fresh start to the first level pause, at the speed and with the name given."""
    to_name_prompt(game, speed=speed)
    game.send_text(name)
    game.send("Enter")
    game.wait_for(LEVEL_PAUSE, row=3, col=20)


def to_play(game, speed="i", name="Ace", start="Space"):
    """On to the first tick of level 1: start is the key that leaves the pause."""
    to_level_pause(game, speed=speed, name=name)
    game.send(start)
    game.wait_gone(LEVEL_PAUSE)


def check_clean_end(game, status, expected_status):
    check(status == expected_status, game, f"exit status {status}, wanted {expected_status}")
    check(game.stty_after() == game.stty_before(), game,
          f"terminal settings changed:\nbefore {game.stty_before()}\nafter  {game.stty_after()}")
    game.wait_until(game.terminal_restored, "the main screen with the cursor shown", 5)


def run_tests(*tests):
    """Runs each test(binary); prints what failed with its screen, exits 0 or 1."""
    run_each(tests, binary_from_argv())


def run_each(tests, *args):
    """Runs each test(*args), a line for each; exits 0, or 1 when any failed."""
    failed = 0
    for test in tests:
        try:
            test(*args)
            print(f"ok   {test.__name__}")
        except Failure as e:
            failed += 1
            print(f"FAIL {test.__name__}: {e}")
        except Exception:
            failed += 1
            print(f"FAIL {test.__name__}:\n{traceback.format_exc()}")
    sys.exit(1 if failed else 0)


__all__ = ["Game", "Failure", "check", "binary_from_argv", "binary_needing", "run_tests", "run_each",
           "to_start_screen", "to_name_prompt", "check_clean_end", "signal", "SKIP"]
