#!/usr/bin/env python3
"""The colours the player sees, read back from tmux with capture-pane -e: the opening notice, the
level-1 header and net, the refinery, the Champs Row and the rules page, with the terminal's own
sixteen colours, with exact colours (COLORTERM=truecolor, and --colour 24bit) and with the
standard 256 colours (TERM=*-256color, and --colour 256)."""

import math
import os
import re
import shlex
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Game, check  # noqa: E402

PROMPT = "Any key           <S>core           F1=Help"

# SGR 30-37 / 40-47 and their bright forms 90-97 / 100-107, by ECMA-48's names, in its order.
ECMA48 = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"]
ECMA48 += ["bright " + name for name in ECMA48]

# The game's colours by name: the terminal colour that stands for each, and its exact colour.
GAME = {
    "black": ("black", "#000000"),
    "blue": ("blue", "#0000aa"),
    "green": ("green", "#00aa00"),
    "cyan": ("cyan", "#00aaaa"),
    "red": ("red", "#aa0000"),
    "magenta": ("magenta", "#aa00aa"),
    "brown": ("yellow", "#aa5500"),
    "light grey": ("white", "#aaaaaa"),
    "dark grey": ("bright black", "#555555"),
    "light blue": ("bright blue", "#5555ff"),
    "light green": ("bright green", "#55ff55"),
    "light cyan": ("bright cyan", "#55ffff"),
    "light red": ("bright red", "#ff5555"),
    "light magenta": ("bright magenta", "#ff55ff"),
    "yellow": ("bright yellow", "#ffff55"),
    "white": ("bright white", "#ffffff"),
}

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def xterm_colour(n):
    """xterm's colour n from 16 to 255 as #rrggbb: the 6 x 6 x 6 cube of levels 0, 95, 135,
    175, 215, 255, red the slowest, then the greys 8 + 10 k."""
    if n >= 232:
        return "#%02x%02x%02x" % ((8 + 10 * (n - 232),) * 3)
    levels = [0, 95, 135, 175, 215, 255]
    n -= 16
    return "#%02x%02x%02x" % (levels[n // 36], levels[n // 6 % 6], levels[n % 6])


def lab(colour):
    """#rrggbb (sRGB) in CIELAB under D65."""
    def linear(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(int(colour[i:i + 2], 16)) for i in (1, 3, 5))
    x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047
    y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b
    z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883

    def f(t):
        return t ** (1 / 3) if t > (6 / 29) ** 3 else t / (3 * (6 / 29) ** 2) + 4 / 29
    return 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))


def looks_like(seen, exact):
    """A colour of the 256 (as "index n") that looks like the exact colour: within 8 of it in
    CIELAB (about 2.3 is the least difference an eye sees)."""
    if not seen.startswith("index "):
        return False
    return math.dist(lab(xterm_colour(int(seen.split()[1]))), lab(exact)) <= 8


def cells(rows):
    """The pane as a grid of (glyph, fg, bg), colours as ECMA-48 names, #rrggbb or "default";
    the attributes of capture-pane -e carry on from row to row as tmux writes them."""
    fg, bg = "default", "default"
    grid = []
    for row in rows:
        line = []
        at = 0
        while at < len(row):
            m = SGR.match(row, at)
            if not m:
                line.append((row[at], fg, bg))
                at += 1
                continue
            at = m.end()
            params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg, bg = "default", "default"
                elif 30 <= p <= 37:
                    fg = ECMA48[p - 30]
                elif 90 <= p <= 97:
                    fg = ECMA48[p - 90 + 8]
                elif 40 <= p <= 47:
                    bg = ECMA48[p - 40]
                elif 100 <= p <= 107:
                    bg = ECMA48[p - 100 + 8]
                elif p == 39:
                    fg = "default"
                elif p == 49:
                    bg = "default"
                elif p in (38, 48) and i + 1 < len(params):
                    if params[i + 1] == 2 and i + 4 < len(params):
                        colour = "#%02x%02x%02x" % tuple(params[i + 2:i + 5])
                        i += 4
                    else:
                        n = params[i + 2] if i + 2 < len(params) else 0
                        colour = ECMA48[n] if n < 16 else f"index {n}"
                        i += 2
                    if p == 38:
                        fg = colour
                    else:
                        bg = colour
                i += 1
        grid.append(line)
    return grid


def check_cells(game, mode, where, wanted):
    """mode: "16", "24bit" or "256"; wanted: (row, col, glyph, game fg name or None, game bg
    name) for each cell to look at."""
    grid = cells(game.screen(attributes=True))
    pick = 0 if mode == "16" else 1

    def same(seen, want):
        return looks_like(seen, want) if mode == "256" else seen == want
    for row, col, glyph, fg, bg in wanted:
        seen = grid[row - 1][col - 1] if row <= len(grid) and col <= len(grid[row - 1]) else None
        want_fg = GAME[fg][pick] if fg else None
        ok = (seen is not None and seen[0] == glyph and same(seen[2], GAME[bg][pick])
              and (want_fg is None or same(seen[1], want_fg)))
        check(ok, game, f"{where}: cell ({row}, {col}) shows {seen}, wanted {glyph!r} in "
              f"{want_fg or 'any colour'} on {GAME[bg][pick]} ({fg} on {bg})")


def screens_in_colour(binary, mode, env, args=""):
    env = {"COLORTERM": "", "ZENDRAK_COLOUR": "", **env}
    with tempfile.TemporaryDirectory(prefix="zendrak-colour-") as wrapping:
        if args:
            # The harness runs the binary by its path: a wrapper adds the option.
            wrapper = os.path.join(wrapping, "zendrak")
            with open(wrapper, "w") as f:
                f.write(f"#!/bin/sh\nexec {shlex.quote(binary)} {args} \"$@\"\n")
            os.chmod(wrapper, 0o755)
            binary = wrapper
        play_through_screens(binary, mode, env)


def play_through_screens(binary, mode, env):
    with Game(binary, env=env) as game:
        game.wait_for("Any key", row=25, col=1, timeout=15)
        # The opening notice: yellow on blue.
        check_cells(game, mode, "opening notice", [
            (3, 19, "Z", "yellow", "blue"), (25, 1, "A", "yellow", "blue"),
            (12, 1, " ", None, "blue")])
        game.send("x")
        game.wait_for("Enter the speed of your computer", row=6, col=24)
        game.send("i")
        game.wait_for("Enter your name ? ", row=24, col=25)
        game.send_text("Hue")
        game.send("Enter")
        game.wait_for(PROMPT, row=3, col=20)
        # Level 1: red labels, the net and the bar of row 1 in blue, brown refinery runs.
        check_cells(game, mode, "level 1", [
            (1, 1, "S", "red", "black"), (2, 1, "L", "red", "black"),
            (1, 19, "█", "blue", "black"), (4, 1, "·", "blue", "black"),
            (22, 79, "·", "blue", "black"), (24, 30, "█", "brown", "black"),
            (24, 31, "█", "brown", "black"), (24, 70, "░", "brown", "black")])
        # The Champs Row: white on blue, names white, scores yellow.
        game.send("s")
        game.wait_for("Champs Row", row=1, col=35)
        game.wait_for("Any key", row=25, col=2)
        check_cells(game, mode, "champions table", [
            (1, 35, "C", "white", "blue"), (4, 25, "V", "white", "blue"),
            (4, 36, "1", "yellow", "blue"), (4, 21, "1", "light blue", "blue"),
            (12, 5, " ", None, "blue")])
        game.send("x")
        game.wait_for(PROMPT, row=3, col=20)
        # The rules page: white on red.
        game.send("F1")
        game.wait_for("level 1 then you lose points", row=6, col=2)
        check_cells(game, mode, "rules page", [
            (6, 2, "l", "white", "red"), (22, 40, " ", None, "red"),
            (25, 65, "L", "black", "red")])
        game.send("Escape")


def sixteen_colours(binary):
    screens_in_colour(binary, "16", {"TERM": "xterm"})


def exact_colours_where_the_terminal_says_so(binary):
    screens_in_colour(binary, "24bit", {"COLORTERM": "truecolor"})


def exact_colours_chosen_by_option(binary):
    screens_in_colour(binary, "24bit", {"TERM": "xterm"}, "--colour 24bit")


def own_palette_chosen_by_environment(binary):
    screens_in_colour(binary, "16", {"COLORTERM": "truecolor", "ZENDRAK_COLOUR": "16"})


def standard_256_where_term_says_so(binary):
    # The harness's TERM, xterm-256color, as tmux and screen give it, without COLORTERM.
    screens_in_colour(binary, "256", {})


def standard_256_chosen_by_option(binary):
    screens_in_colour(binary, "256", {"TERM": "xterm", "COLORTERM": "truecolor"}, "--colour 256")


if __name__ == "__main__":
    harness.run_tests(sixteen_colours, exact_colours_where_the_terminal_says_so,
                      exact_colours_chosen_by_option, own_palette_chosen_by_environment,
                      standard_256_where_term_says_so, standard_256_chosen_by_option)
