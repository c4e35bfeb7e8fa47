#!/usr/bin/env python3
"""--mute, Alt+M and the volume through a real PulseAudio server (docs/settings.md): the game
started with --mute sends no samples (its opening sweep, a wrong speed letter's buzz), Alt+M
unmutes it while it plays and the next buzz is heard whole, Alt+M again mutes it; and volume = 50
plays the square wave at half the peak of the default.

The server and the recording of its sink's monitor are those of test_sound_pulse.py.

Usage: test_sound_mute.py <path of the zendrak binary>. Exit 77 (skipped) where
test_sound_pulse.py is.
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check, check_clean_end  # noqa: E402
import test_sound_alsa as alsa  # noqa: E402
from test_sound_pulse import RATE, TICK, PulseServer, Recorder, binary_to_hear  # noqa: E402

SPEED_SCREEN = "Enter the speed of your computer"
# The square wave's peak at full volume: 40 % of full scale.
FULL_PEAK = 0.4 * 32767


def recorded_until(rec, moment, deadline=10.0):
    """Waits until the recording holds the frames heard up to the monotonic moment; returns
    them."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        samples = rec.frames()
        last = rec.time_of(len(samples) - 1) if samples else None
        if last is not None and last >= moment:
            return samples
        time.sleep(0.02)
    raise harness.Failure(f"the recording never reached {moment:.3f}")


def buzz(game):
    """A wrong letter on the speed screen: 5 ticks at 55 Hz. Answers when it was sent."""
    sent = time.monotonic()
    game.send("J")
    return sent


def muted_then_alt_m_unmutes_and_mutes_again(binary):
    with PulseServer() as server, Recorder(server) as rec:
        start = len(rec.frames())
        with Game(binary, env=server.env(), args=["--mute"]) as game:
            game.wait_for("Any key", row=25, col=1, timeout=15)
            game.send("x")
            game.wait_for(SPEED_SCREEN, row=6, col=24)
            sent = buzz(game)
            # The sweep and the buzz have been played, in silence: wait until the recording
            # holds the buzz's time with room for the sound's lead.
            samples = recorded_until(rec, sent + 5 * TICK + 0.5)
            heard = alsa.sounds(samples[start:])
            check(heard == [], game, f"muted, the recording holds sounds: {heard[:5]}")
            muted_end = len(samples)

            game.send("M-m")  # Alt+M: tmux sends ESC m
            buzz(game)
            found = rec.wait_for_sounds(1, after=muted_end)
            check(len(found) == 1, game, f"the unmuted buzz came in pieces: {found}")
            samples = rec.frames()
            b0, b1 = found[0]
            seconds = (b1 - b0) / RATE
            check(abs(seconds - 5 * TICK) <= 0.002, game,
                  f"the unmuted buzz lasted {seconds:.4f} s, not {5 * TICK:.4f} s")
            check(abs(alsa.pitch(samples, b0, b1) - 55) < 1.5, game, "the buzz is not 55 Hz")
            peak = max(abs(s) for s in samples[b0:b1])
            check(abs(peak - FULL_PEAK) <= 0.02 * FULL_PEAK, game, f"peak {peak} at full volume")
            # The game went on at the speed screen: Alt+M never reached it.
            check(game.shows(SPEED_SCREEN, row=6, col=24), game, "Alt+M left the speed screen")

            game.send("M-m")
            sent = buzz(game)
            samples = recorded_until(rec, sent + 5 * TICK + 0.5)
            again = alsa.sounds(samples[b1 + 1:])
            check(again == [], game, f"muted again, the recording holds {again[:5]}")
            game.send("Escape")
            status, _ = game.wait_exit()
            check_clean_end(game, status, 0)
    print(f"     unmuted buzz {seconds:.4f} s, peak {peak}")


def volume_50_plays_at_half_the_peak(binary):
    with PulseServer() as server, Recorder(server) as rec:
        with tempfile.TemporaryDirectory(prefix="zendrak-volume-") as folder:
            settings = os.path.join(folder, "settings.toml")
            with open(settings, "w") as f:
                f.write("volume = 50\n")
            start = len(rec.frames())
            with Game(binary, env=server.env(), args=["--settings", settings]) as game:
                game.wait_for("Any key", row=25, col=1, timeout=15)
                sweep = rec.wait_for_sounds(1, after=start)
                samples = rec.frames()
                s0, s1 = sweep[0]
                peak = max(abs(s) for s in samples[s0:s1])
                check(abs(peak - FULL_PEAK / 2) <= 0.02 * FULL_PEAK, game,
                      f"the sweep's peak is {peak}, not half of {FULL_PEAK:.0f}")
                game.send("x")
                game.wait_for(SPEED_SCREEN, row=6, col=24)
                game.send("Escape")
                status, _ = game.wait_exit()
                check_clean_end(game, status, 0)
    print(f"     volume 50: peak {peak}")


def main():
    if binary_to_hear() is None:
        return harness.SKIP
    harness.run_tests(muted_then_alt_m_unmutes_and_mutes_again, volume_50_plays_at_half_the_peak)
    return 0


if __name__ == "__main__":
    sys.exit(main())
