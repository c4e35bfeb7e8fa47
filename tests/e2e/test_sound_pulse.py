#!/usr/bin/env python3
"""What the game plays through a real sound server, and that a stalled server holds nothing up.

The test starts a PulseAudio server of its own (a private XDG_RUNTIME_DIR and HOME, a null sink
at 48 kHz, the native protocol on a unix socket), points ALSA's default device at it through the
pulse plugin with a private .asoundrc, and records the null sink's monitor with parec while the
game runs in tmux. Then:
- the opening sweep is one sound, with no silence of over 1 ms in it, and lasts 1.434 s within
  1 ms; the 55 Hz buzz of a wrong key on the speed screen lasts 5 ticks (274.7 ms);
- with the server stopped (SIGSTOP) during play, the screen keeps changing, and Esc ends the
  program within 500 ms with the terminal settings as they were;
- with the server stopped in the middle of the sweep, the notice still comes when the sweep
  ends, and Esc on the speed screen ends the program within 500 ms.
The server is stopped by its pid at the end.

Usage: test_sound_pulse.py <path of the zendrak binary>. Exit 77 (skipped, with a line saying
why) when pulseaudio, parec, ALSA's pulse plugin or tmux is missing, or the binary was built
without ALSA.
"""

import array
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check, check_clean_end  # noqa: E402
import test_sound_alsa as alsa  # noqa: E402

RATE = 48000
TICK = 1 / 18.2
SINK = "zendrak"
PAUSE_PROMPT = "Any key           <S>core           F1=Help"


def missing():
    """Why this machine cannot run the test, or None."""
    for tool in ("pulseaudio", "parec", "pactl"):
        if shutil.which(tool) is None:
            return f"{tool} not installed (apt-get install pulseaudio pulseaudio-utils)"
    if not glob.glob("/usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so") and \
            not glob.glob("/usr/lib/alsa-lib/libasound_module_pcm_pulse.so"):
        return "ALSA's pulse plugin not installed (apt-get install libasound2-plugins)"
    return None


class PulseServer:
    """A PulseAudio server of its own, reached only by the programs given env()."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="zendrak-pulse-")
        self.runtime = os.path.join(self.root, "run")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(self.home)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n")
        config = os.path.join(self.root, "server.pa")
        with open(config, "w") as f:
            f.write(f"load-module module-null-sink sink_name={SINK} rate=48000\n"
                    "load-module module-native-protocol-unix\n"
                    f"set-default-sink {SINK}\n")
        self.log = open(os.path.join(self.root, "server.log"), "w")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "-F", config, "--exit-idle-time=-1", "--daemonize=no",
             "--disallow-exit"], env=dict(os.environ, **self.env()), stdout=self.log,
            stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while subprocess.run(["pactl", "info"], env=dict(os.environ, **self.env()),
                             capture_output=True).returncode != 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise harness.Failure(f"the sound server did not start: {self.log_text()}")
            time.sleep(0.05)

    def env(self):
        return {"XDG_RUNTIME_DIR": self.runtime, "HOME": self.home}

    def log_text(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()[-2000:]

    def stop(self):
        os.kill(self.process.pid, signal.SIGSTOP)

    def resume(self):
        os.kill(self.process.pid, signal.SIGCONT)

    def close(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGCONT)
            os.kill(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class Recorder:
    """The null sink's monitor as 48 kHz mono frames, with the time each block arrived, so a
    frame can be put on the monotonic clock (a few ms late: the recorder's own latency)."""

    def __init__(self, server):
        self.process = subprocess.Popen(
            ["parec", "-d", f"{SINK}.monitor", "--rate=48000", "--channels=1",
             "--format=s16le", "--raw", "--latency-msec=2"],
            env=dict(os.environ, **server.env()), stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self.lock = threading.Lock()
        self.data = bytearray()
        self.arrivals = []  # (frames recorded so far, monotonic time they were all there)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        # An idle null sink works in blocks of up to 2 s: nothing is recorded until its first
        # block is done and it follows the recorder's latency. Start the game after that.
        deadline = time.monotonic() + 10
        while len(self.frames()) < RATE // 10:
            if time.monotonic() > deadline:
                self.close()
                raise harness.Failure("the sink's monitor gave nothing to record")
            time.sleep(0.02)

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            block = os.read(fd, 4096)
            if not block:
                return
            now = time.monotonic()
            with self.lock:
                self.data += block
                self.arrivals.append((len(self.data) // 2, now))

    def frames(self):
        with self.lock:
            samples = array.array("h")
            samples.frombytes(bytes(self.data[:len(self.data) // 2 * 2]))
        return samples

    def time_of(self, frame):
        """When frame reached the recorder: the arrival of its block."""
        with self.lock:
            for count, at in self.arrivals:
                if count > frame:
                    return at - (count - 1 - frame) / RATE
        return None

    def wait_for_sounds(self, count, after=0, gap=0.001, deadline=15.0):
        """Waits until frames from after on hold count sounds (split at silences of gap), the
        last followed by 50 ms of silence; returns them as (first, one past the last)."""
        end = time.monotonic() + deadline
        found = []
        while time.monotonic() < end:
            samples = self.frames()
            found = [(a + after, b + after) for a, b in alsa.sounds(samples[after:], gap)]
            if len(found) >= count and len(samples) - found[-1][1] > 0.05 * RATE:
                return found
            time.sleep(0.05)
        raise harness.Failure(f"the recording never held {count} sounds after frame {after}: "
                              f"{found[:8]}")

    def close(self):
        self.process.terminate()
        self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def longest_silence(samples, begin, end):
    longest = run = 0
    for i in range(begin, end):
        run = run + 1 if samples[i] == 0 else 0
        longest = max(longest, run)
    return longest


def sweep_and_buzz_through_the_server(binary):
    with PulseServer() as server, Recorder(server) as rec:
        with Game(binary, env=server.env()) as game:
            game.wait_for("Any key", row=25, col=1, timeout=15)
            # Split at silences of 1 ms: the sweep must come out as one sound.
            sweep = rec.wait_for_sounds(1)
            check(len(sweep) == 1, game, f"the sweep came in pieces (frames): {sweep[:10]}")
            begin, end = sweep[0]
            samples = rec.frames()
            length = (end - begin) / RATE
            check(abs(length - 522 * 0.05 * TICK) <= 0.001, game,
                  f"the sweep lasted {length:.4f} s, not {522 * 0.05 * TICK:.4f} s")
            alsa.check_sweep(samples, begin, end)
            game.send("x")
            game.wait_for("Enter the speed of your computer", row=6, col=24)
            game.send("J")  # not a speed letter: the 55 Hz buzz
            buzz = rec.wait_for_sounds(1, after=end + 1)
            check(len(buzz) == 1, game, f"the buzz came in pieces: {buzz}")
            samples = rec.frames()
            b0, b1 = buzz[0]
            seconds = (b1 - b0) / RATE
            hz = alsa.pitch(samples, b0, b1)
            check(abs(seconds - 5 * TICK) <= 0.002, game,
                  f"the buzz lasted {seconds:.4f} s, not {5 * TICK:.4f} s")
            check(abs(hz - 55) < 1.5, game, f"the buzz at {hz:.1f} Hz")
            game.send("Escape")
            status, _ = game.wait_exit()
            check_clean_end(game, status, 0)
    print(f"     sweep {length:.4f} s with no silence over "
          f"{longest_silence(samples, begin, end)} frames, buzz {seconds:.4f} s at {hz:.1f} Hz")


def esc_ends_the_program_at_once(game):
    """Esc ends the program cleanly within half a second, whatever the server does; returns how
    long it took."""
    sent = time.monotonic()
    game.send("Escape")
    status, _ = game.wait_exit(timeout=5)
    took = time.monotonic() - sent
    check_clean_end(game, status, 0)
    check(took <= 0.5, game, f"Esc ended the program {took:.3f} s after it was sent")
    return took


def a_stalled_server_holds_neither_play_nor_the_end(binary):
    with PulseServer() as server:
        with Game(binary, env=server.env()) as game:
            harness.to_name_prompt(game, "c")
            game.send_text("Stall")
            game.send("Enter")
            game.wait_for(PAUSE_PROMPT, row=3, col=20)
            game.send("Space")
            game.wait_gone(PAUSE_PROMPT)
            game.send("Space")  # a shot, for a sound in the stream when the server stops
            server.stop()
            stopped = time.monotonic()
            changes = 0
            while time.monotonic() - stopped < 1.5:
                if "<C>" in game.screen()[2]:
                    game.send("c")  # a lost gun waits for C: go on
                before = game.screen()
                game.wait_until(lambda: game.screen() != before,
                                "a change on the screen with the server stopped", 1)
                changes += 1
                time.sleep(0.1)
            play = time.monotonic() - stopped
            took = esc_ends_the_program_at_once(game)
    print(f"     with the server stopped: the screen changed {changes} times in {play:.2f} s, "
          f"Esc ended the program in {took * 1000:.0f} ms (with the poll of the exit file)")


def a_server_stopped_during_the_sweep_holds_nothing(binary):
    """The audio thread is in the middle of a stream when the server stops: the sweep keeps its
    time silently, and at the end the thread, held by the server, is left behind."""
    with PulseServer() as server, Recorder(server) as rec:
        with Game(binary, env=server.env()) as game:
            game.wait_until(lambda: alsa.sounds(rec.frames()), "the first sound of the sweep")
            server.stop()
            notice = game.wait_for("Any key", row=25, col=1, timeout=15)
            check(notice < 2.0, game, f"the notice came {notice:.2f} s after the server stopped")
            game.send("x")
            game.wait_for("Enter the speed of your computer", row=6, col=24)
            took = esc_ends_the_program_at_once(game)
    print(f"     server stopped in the sweep: notice {notice:.2f} s later, Esc ended the program "
          f"in {took * 1000:.0f} ms")


def binary_to_hear():
    """The binary named on the command line, or None after saying why the test is skipped."""
    binary = harness.binary_from_argv()
    why = missing()
    if why:
        print(f"skipped: {why}")
        return None
    if not alsa.built_with_alsa(binary):
        print("skipped: this zendrak was built without ALSA (no libasound2-dev), it is silent")
        return None
    return binary


def main():
    binary = binary_to_hear()
    if binary is None:
        return harness.SKIP
    harness.run_tests(sweep_and_buzz_through_the_server,
                      a_stalled_server_holds_neither_play_nor_the_end,
                      a_server_stopped_during_the_sweep_holds_nothing)
    return 0


if __name__ == "__main__":
    sys.exit(main())
