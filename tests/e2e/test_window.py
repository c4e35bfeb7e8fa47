"""End to end: the game in its own window on a private X server. The opening notice, the
speed screen, the name prompt with its blinking cursor, the first level's playfield cell by
cell against the rasteriser's own picture, the gun moved by an arrow key (and by D with the
settings' wasd preset), and closing the window, which ends the program at once with status 0
and leaves CHAMPS as it was."""

import concurrent.futures
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_harness as wh  # noqa: E402

BLACK = (0x00, 0x00, 0x00)
BLUE = (0x00, 0x00, 0xAA)
YELLOW = (0xFF, 0xFF, 0x55)
WHITE = (0xFF, 0xFF, 0xFF)

binary = wh.binary_from_argv()
build = os.path.dirname(binary)
picture_tool = os.path.join(build, "tools", "zendrak_window_picture")
close_tool = os.path.join(build, "tests", "zendrak_close_window")


def cells(shot, row, first, last):
    return [p for col in range(first, last + 1) for p in wh.cell_pixels(shot, row, col)]


def check(cond, message, shot=None):
    if not cond:
        if shot is not None:
            path = os.path.join(tempfile.gettempdir(), f"zendrak-window-fail-{os.getpid()}.png")
            shot.save(path)
            message += f" (screenshot: {path})"
        raise wh.Failure(message)


def close_window(game):
    if not os.path.exists(close_tool):
        raise wh.Failure(f"{close_tool} is not built (libx11-dev)")
    subprocess.run([close_tool, game.window], env=game.env, check=True)


def at_opening_notice(shot):
    title = cells(shot, 3, 19, 40)
    return YELLOW in title and all(p in (YELLOW, BLUE) for p in title)


def at_speed_screen(shot):
    return WHITE in cells(shot, 8, 25, 40) and YELLOW in cells(shot, 6, 24, 40)


def at_name_prompt(shot):
    return WHITE in cells(shot, 20, 24, 40) and WHITE in cells(shot, 24, 25, 40)


# A new table: places 1 to 5, "Vaxel" padded to 7 and the score 1008540 - 1719 k padded to 8.
SEED = b"".join(b"Vaxel  " + f" {1008540 - 1719 * k}".ljust(8).encode() for k in range(1, 6))


def underline(shot, row, col):
    """The cursor's scan lines 14 and 15 of a cell."""
    return wh.cell_pixels(shot, row, col)[14 * 9:]


def start_to_name_prompt(game):
    game.wait_for(at_opening_notice, "the opening notice in yellow on blue")
    game.key("space")
    game.wait_for(at_speed_screen, "the speed screen")
    game.key("c")
    return game.wait_for(at_name_prompt, "8 Mhz selected and the name prompt")


def expected_playfield(name):
    """The rasteriser's own pictures of the first level's pause, blink shown and hidden."""
    if not os.path.exists(picture_tool):
        raise wh.Failure(f"{picture_tool} is not built (zlib1g-dev)")
    out = tempfile.mkdtemp(prefix="zendrak-window-picture-")
    shown, hidden = os.path.join(out, "shown.png"), os.path.join(out, "hidden.png")
    subprocess.run([picture_tool, "--speed", "C", "--name", name, "--hidden", hidden, shown],
                   check=True)
    return wh.png_as_shot(shown), wh.png_as_shot(hidden)


def matches_playfield(shot, shown, hidden):
    """Cells of the shot that match neither blink phase of the rasteriser's picture."""
    wrong = []
    for row in range(1, 26):
        for col in range(1, 81):
            got = wh.cell_pixels(shot, row, col)
            if got != wh.cell_pixels(shown, row, col, scale=1) and \
                    got != wh.cell_pixels(hidden, row, col, scale=1):
                wrong.append((row, col))
    return wrong


def gun_moved_right(shown):
    """Whether a shot has the gun right of column 40, where the level starts it."""
    gun = wh.cell_pixels(shown, 23, 40, scale=1)

    def moved(s):
        row = [wh.cell_pixels(s, 23, col) for col in range(1, 81)]
        return row[39] != gun and gun in row[40:]
    return moved


def test_a_remapped_key_moves_the_gun():
    """The settings' keys in the window (docs/settings.md): with the wasd preset D moves the gun
    right as Right does."""
    shown, hidden = expected_playfield("Ace")
    folder = tempfile.mkdtemp(prefix="zendrak-window-settings-")
    settings = os.path.join(folder, "settings.toml")
    with open(settings, "w") as f:
        f.write('[keys]\npreset = "wasd"\n')
    with wh.WindowGame(binary, args=["--settings", settings]) as game:
        start_to_name_prompt(game)
        game.type("Ace")
        game.key("Return")
        game.wait_for(lambda s: not matches_playfield(s, shown, hidden),
                      "the first level's playfield", timeout=10)
        game.key("space")
        game.key("d")
        game.wait_for(gun_moved_right(shown), "the gun right of column 40 after D", timeout=10)
        close_window(game)
        check(game.wait_exit() == 0, f"closing ended with {game.proc.returncode}")


def test_start_screens_playfield_and_gun():
    shown, hidden = expected_playfield("Ace")
    with wh.WindowGame(binary) as game:
        shot = start_to_name_prompt(game)
        # The prompt "Enter your name ? " from column 25; the cursor stands behind it, an
        # underline blinking in white on blue.
        cursor = (24, 25 + len("Enter your name ? "))
        game.wait_for(lambda s: all(p == WHITE for p in underline(s, *cursor)),
                      "the cursor shown", timeout=5)
        game.wait_for(lambda s: all(p == BLUE for p in underline(s, *cursor)),
                      "the cursor hidden", timeout=5)

        game.type("Ace")
        game.key("Return")
        shot = game.wait_for(lambda s: not matches_playfield(s, shown, hidden),
                             "the first level's playfield as the rasteriser draws it",
                             timeout=10)

        # Any key starts play; an arrow then steps the gun away from column 40.
        game.key("space")
        game.key("Right")
        game.wait_for(gun_moved_right(shown), "the gun right of column 40", timeout=10)

        close_window(game)
        check(game.wait_exit() == 0, f"closing ended with {game.proc.returncode}")


def test_closing_ends_at_once_at_any_screen_and_leaves_champs_whole():
    champs = bytes(range(256)) * 3  # whatever CHAMPS holds stays byte for byte

    def run(reach):
        with wh.WindowGame(binary) as game:
            path = os.path.join(game.dir, "CHAMPS")
            with open(path, "wb") as f:
                f.write(champs)
            reach(game)
            # At once: before the opening sweep's 1.4 s of tones would have ended, say.
            start = time.monotonic()
            close_window(game)
            status = game.wait_exit(timeout=5)
            took = time.monotonic() - start
            check(status == 0, f"{reach.__name__}: closing ended with {status}: {game.errors()}")
            check(took < 1.0, f"{reach.__name__}: the program took {took:.2f} s to end")
            with open(path, "rb") as f:
                check(f.read() == champs, f"{reach.__name__}: CHAMPS changed")

    def during_the_opening_sweep(game):
        # The window is blue before the notice's text: the sweep is sounding.
        game.wait_for(lambda s: s.pixel(100, 100) == BLUE, "the blue screen")

    def at_the_name_prompt(game):
        start_to_name_prompt(game)

    def in_play(game):
        start_to_name_prompt(game)
        game.type("Ace")
        game.key("Return")
        game.wait_for(lambda s: s.pixel(10, 10) != BLUE, "the playfield")
        game.key("space")

    for reach in (during_the_opening_sweep, at_the_name_prompt, in_play):
        run(reach)


def test_alt_enter_toggles_full_screen_and_is_no_key_of_the_game():
    # In the name line an Enter would end the name: typed between "A" and "ce", Alt+Enter
    # would leave the name "A" and the "c" would start play at the level pause. The playfield
    # of "Ace" at its pause shows it did not, and the picture is back in its place after
    # leaving full screen.
    shown, hidden = expected_playfield("Ace")
    with wh.WindowGame(binary) as game:
        start_to_name_prompt(game)
        game.type("A")
        game.key("alt+Return")
        game.key("alt+Return")
        game.type("ce")
        game.key("Return")
        game.wait_for(lambda s: not matches_playfield(s, shown, hidden),
                      "the playfield of Ace at its pause", timeout=10)


def test_resized_window_keeps_whole_pixels_centred_and_4_3_makes_rows_taller():
    def notice_at(left, top, scale):
        def test(shot):
            title = [p for col in range(19, 41)
                     for p in wh.cell_pixels(shot, 3, col, scale, left, top)]
            return YELLOW in title and all(p in (YELLOW, BLUE) for p in title) and \
                shot.pixel(max(left - 1, 0), max(top - 1, 0)) == ((0, 0, 0) if left else BLUE)
        return test

    with wh.WindowGame(binary) as game:
        game.wait_for(notice_at(0, 0, 2), "the notice at 2 x 2 pixels")
        game.xdotool("windowsize", game.window, "1000", "600")
        game.wait_for(notice_at(140, 100, 1), "the notice at 1 x 1, centred in 1000 x 600")
        game.xdotool("windowsize", game.window, "1600", "1000")
        game.wait_for(notice_at(80, 100, 2), "the notice at 2 x 2, centred in 1600 x 1000")

    with wh.WindowGame(binary, args=["--aspect"]) as game:
        # 720 x 540 on this screen (1440 x 1080 does not fit): row 25, "Any key", stands in
        # the bottom 16 x 1.35 rows of pixels.
        def any_key_at_the_bottom(shot):
            return shot.height == 540 and any(
                shot.pixel(x, y) == YELLOW for y in range(519, 540) for x in range(0, 63))
        game.wait_for(any_key_at_the_bottom, "Any key on the 4:3 picture's last row")


def test_the_first_size_fits_the_usable_area_frame_included():
    # 1920 x 1080 under a window manager: the 4:3 picture at 2 x 2 is 1440 x 1080, and with its
    # title bar it would pass the screen's bottom edge, hiding the last row; at 1 x 1 (720 x
    # 540) it fits. The plain picture at 2 x 2 (1440 x 800) fits with its frame.
    for args, size in [(["--aspect"], (720, 540)), ([], (1440, 800))]:
        with wh.WindowGame(binary, args=args, screen=(1920, 1080), window_manager=True) as game:
            def fits(shot):
                x, y, width, height = game.frame()
                left, top, usable_width, usable_height = game.work_area()
                return ((shot.width, shot.height) == size and left <= x and top <= y and
                        x + width <= left + usable_width and y + height <= top + usable_height)
            try:
                game.wait_for(fits, f"the {size[0]} x {size[1]} window's frame inside the "
                              f"usable area", timeout=10)
            except wh.Failure as failure:
                shot = game.shot()
                raise wh.Failure(f"{' '.join(args)}: {failure}: the window is {shot.width} x "
                                 f"{shot.height}, its frame {game.frame()}, the usable area "
                                 f"{game.work_area()}")


def test_a_replay_says_so_in_the_title_until_the_player_takes_over():
    with tempfile.TemporaryDirectory(prefix="zendrak-window-replay-") as folder:
        replay = os.path.join(folder, "short.zr")
        with open(replay, "w") as f:
            f.write("zendrak replay 1\n32\n")  # past the notice; then the player's keys
        with wh.WindowGame(binary, args=["--replay", replay]) as game:
            for title in ["Zendrak: replay of short.zr (Esc ends it)",
                          "Zendrak: your game, from the end of short.zr"]:
                deadline = time.monotonic() + 10
                while game.title() != title:
                    check(time.monotonic() < deadline,
                          f"the window's title is {game.title()!r}, not {title!r}")
                    time.sleep(0.02)
            game.wait_for(at_speed_screen, "the speed screen, the player's")


def test_ending_signals_as_champs_is_first_written_leave_the_whole_table():
    # The four signals, each the moment the file appears at the first S, in windows side by
    # side: the program ends with 128 + N, once the table it was seeding is whole.
    def run(sig):
        with wh.WindowGame(binary) as game:
            path = os.path.join(game.dir, "CHAMPS")
            start_to_name_prompt(game)
            game.type("Ace")
            game.key("Return")
            game.wait_for(lambda s: s.pixel(10, 10) != BLUE, "the playfield at its pause")
            game.key("s")
            deadline = time.monotonic() + 10
            while not os.path.exists(path) and time.monotonic() < deadline:
                pass  # the signal goes at once, while the table is being written
            check(os.path.exists(path), f"{sig.name}: no CHAMPS after S")
            game.proc.send_signal(sig)
            status = game.wait_exit(timeout=5)
            with open(path, "rb") as f:
                stored = f.read()
            return sig, status, stored

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(run, [signal.SIGTERM, signal.SIGHUP, signal.SIGINT,
                                      signal.SIGQUIT]))
    for sig, status, stored in results:
        check(status == 128 + sig, f"{sig.name}: ended with {status}, wanted {128 + sig}")
        check(stored == SEED, f"{sig.name}: CHAMPS holds {len(stored)} bytes: {stored!r}")


def test_a_window_made_40000_pixels_square_lives_and_draws():
    def root_shot(game):
        xwd = subprocess.run(["xwd", "-silent", "-root"], capture_output=True, env=game.env)
        check(xwd.returncode == 0, f"xwd -root: {xwd.stderr.decode(errors='replace')}")
        return wh.read_xwd(xwd.stdout)

    with wh.WindowGame(binary) as game:
        game.wait_for(at_opening_notice, "the opening notice")
        geometry = dict(line.split("=", 1) for line in game.xdotool(
            "getwindowgeometry", "--shell", game.window).split())
        x, y = int(geometry["X"]), int(geometry["Y"])
        # Sized from outside, as no window manager stops it: the window comes back to a size
        # it can hold and draws there, its picture centred far below the screen's first rows,
        # so the part on the screen turns to the black border.
        game.xdotool("windowsize", game.window, "40000", "40000")
        deadline = time.monotonic() + 20
        while root_shot(game).pixel(x + 100, y + 100) != BLACK:
            check(game.proc.poll() is None, f"the game ended ({game.proc.returncode}): "
                  f"{game.errors()}")
            check(time.monotonic() < deadline, "the large window was not drawn")
        check(game.proc.poll() is None, f"the game ended: {game.errors()}")
        # Back to its size, the game goes on: a key leads to the speed screen.
        game.xdotool("windowsize", game.window, "1440", "800")
        game.key("space")
        game.wait_for(at_speed_screen, "the speed screen after the large window")


if __name__ == "__main__":
    wh.run_tests([test_start_screens_playfield_and_gun,
                  test_a_remapped_key_moves_the_gun,
                  test_closing_ends_at_once_at_any_screen_and_leaves_champs_whole,
                  test_alt_enter_toggles_full_screen_and_is_no_key_of_the_game,
                  test_resized_window_keeps_whole_pixels_centred_and_4_3_makes_rows_taller,
                  test_the_first_size_fits_the_usable_area_frame_included,
                  test_a_replay_says_so_in_the_title_until_the_player_takes_over,
                  test_ending_signals_as_champs_is_first_written_leave_the_whole_table,
                  test_a_window_made_40000_pixels_square_lives_and_draws])
