#!/usr/bin/env python3
"""How the game is drawn, on a real terminal (tmux): a palette's exact colours read back with
capture-pane -e, NO_COLOR's grey, the rules page's red softened by --reduce-flashing, and
--no-blink's warning light, shown in every capture of two
seconds where without it the light goes dark within them."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402
from test_colours import cells  # noqa: E402

LIGHT = "\u2588\u2588"
NET = "\u00b7"
EXACT = {"COLORTERM": "", "ZENDRAK_COLOUR": "", "NO_COLOR": ""}


def colours_at(game, row, col):
    grid = cells(game.screen(attributes=True))
    glyph, fg, bg = grid[row - 1][col - 1]
    return glyph, fg, bg


def palettes_in_exact_colours(binary):
    # The level-1 net (blue), the gun (light grey) and the ground (green), as each palette has
    # them (docs/palettes.md); NO_COLOR gives the grey one unless an option names another.
    cases = [
        (["--palette", "deuteranopia"], {}, "#0000a2", "#f7f7f7", "#20aa00"),
        (["--palette=tritanopia"], {}, "#0000b2", "#aab29a", "#308a00"),
        ([], {"NO_COLOR": "1"}, "#4a4a4a", "#ffffff", "#7e7e7e"),
        (["--palette", "vga"], {"NO_COLOR": "1"}, "#0000aa", "#aaaaaa", "#00aa00"),
    ]
    for args, env, net, gun, ground in cases:
        with Game(binary, args=["--colour", "24bit", *args], env={**EXACT, **env}) as game:
            harness.to_level_pause(game)
            where = f"{args} {env}"
            seen = colours_at(game, 10, 10)
            check(seen[0] == NET and seen[1] == net and seen[2] == "#000000", game,
                  f"{where}: the net shows {seen}, wanted {net} on black")
            seen = colours_at(game, 23, 40)
            check(seen[0] == "^" and seen[1] == gun, game, f"{where}: the gun shows {seen}")
            seen = colours_at(game, 25, 1)
            check(seen[1] == ground, game, f"{where}: the ground shows {seen}")
            game.send("Escape")
            status, _ = game.wait_exit()
            harness.check_clean_end(game, status, 0)


def rules_page_dimmed_with_reduce_flashing(binary):
    # F1 at the level pause turns the whole screen red: softened, a darker red than the text
    # mode's #aa0000, with the white text as it was; the cells themselves are the same.
    for soft in (False, True):
        args = ["--colour", "24bit"] + (["--reduce-flashing"] if soft else [])
        with Game(binary, args=args, env=EXACT) as game:
            harness.to_level_pause(game)
            game.send("F1")
            game.wait_for("Help & Legend", row=3, col=34)
            glyph, fg, bg = colours_at(game, 3, 34)
            red = int(bg[1:3], 16)
            check(fg == "#ffffff" and bg[3:] == "0000", game, f"the rules page shows {fg} on {bg}")
            if soft:
                check(0x30 < red < 0xaa, game, f"the softened red is {bg}")
            else:
                check(red == 0xaa, game, f"the red is {bg}")
            game.send("Escape")
            game.wait_for("Legend", row=1, col=25)
            game.send("Escape")
            game.wait_for("Any key", row=3, col=20)
            game.send("Escape")
            status, _ = game.wait_exit()
            harness.check_clean_end(game, status, 0)


def light_steady_without_blink(binary):
    for blink in (False, True):
        with Game(binary, args=[] if blink else ["--no-blink"]) as game:
            harness.to_play(game)
            game.send("s")  # a shield over the gun: its light shows from its 405th tick
            game.wait_for(LIGHT, row=3, col=41, timeout=40)
            if blink:
                game.wait_for("  ", row=3, col=41, timeout=2)  # its dark phase
            else:
                # The shield stands 95 ticks more, over 3 s: a capture of 2 s sees the light in
                # every picture.
                start, pictures = time.monotonic(), 0
                while time.monotonic() - start < 2.0:
                    check(game.shows(LIGHT, row=3, col=41), game,
                          f"the light went dark {time.monotonic() - start:.2f} s in")
                    pictures += 1
                check(pictures >= 20, game, f"only {pictures} pictures in 2 s")
            game.send("Escape")
            status, _ = game.wait_exit()
            harness.check_clean_end(game, status, 0)


if __name__ == "__main__":
    harness.run_tests(palettes_in_exact_colours, rules_page_dimmed_with_reduce_flashing,
                      light_steady_without_blink)
