"""End to end: the window in a chosen palette, without blink. The opening notice in the
deuteranopia palette's yellow on its blue, and the shield's warning light, which blinks in its
dark grey, shown in every screenshot of two seconds with --no-blink."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_harness as wh  # noqa: E402

# Colours 1, 8 and 14 of the deuteranopia palette (docs/palettes.md).
BLUE = (0x00, 0x00, 0xA2)
DARK_GREY = (0x08, 0x30, 0x75)
YELLOW = (0xFF, 0xFF, 0x58)
BLACK = (0x00, 0x00, 0x00)

binary = wh.binary_from_argv()


def check(cond, message):
    if not cond:
        raise wh.Failure(message)


def light_on(shot):
    """The shield's light, two blocks at (3, 41) and (3, 42), in dark grey."""
    pixels = [p for col in (41, 42) for p in wh.cell_pixels(shot, 3, col)]
    return pixels.count(DARK_GREY) > len(pixels) // 2


def test_palette_and_a_steady_light():
    with wh.WindowGame(binary, args=["--palette", "deuteranopia", "--no-blink"]) as game:
        def notice(shot):
            title = [p for col in range(19, 41) for p in wh.cell_pixels(shot, 3, col)]
            return YELLOW in title and all(p in (YELLOW, BLUE) for p in title)
        game.wait_for(notice, "the opening notice in the palette's yellow on its blue")
        game.key("space")
        game.wait_for(lambda s: YELLOW in [p for col in range(24, 40)
                                           for p in wh.cell_pixels(s, 6, col)],
                      "the speed screen")
        game.key("i")
        game.wait_for(lambda s: BLUE in wh.cell_pixels(s, 24, 30), "the name prompt")
        game.type("Ace")
        game.key("Return")
        game.wait_for(lambda s: all(p == BLACK for p in wh.cell_pixels(s, 23, 1)),
                      "the playfield")
        game.key("space")  # play
        game.key("s")      # a shield: its light from its 405th tick, for 95 ticks
        game.wait_for(light_on, "the shield's light", timeout=40)
        start, shots = time.monotonic(), 0
        while time.monotonic() - start < 2.0:
            check(light_on(game.shot()),
                  f"the light went dark {time.monotonic() - start:.2f} s in")
            shots += 1
        check(shots >= 10, f"only {shots} screenshots in 2 s")


if __name__ == "__main__":
    wh.run_tests([test_palette_and_a_steady_light])
