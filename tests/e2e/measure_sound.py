#!/usr/bin/env python3
"""Prints what sound costs the running game: the processor time of the zendrak process over
10 seconds at a prompt (the speed screen, nothing sounding) and over 10 seconds of sound (wrong
keys on the speed screen, each a 55 Hz buzz of 5 ticks, given back to back), with ALSA's file
device behind the default device, as in test_sound_alsa.py. Also the opening sweep as the
player meets it: the seconds from start to the notice, and the sweep's length in the file.

Usage: measure_sound.py <path of the zendrak binary> [seconds]
"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_sound_alsa as sound  # noqa: E402


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    binary = harness.binary_from_argv()
    span = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    scratch = tempfile.mkdtemp(prefix="zendrak-measure-")
    wav = os.path.join(scratch, "played.wav")
    home = sound.file_device_home(wav)
    try:
        with harness.Game(binary, env={"HOME": home}) as game:
            print(f"opening notice {game.wait_for('Any key', timeout=15):.3f} s after start")
            sound.wait_for_sound(wav, 1)
            first = sound.sounds(sound.read_wav(wav))[0]
            print(f"opening sweep in the file: {(first[1] - first[0]) / sound.RATE:.4f} s")
            pid = game.game_pid()
            game.send("x")
            game.wait_for("Enter the speed of your computer")
            time.sleep(0.5)  # let the stream stop after the last sound
            before = cpu_seconds(pid)
            time.sleep(span)
            print(f"processor time over {span:.0f} s at the speed screen: "
                  f"{(cpu_seconds(pid) - before) * 1000:.0f} ms")
            buzzes = int(span / (5 / 18.2)) + 4
            frames_before = len(sound.read_wav(wav))
            game.send(*["J"] * buzzes)
            before = cpu_seconds(pid)
            time.sleep(span)
            spent = cpu_seconds(pid) - before
            heard = (len(sound.read_wav(wav)) - frames_before) / sound.RATE
            print(f"processor time over {span:.0f} s of sound ({buzzes} buzzes queued, "
                  f"{heard:.1f} s of frames written meanwhile): {spent * 1000:.0f} ms")
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
