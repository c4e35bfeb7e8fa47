"""The real zendrak binary in a window of its own on a private X server (Xvfb), for
end-to-end tests of the window.

    import window_harness as wh
    binary = wh.binary_from_argv()        # exits 77 (skipped) when no X server can start
    with wh.WindowGame(binary) as game:
        game.wait_for(lambda shot: ..., "what we wait for")
        game.key("space")
        ...

Screenshots come from the X server itself (xwd, read through ImageMagick's convert), so they
show what the player would see. Waiting always polls against a deadline, never a fixed sleep.
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import SKIP, Failure, binary_needing  # noqa: E402

TOOLS = ["Xvfb", "xdotool", "xwd", "convert"]


def binary_from_argv():
    binary = binary_needing(
        TOOLS, lambda names: f"{names} not installed (apt-get install xvfb xdotool x11-apps "
        f"imagemagick): window test skipped")
    # With no display to open, a build with the window says so; one without says that.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    probe = subprocess.run([binary, "--window"], capture_output=True, text=True, env=env,
                           stdin=subprocess.DEVNULL, timeout=20)
    if "without SDL2" in probe.stderr:
        print("this zendrak was built without SDL2: window test skipped")
        sys.exit(SKIP)
    return binary


class Shot:
    """A screenshot: width, height and pixels, `step` bytes each with red, green and blue at
    the offsets `rgb`, `pitch` bytes a row."""

    def __init__(self, width, height, data, step=3, pitch=None, rgb=(0, 1, 2), offset=0):
        self.width, self.height, self.data = width, height, data
        self.step, self.pitch, self.rgb, self.offset = step, pitch or width * step, rgb, offset

    def pixel(self, x, y):
        i = self.offset + y * self.pitch + x * self.step
        r, g, b = self.rgb
        return (self.data[i + r], self.data[i + g], self.data[i + b])

    def save(self, path):
        """Writes the shot as an image (for a failure's evidence)."""
        rgb = bytearray()
        for y in range(self.height):
            for x in range(self.width):
                rgb += bytes(self.pixel(x, y))
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8",
                        "rgb:-", path], input=bytes(rgb), check=True)


def read_xwd(data):
    """An xwd dump of a 24-bit TrueColor window (what Xvfb gives) read directly; anything
    else goes through ImageMagick."""
    fields = struct.unpack(">25I", data[:100])
    header_size, pixmap_format, depth, width, height = fields[0], fields[2], fields[3], \
        fields[4], fields[5]
    byte_order, bits_per_pixel, pitch = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if (pixmap_format, depth, bits_per_pixel, masks) != (2, 24, 32, (0xFF0000, 0xFF00, 0xFF)):
        ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=data, capture_output=True,
                             check=True).stdout
        return read_ppm(ppm)
    rgb = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
    return Shot(width, height, data, step=4, pitch=pitch, rgb=rgb,
                offset=header_size + ncolors * 12)


def read_ppm(data):
    # P6 <width> <height> 255 <bytes>: the header is four whitespace-separated fields.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":  # a comment, to the end of its line
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure(f"not a PPM: {fields}")
    width, height = int(fields[1]), int(fields[2])
    return Shot(width, height, data[pos + 1:pos + 1 + width * height * 3])


def png_as_shot(path):
    data = subprocess.run(["convert", path, "ppm:-"], capture_output=True, check=True).stdout
    return read_ppm(data)


class XServer:
    """Xvfb on a display it picks itself."""

    def __init__(self, width=1600, height=1000):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            err = self.proc.stderr.read().decode(errors="replace").strip().splitlines()
            self.proc.wait()
            print(f"no X server could start ({err[-1] if err else 'Xvfb said nothing'}): "
                  f"window test skipped")
            sys.exit(SKIP)
        self.display = ":" + number.decode()

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def xprop_numbers(env, *args):
    """The numbers of a property as xprop prints it ("NAME(CARDINAL) = 1, 2, 3"), or []."""
    out = subprocess.run(["xprop", *args], capture_output=True, text=True, env=env).stdout
    if "=" not in out:
        return []
    return [int(n) for n in out.split("=", 1)[1].replace(",", " ").split()]


class WindowManager:
    """Debian's openbox on the X server, as a desktop's window manager would frame the game's
    window; skips the test where it is not installed."""

    def __init__(self, env):
        if shutil.which("openbox") is None or shutil.which("xprop") is None:
            print("openbox or xprop not installed (apt-get install openbox x11-utils): "
                  "window manager test skipped")
            sys.exit(SKIP)
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not xprop_numbers(env, "-root", "_NET_WORKAREA"):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise Failure("openbox did not come up")
            time.sleep(0.05)

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class WindowGame:
    def __init__(self, binary, args=(), env=None, screen=(1600, 1000), window_manager=False,
                 command=None):
        self.x = XServer(*screen)
        self.wm = None
        self.dir = tempfile.mkdtemp(prefix="zendrak-window-")
        # The sound goes to ALSA's null device: the game's real sound code runs, quietly.
        with open(os.path.join(self.dir, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        # The player's own settings file is never read: a test names its own.
        self.env = dict(os.environ, DISPLAY=self.x.display, HOME=self.dir,
                        XDG_CONFIG_HOME=os.path.join(self.dir, ".config"), **(env or {}))
        self.env.pop("WAYLAND_DISPLAY", None)
        # A sanitised build: the libraries under SDL leave a buffer behind at exit.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "window.lsan")
        self.env.setdefault("LSAN_OPTIONS", f"suppressions={suppressions}")
        self.stderr = open(os.path.join(self.dir, "stderr"), "w+")
        self.proc, self.group, self.window = None, command is not None, None
        try:
            if window_manager:
                self.wm = WindowManager(self.env)
            self.started = time.monotonic()
            # command: what starts the game, in a process group of its own (a launcher's
            # children go with it), in place of the binary.
            self.proc = subprocess.Popen(command or [binary, "--window", *args], cwd=self.dir,
                                         env=self.env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=self.stderr,
                                         start_new_session=self.group)
            self.wait_for_window()
        except BaseException:
            self.close()  # no window: what was started ends here
            raise

    def wait_for_window(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.window is None:
            if self.proc.poll() is not None:
                raise Failure(f"the game ended at start with {self.proc.returncode}: "
                              f"{self.errors()}")
            # "Zendrak", or what a replay's title says after it.
            out = self.xdotool("search", "--name", "^Zendrak(: |$)", check=False)
            ids = out.split()
            if ids:
                self.window = ids[0]
            else:
                time.sleep(0.05)
        if self.window is None:
            raise Failure("no window came up")
        self.xdotool("windowfocus", "--sync", self.window, check=False)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.proc is None:
            pass
        elif self.group:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        elif self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.wm is not None:
            self.wm.close()
        self.x.close()
        self.stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def errors(self):
        self.stderr.flush()
        self.stderr.seek(0)
        return self.stderr.read().strip()

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], capture_output=True, text=True,
                                env=self.env)
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def frame(self):
        """The window's frame on the screen, the window manager's decorations included (its
        _NET_FRAME_EXTENTS): x, y, width, height."""
        info = subprocess.run(["xwininfo", "-id", self.window], capture_output=True, text=True,
                              env=self.env).stdout
        field = {}
        for line in info.splitlines():
            name, _, value = line.strip().partition(":")
            if value.strip().lstrip("-").isdigit():
                field[name] = int(value)
        left, right, top, bottom = (xprop_numbers(self.env, "-id", self.window,
                                                  "_NET_FRAME_EXTENTS") or [0, 0, 0, 0])
        return (field["Absolute upper-left X"] - left, field["Absolute upper-left Y"] - top,
                field["Width"] + left + right, field["Height"] + top + bottom)

    def work_area(self):
        """The screen's usable area as the window manager says it (_NET_WORKAREA)."""
        return tuple(xprop_numbers(self.env, "-root", "_NET_WORKAREA")[:4])

    def title(self):
        return self.xdotool("getwindowname", self.window).strip()

    def key(self, *names):
        """Keys by their X names: "space", "c", "Return", "Left", "alt+Return", "ctrl+c"."""
        self.xdotool("key", "--clearmodifiers", *names)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def shot(self):
        xwd = subprocess.run(["xwd", "-silent", "-id", self.window], capture_output=True,
                             env=self.env)
        if xwd.returncode != 0:
            raise Failure(f"xwd: {xwd.stderr.decode(errors='replace').strip()}")
        return read_xwd(xwd.stdout)

    def wait_for(self, test, what, timeout=15):
        """Polls screenshots until test(shot) is true; returns that shot."""
        deadline = time.monotonic() + timeout
        shot = None
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise Failure(f"the game ended ({self.proc.returncode}) while waiting for "
                              f"{what}: {self.errors()}")
            shot = self.shot()
            if test(shot):
                return shot
            time.sleep(0.02)
        raise Failure(f"timed out waiting for {what}")

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end")


# The picture in a shot: the window of 1440 x 800 shows every text-mode pixel as 2 x 2.
SCALE = 2


def cell_pixels(shot, row, col, scale=SCALE, left=0, top=0):
    """The 9 x 16 text-mode pixels of a cell (1-based row and column), read at the centre of
    each scaled pixel."""
    out = []
    for y in range(16):
        for x in range(9):
            px = left + ((col - 1) * 9 + x) * scale + scale // 2
            py = top + ((row - 1) * 16 + y) * scale + scale // 2
            out.append(shot.pixel(px, py))
    return out


def run_tests(tests):
    failed = 0
    for test in tests:
        try:
            test()
            print(f"ok   {test.__name__}")
        except Exception as e:  # a failing test reports and the others still run
            failed += 1
            print(f"FAIL {test.__name__}: {e}")
            traceback.print_exc()
    sys.exit(1 if failed else 0)
