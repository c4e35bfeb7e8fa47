#!/usr/bin/env python3
"""pause-on-focus-loss in the window (docs/settings.md), on a private Xvfb under openbox, as a
desktop has it: with the setting, giving the focus to another program's window (an xterm, as a
window manager switches windows) stops the missiles: the window's pixels stand still; giving it
back starts them again. Without the setting the same focus loss changes nothing. While it stands
still, closing the window and SIGTERM still end the game at once. Each game is recorded, and each
recording verifies, with the keys that were typed and the same end line.

The two recordings are not byte for byte the same, and cannot be: a replay holds every read of
the keyboard, and the reads without a key between two keys (the runs `-N`) count the ticks
played between them, which here is real time between two xdotool presses. What the pause must
not change is compared instead: the keys in their order, the end line, and the reads, which are
the ticks of the time played only: time spent unfocused adds none."""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_harness as wh  # noqa: E402
import test_window as tw  # noqa: E402  (its screens and the binary from argv)

binary = tw.binary
if shutil.which("xterm") is None:
    print("xterm not installed (apt-get install xterm): window focus test skipped")
    sys.exit(wh.SKIP)
# Seconds the window is watched for a change while unfocused: at speed I a tick is a few
# hundredths of a second, and every tick moves each missile a row.
STILL = 3.0
SETTLED = 0.3  # the tick that saw the focus go may still be drawn: this long unchanged first
# The keys typed, as a replay writes them (docs/replays.md): space past the notice, speed I,
# the name, Enter, space at the level pause, Right into the refuge, Esc.
TYPED = ["32", "105", "70", "111", "99", "13", "32", "0:77", "27"]


def gun_in_refuge(gun):
    """Whether a shot has the gun's glyph in column 80, the refuge, where no missile falls: the
    game goes on for ever there, without a lost gun's pause to stop the missiles."""
    return lambda s: wh.cell_pixels(s, 23, 80) == gun


class Elsewhere:
    """Another program's window for the focus to go to: a small xterm in the screen's bottom
    left corner, clear of the game's window (which stands centred), so that the game's pixels
    read from the X server stay its own."""

    def __init__(self, game):
        self.game = game
        self.proc = subprocess.Popen(
            ["xterm", "-geometry", "20x2+0-0", "-T", "elsewhere", "-e", "cat"], env=game.env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        self.window = None
        while self.window is None:
            ids = game.xdotool("search", "--onlyvisible", "--name", "^elsewhere$",
                               check=False).split()
            if ids:
                self.window = ids[0]
            elif self.proc.poll() is not None or time.monotonic() > deadline:
                raise wh.Failure("the xterm's window did not come up")
            else:
                time.sleep(0.05)
        info = subprocess.run(["xwininfo", "-id", self.window], capture_output=True, text=True,
                              env=game.env).stdout
        top = int(info.split("Absolute upper-left Y:")[1].split()[0])
        frame = game.frame()
        if top <= frame[1] + frame[3]:
            raise wh.Failure(f"the xterm at y {top} stands over the game's frame {frame}")

    def close(self):
        self.proc.kill()
        self.proc.wait()


def focus(game, window):
    """Activates window as the window manager does when the player picks it, and waits until
    the X server says it has the keyboard's focus."""
    game.xdotool("windowactivate", "--sync", window)
    deadline = time.monotonic() + 10
    while game.xdotool("getwindowfocus").strip() != window:
        if time.monotonic() > deadline:
            raise wh.Failure(f"the focus did not go to window {window}")
        time.sleep(0.02)


def changes(game, timeout=5):
    """Waits until the window's pixels change from what they are now."""
    before = game.shot().data
    game.wait_for(lambda s: s.data != before, "the missiles moving", timeout=timeout)


def stands_still(game):
    """Whether the window's pixels settle within a deadline and then stay as they are for STILL
    seconds, polled against the clock."""
    last = game.shot().data
    settled = time.monotonic()
    deadline = settled + 5
    while time.monotonic() - settled < SETTLED:
        if time.monotonic() > deadline:
            return False  # it never settled: the game goes on
        now = game.shot().data
        if now != last:
            last, settled = now, time.monotonic()
    watched = time.monotonic()
    while time.monotonic() - watched < STILL:
        if game.shot().data != last:
            return False
    return True


def reads_and_end(path):
    """A replay's reads (its tokens, comments left out) and its end line."""
    with open(path) as f:
        tokens = [t for line in f.read().splitlines()[1:] for t in line.split("#", 1)[0].split()]
    if tokens[-3:-2] != ["end"]:
        raise wh.Failure(f"{path} has no end line: {tokens[-3:]}")
    return tokens[:-3], tokens[-3:]


@contextlib.contextmanager
def in_the_refuge(settings_text):
    """A recorded game under openbox beside an xterm, played into the refuge with the missiles
    falling; gives the game, the xterm and the moment Right was pressed."""
    folder = tempfile.mkdtemp(prefix="zendrak-window-focus-")
    settings = os.path.join(folder, "settings.toml")
    with open(settings, "w") as f:
        f.write(settings_text)
    try:
        with wh.WindowGame(binary, window_manager=True,
                           args=["--settings", settings, "--record", "game.zr"]) as game:
            other = Elsewhere(game)
            try:
                # The window manager gives a new window the focus: once the xterm has it, the
                # game takes it back for its start.
                focus(game, other.window)
                focus(game, game.window)
                game.wait_for(tw.at_opening_notice, "the opening notice")
                game.key("space")
                game.wait_for(tw.at_speed_screen, "the speed screen")
                game.key("i")
                game.wait_for(tw.at_name_prompt, "the name prompt")
                game.type("Foc")
                game.key("Return")
                game.wait_for(lambda s: s.pixel(10, 10) != tw.BLUE, "the playfield")
                gun = wh.cell_pixels(game.shot(), 23, 40)
                game.key("space")
                right = time.monotonic()
                game.key("Right")
                game.wait_for(gun_in_refuge(gun), "the gun in the refuge", timeout=15)
                changes(game)
                yield game, other, right
            finally:
                other.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def verified(game):
    """The game's recording, once --verify has found it good."""
    recording = os.path.join(game.dir, "game.zr")
    done = subprocess.run([binary, "--verify", recording], capture_output=True, text=True,
                          timeout=60)
    tw.check(done.returncode == 0, f"--verify: {done.returncode} {done.stderr}")
    return reads_and_end(recording)


def play(settings_text):
    """One game with a focus loss in play: whether the window stood still while unfocused, the
    recording's reads and end line, and the seconds from Right to Esc and of them unfocused."""
    with in_the_refuge(settings_text) as (game, other, right):
        away = time.monotonic()
        focus(game, other.window)
        still = stands_still(game)
        focus(game, game.window)
        back = time.monotonic()
        changes(game)  # going on, paused or not

        esc = time.monotonic()
        game.key("Escape")
        status = game.wait_exit()
        tw.check(status == 0, f"Esc ended the game with {status}: {game.errors()}")
        return still, verified(game), esc - right, back - away


def reads_after_right(played):
    """The reads without a key from Right to Esc, the ticks played there."""
    after = played[played.index("0:77") + 1:]
    return sum(int(t[1:]) for t in after if t.startswith("-"))


def keys_of(reads):
    return [t for t in reads if not t.startswith("-")]


def test_focus_loss_stops_the_game_only_with_the_setting():
    still, (paused, paused_end), played, unfocused = play("pause-on-focus-loss = true\n")
    tw.check(still, "the window changed while it had lost the focus")
    going, (unpaused, unpaused_end), played_on, _ = play("")
    tw.check(not going, "the window stood still without pause-on-focus-loss")

    for name, reads in (("paused", paused), ("unpaused", unpaused)):
        tw.check(keys_of(reads) == TYPED, f"the {name} game's keys are {keys_of(reads)}, "
                 f"not {TYPED}")
    tw.check(paused_end == unpaused_end,
             f"the end lines differ: {paused_end} paused, {unpaused_end} unpaused")
    # The ticks of the paused game are those of its time focused only: at the unpaused game's
    # rate they fill the time from Right to Esc less the time unfocused (a little over a third
    # of it), not the whole of it. The line between the two is half way.
    rate = reads_after_right(unpaused) / played_on
    focused = played - unfocused
    reads = reads_after_right(paused)
    tw.check(reads < rate * (focused + played) / 2,
             f"{reads} reads in {played:.1f} s from Right to Esc, {unfocused:.1f} s of them "
             f"unfocused, where the game unpaused made {rate:.1f} reads a second")



def test_a_paused_game_still_closes_and_ends_on_a_signal():
    """While the game stands still its window still closes, as a window manager closes it
    (status 0), and SIGTERM still ends it (128 + 15), each at once and with its recording
    whole, the end line added."""
    for end, wanted in (("close", 0), ("SIGTERM", 128 + signal.SIGTERM)):
        with in_the_refuge("pause-on-focus-loss = true\n") as (game, other, _):
            focus(game, other.window)
            tw.check(stands_still(game), f"{end}: the window changed while unfocused")
            if end == "close":
                tw.close_window(game)
            else:
                game.proc.send_signal(signal.SIGTERM)
            status = game.wait_exit(timeout=5)
            tw.check(status == wanted, f"{end}: ended with {status}, wanted {wanted}: "
                     f"{game.errors()}")
            reads, _ = verified(game)
            tw.check(keys_of(reads) == TYPED[:-1], f"{end}: the keys are {keys_of(reads)}")


if __name__ == "__main__":
    wh.run_tests([test_focus_loss_stops_the_game_only_with_the_setting,
                  test_a_paused_game_still_closes_and_ends_on_a_signal])
