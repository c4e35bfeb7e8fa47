#!/usr/bin/env python3
"""What the game plays, heard through ALSA itself.

The game runs in tmux with HOME set to a folder whose .asoundrc points ALSA's default device at
its file plugin (a WAV file, with the null device behind it). Then the WAV is measured: the
opening sweep, its length and pitches, and the 55 Hz buzz for a wrong key on the speed screen.
A second run points the default device at a card that does not exist: the game must go on in
silence, with the same timing, and no word of ALSA on the screen.

Usage: test_sound_alsa.py <path of the zendrak binary>. Exit 77 (skipped) when the binary was
built without ALSA or tmux is missing. Runs on the shared tmux harness (harness.py).
"""

import array
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

RATE = 48000
TICK = 1 / 18.2
SKIP = harness.SKIP


def built_with_alsa(binary):
    """Whether the binary links libasound (a build without ALSA headers is silent by design)."""
    try:
        out = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True,
                             check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        out = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
    return "libasound" in out


def read_wav(path, deadline=10.0):
    """The frames of a mono 16-bit WAV, read to the end of the file whatever its header says."""
    end = time.monotonic() + deadline
    while not os.path.exists(path) and time.monotonic() < end:
        time.sleep(0.02)
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
    at = 12
    fmt = None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if kind == b"fmt ":
            fmt = data[at + 8:at + 8 + size]
        if kind == b"data":
            frames = data[at + 8:]
            break
        at += 8 + size
    else:
        raise AssertionError("no data in the WAV file")
    channels = int.from_bytes(fmt[2:4], "little")
    rate = int.from_bytes(fmt[4:8], "little")
    bits = int.from_bytes(fmt[14:16], "little")
    assert (channels, rate, bits) == (1, RATE, 16), f"WAV is {channels} ch {rate} Hz {bits} bit"
    samples = array.array("h")
    samples.frombytes(frames[:len(frames) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def sounds(samples, gap=0.005):
    """The stretches of sound, as (first frame, one past the last), split by silences of gap."""
    out = []
    start = last = None
    for i, s in enumerate(samples):
        if s:
            if start is None or i - last > gap * RATE:
                if start is not None:
                    out.append((start, last + 1))
                start = i
            last = i
    if start is not None:
        out.append((start, last + 1))
    return out


def wait_for_sound(wav, count, deadline=10.0):
    """Polls the WAV until it holds count stretches of sound, the last one followed by silence."""
    end = time.monotonic() + deadline
    stretches = None
    while time.monotonic() < end:
        try:
            samples = read_wav(wav, deadline=0)
        except (OSError, AssertionError):
            samples = None  # not there yet, or its header not yet written
        if samples is not None:
            stretches = sounds(samples)
            if len(stretches) >= count and len(samples) - stretches[-1][1] > 0.05 * RATE:
                return
        time.sleep(0.05)
    raise AssertionError(f"the file never held {count} sounds: {stretches}")


def pitch(samples, begin, end):
    changes, last = 0, 0
    for i in range(begin, end):
        sign = (samples[i] > 0) - (samples[i] < 0)
        if sign and last and sign != last:
            changes += 1
        if sign:
            last = sign
    return changes / 2 * RATE / (end - begin)


def check_sweep(samples, begin, end):
    """The opening sweep: 261 pairs of tones f and f + 60 Hz, f from 140 to 400, each tone 0.05
    tick. A tone is shorter than one period of its wave, so the pitch is taken over windows of
    20 pairs, where the wave runs on at the mean of their frequencies. Returns the length in
    seconds."""
    length = (end - begin) / RATE
    expected = 522 * 0.05 * TICK
    assert abs(length - expected) < 0.003, f"sweep lasted {length:.4f} s, not {expected:.4f} s"
    wrong = []
    for first in range(0, 261, 20):
        last = min(first + 20, 261)
        a = begin + round(2 * first * 0.05 * TICK * RATE)
        b = begin + round(2 * last * 0.05 * TICK * RATE)
        mean = 140 + (first + last - 1) / 2 + 30
        heard = pitch(samples, a, b)
        if abs(heard - mean) > 3 + RATE / (b - a):
            wrong.append((first + 140, round(heard, 1), mean))
    assert not wrong, f"sweep windows off pitch (first f, heard, expected): {wrong}"
    return length


def file_device_home(wav):
    """A HOME whose .asoundrc sends the default device to a WAV file."""
    home = tempfile.mkdtemp(prefix="zendrak-sound-")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write(f'pcm.!default {{\n  type file\n  slave.pcm "null"\n  file "{wav}"\n'
                f'  format "wav"\n}}\n')
    return home


def sweep_and_buzz_through_the_file_device(binary):
    scratch = tempfile.mkdtemp(prefix="zendrak-wav-")
    wav = os.path.join(scratch, "played.wav")
    home = file_device_home(wav)
    try:
        with Game(binary, env={"HOME": home}) as game:
            # The sweep plays in the foreground before the notice: on a device that takes a
            # second of frames in a few milliseconds the game must still keep real time.
            before_notice = game.wait_for("Any key", row=25, col=1, timeout=15)
            check(before_notice >= 1.40, game,
                  f"notice after {before_notice:.3f} s: the sweep ran fast")
            # Let the sweep end in the file too, so that the buzz stands apart from it.
            wait_for_sound(wav, 1)
            game.send("x")
            game.wait_for("Enter the speed of your computer", row=6, col=24)
            game.send("J")  # not a speed letter: the 55 Hz buzz
            # Esc silences at once, so wait until the file holds the whole buzz and silence.
            wait_for_sound(wav, 2)
            game.send("Escape")
            status, _ = game.wait_exit()
            check(status == 0, game, f"exit status {status}")
        samples = read_wav(wav)
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)
    stretches = sounds(samples)
    assert len(stretches) == 2, f"expected the sweep and the buzz, heard {stretches}"
    sweep_begin, sweep_end = stretches[0]
    assert sweep_begin < 0.1 * RATE, f"the sweep began {sweep_begin / RATE:.3f} s into the stream"
    length = check_sweep(samples, sweep_begin, sweep_end)
    buzz_begin, buzz_end = stretches[1]
    buzz = (buzz_end - buzz_begin) / RATE
    assert abs(buzz - 5 * TICK) < 0.002, f"buzz lasted {buzz:.4f} s, not {5 * TICK:.4f} s"
    hz = pitch(samples, buzz_begin, buzz_end)
    assert abs(hz - 55) < 1.5, f"buzz at {hz:.1f} Hz"
    print(f"     sweep {length:.4f} s from frame {sweep_begin}, buzz {buzz:.4f} s at {hz:.1f} Hz, "
          f"notice {before_notice:.3f} s after start")


def no_card_is_silent_quiet_and_on_time(binary):
    home = tempfile.mkdtemp(prefix="zendrak-nosound-")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type hw\n  card 97\n}\n')
    try:
        with Game(binary, env={"HOME": home}) as game:
            before_notice = game.wait_for("Any key", row=25, col=1, timeout=15)
            check(before_notice >= 1.40, game, f"notice after {before_notice:.3f} s without a card")
            shown = "\n".join(game.screen())
            check("ALSA" not in shown and "alsa" not in shown, game, "ALSA spoke on the screen")
            game.send("x")
            game.wait_for("Enter the speed of your computer", row=6, col=24)
            game.send("Escape")
            status, _ = game.wait_exit()
            check(status == 0, game, f"exit status {status}")
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print(f"     without a card: notice {before_notice:.3f} s after start, nothing from ALSA")


def main():
    binary = harness.binary_from_argv()
    if not built_with_alsa(binary):
        print("skipped: this zendrak was built without ALSA (no libasound2-dev), it is silent")
        return SKIP
    harness.run_tests(sweep_and_buzz_through_the_file_device, no_card_is_silent_quiet_and_on_time)
    return 0


if __name__ == "__main__":
    sys.exit(main())
