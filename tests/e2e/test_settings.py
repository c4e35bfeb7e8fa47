#!/usr/bin/env python3
"""The settings file through the real binary (docs/settings.md): where it is found, a missing one
is no error, every kind of bad file gets its one line and status 2 before the terminal is
touched, an option wins over the environment over the file, and --settings-show's output read
back gives the same settings."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import check  # noqa: E402

# Every setting and its default, as docs/settings.md gives them.
DEFAULTS = {
    "palette": '"vga"', "blink": "true", "reduce-flashing": "false", "colour": '"auto"',
    "frame-rate": "60", "sound": "true", "volume": "100", "pause-on-focus-loss": "false",
    "keys.preset": '"arrows"', "keys.left": "[]", "keys.right": "[]", "keys.stop": "[]",
    "keys.fire": "[]", "keys.shield": "[]", "keys.bomb": "[]", "keys.continue": "[]",
    "keys.scores": "[]", "keys.help": "[]", "keys.end": "[]",
}


def run(binary, *args, env=None, files=None, mode=None):
    """The binary without a terminal in an empty folder with HOME there and the given files in
    it; answers status, stdout, stderr."""
    with tempfile.TemporaryDirectory(prefix="zendrak-settings-") as folder:
        for name, text in (files or {}).items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(text.encode() if isinstance(text, str) else text)
            if mode is not None:
                os.chmod(path, mode)
        full = {k: v for k, v in os.environ.items()
                if k not in ("XDG_CONFIG_HOME", "ZENDRAK_COLOUR", "ZENDRAK_FRAME_RATE")}
        full["HOME"] = folder
        full.update(env or {})
        result = subprocess.run([binary, *args], stdin=subprocess.DEVNULL, capture_output=True,
                                cwd=folder, env=full, timeout=10)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def shown(out):
    """--settings-show's lines as {"keys.left": ("[...]", "file")}."""
    values, table = {}, ""
    for line in out.splitlines():
        if line.startswith("[") and line.endswith("]"):
            table = line[1:-1] + "."
        elif " = " in line:
            key, rest = line.split(" = ", 1)
            value, source = rest.rsplit(" # ", 1)
            values[table + key] = (value, source)
    return values


def expect_show(binary, what, settings, args=(), env=None, files=None):
    """--settings-show gives every default but `settings` ({key: (value, source)})."""
    status, out, err = run(binary, "--settings-show", *args, env=env, files=files)
    check(status == 0 and err == "", None, f"{what}: status {status}, stderr {err!r}")
    got = shown(out)
    want = {k: (v, "default") for k, v in DEFAULTS.items()} | settings
    check(got == want, None, f"{what}: shows\n{out}\ndiffering in "
          f"{ {k: got.get(k) for k in want if got.get(k) != want[k]} }")
    return out


def found_where_the_docs_say_and_missing_is_no_error(binary):
    volume = {"volume": ("7", "file")}
    expect_show(binary, "no file", {})
    expect_show(binary, "~/.config", volume, files={".config/zendrak/settings.toml": "volume = 7"})
    with tempfile.TemporaryDirectory() as xdg:
        os.makedirs(os.path.join(xdg, "zendrak"))
        with open(os.path.join(xdg, "zendrak", "settings.toml"), "w") as f:
            f.write("volume = 7\n")
        expect_show(binary, "XDG_CONFIG_HOME", volume, env={"XDG_CONFIG_HOME": xdg},
                    files={".config/zendrak/settings.toml": "volume = 9"})
    # A relative XDG_CONFIG_HOME is not used: ~/.config is.
    expect_show(binary, "relative XDG_CONFIG_HOME", volume, env={"XDG_CONFIG_HOME": "cfg"},
                files={"cfg/zendrak/settings.toml": "volume = 9",
                       ".config/zendrak/settings.toml": "volume = 7"})
    expect_show(binary, "--settings FILE", volume, args=["--settings", "mine.toml"],
                files={"mine.toml": "volume = 7", ".config/zendrak/settings.toml": "volume = 9"})
    expect_show(binary, "--settings missing", {}, args=["--settings", "nothing-here.toml"])


def a_good_file_sets_what_it_says(binary):
    text = ('palette = "tritanopia"\nblink = false\nreduce-flashing = true\ncolour = "16"\n'
            'frame-rate = 240\nsound = false\nvolume = 0\npause-on-focus-loss = true\n'
            '[keys]\npreset = "numpad"\nbomb = ["q", "F2", "PageUp"]\nend = ["x"]\n'
            'continue = ["Space"]\n')
    f = "file"
    expect_show(binary, "every setting", {
        "palette": ('"tritanopia"', f), "blink": ("false", f), "reduce-flashing": ("true", f),
        "colour": ('"16"', f), "frame-rate": ("240", f), "sound": ("false", f),
        "volume": ("0", f), "pause-on-focus-loss": ("true", f), "keys.preset": ('"numpad"', f),
        # The numpad preset's keys, as docs/settings.md's table gives them.
        "keys.left": ('["4"]', f), "keys.right": ('["6"]', f), "keys.stop": ('["5", "2"]', f),
        "keys.fire": ('["8", "0"]', f), "keys.shield": ('["7"]', f),
        "keys.bomb": ('["q", "F2", "PageUp"]', f), "keys.end": ('["x"]', f),
        "keys.continue": ('["Space"]', f),
        # An action the file leaves out has the preset's keys, from where the preset came.
        "keys.scores": ("[]", f), "keys.help": ("[]", f),
    }, args=["--settings", "s.toml"], files={"s.toml": text})
    # One key for two actions that count at different places is no conflict.
    expect_show(binary, "fire and continue share a key",
                {"keys.fire": ('["c"]', f), "keys.continue": ('["c"]', f)},
                args=["--settings", "s.toml"],
                files={"s.toml": '[keys]\nfire = ["c"]\ncontinue = ["c"]\n'})


def an_option_wins_over_the_environment_over_the_file(binary):
    files = {".config/zendrak/settings.toml": 'colour = "24bit"\nframe-rate = 30\nsound = true\n'}
    expect_show(binary, "file", {"colour": ('"24bit"', "file"), "frame-rate": ("30", "file"),
                                 "sound": ("true", "file")}, files=files)
    env = {"ZENDRAK_COLOUR": "16", "ZENDRAK_FRAME_RATE": "120"}
    expect_show(binary, "environment", {"colour": ('"16"', "environment"),
                                        "frame-rate": ("120", "environment"),
                                        "sound": ("true", "file")}, env=env, files=files)
    expect_show(binary, "options", {"colour": ('"24bit"', "option"),
                                    "frame-rate": ("120", "environment"),
                                    "sound": ("false", "option")},
                args=["--colour", "24bit", "--mute"], env=env, files=files)
    # What the environment cannot mean is ignored, as it always was.
    expect_show(binary, "environment ignored", {"colour": ('"24bit"', "file"),
                                                "frame-rate": ("30", "file"),
                                                "sound": ("true", "file")},
                env={"ZENDRAK_COLOUR": "mauve", "ZENDRAK_FRAME_RATE": "0"}, files=files)


BAD = [
    # (file text, line, what follows "FILE:LINE: ")
    ("blink = 1\n", 1, "blink: wants a boolean"),
    ("\nvolume = 101\n", 2, "volume: 101 is out of range (0 to 100)"),
    ("frame-rate = 0\n", 1, "frame-rate: 0 is out of range (1 to 240)"),
    ("volume = \"loud\"\n", 1, "volume: wants an integer"),
    ("palette = 3\n", 1, "palette: wants a string"),
    ("palette = \"sepia\"\n", 1, 'palette: unknown value "sepia" (use vga, deuteranopia, '
                                 'protanopia, tritanopia, high-contrast or monochrome)'),
    ("colour = \"512\"\n", 1, 'colour: unknown value "512" (use auto, 16, 256 or 24bit)'),
    ("speed = \"I\"\n", 1, "speed: unknown setting"),
    ("[keys]\npreset = \"emacs\"\n", 2,
     'keys.preset: unknown value "emacs" (use arrows, wasd, vi or numpad)'),
    ("[keys]\njump = [\"w\"]\n", 2, "keys.jump: unknown setting"),
    ("[keys]\nleft = \"a\"\n", 2, "keys.left: wants an array of key names"),
    ("[keys]\nleft = [\"a\",\n  7]\n", 3, "keys.left: wants an array of key names"),
    ("[keys]\nfire = [\"Enterr\"]\n", 2, 'keys.fire: unknown key name "Enterr"'),
    ("[keys]\nend = [\"Esc\"]\n", 2, "keys.end: Esc cannot be given: it always ends the game"),
    # A letter in either case is one key; the preset's keys count too.
    ("[keys]\nleft = [\"a\"]\nfire = [\"A\"]\n", 3,
     'keys.fire: key "A" is bound twice (also to keys.left)'),
    ("[keys]\npreset = \"vi\"\nbomb = [\"h\"]\n", 3,
     'keys.bomb: key "h" is bound twice (also to keys.left)'),
    ("[keys]\ncontinue = [\"x\"]\nend = [\"x\"]\n", 3,
     'keys.end: key "x" is bound twice (also to keys.continue)'),
    ("keys = 1\n", 1, "keys: wants a table"),
    # Outside ASCII before a comment: the TOML reader's Unicode whitespace test is not trusted.
    ("volume = 1\n\u00e9 = 1\n", 2, "not TOML: a character outside ASCII (only a comment may hold one)"),
    ("s = \"\"\"\\\n\u00a7\"\"\"\n", 2,
     "not TOML: a character outside ASCII (only a comment may hold one)"),
    # Control bytes in a value are written out.
    ("palette = \"a\\u001b[2Jb\"\n", 1,
     'palette: unknown value "a\\x1b[2Jb" (use vga, deuteranopia, protanopia, tritanopia, '
     'high-contrast or monochrome)'),
]

NOT_TOML = [
    ("volume = 1\nvolume = 2\n", 2),  # a key defined twice
    ("blink = yes\n", 1),
    ("[keys\n", 1),
]


def comments_may_hold_any_script(binary):
    expect_show(binary, "a comment in French", {"volume": ("7", "file")},
                args=["--settings", "s.toml"],
                files={"s.toml": "# R\u00e9glages \u00e0 moi\nvolume = 7 # tr\u00e8s bas\n"})


def bad_files_get_one_line_and_status_2(binary):
    for text, line, what in BAD:
        for args in (["--settings-show"], []):  # and when playing: before the terminal
            status, out, err = run(binary, "--settings", "s.toml", *args,
                                   files={"s.toml": text})
            check(status == 2 and out == "", None, f"{text!r} {args}: status {status}")
            check(err == f"zendrak: s.toml:{line}: {what}\n", None, f"{text!r}: stderr {err!r}")
    for text, line in NOT_TOML:
        status, out, err = run(binary, "--settings", "s.toml", files={"s.toml": text})
        check(status == 2 and err.startswith(f"zendrak: s.toml:{line}: not TOML: ")
              and err.count("\n") == 1 and err.endswith("\n"), None,
              f"{text!r}: status {status}, stderr {err!r}")
    # The file's name is written out too, and a file that cannot be read is said.
    status, _, err = run(binary, "--settings", "a\x1b]0;x\x07.toml",
                         files={"a\x1b]0;x\x07.toml": "volume = -1\n"})
    check(status == 2 and err == "zendrak: a\\x1b]0;x\\x07.toml:1: volume: -1 is out of range "
          "(0 to 100)\n", None, f"status {status}, stderr {err!r}")
    status, _, err = run(binary, "--settings", ".", "--settings-show")
    check(status == 2 and err == "zendrak: .: cannot read: Is a directory\n", None,
          f"a directory: status {status}, stderr {err!r}")
    if os.geteuid() != 0:  # root reads any file
        status, _, err = run(binary, "--settings", "s.toml", "--settings-show",
                             files={"s.toml": "volume = 1\n"}, mode=0o200)
        check(status == 2 and err == "zendrak: s.toml: cannot read: Permission denied\n", None,
              f"an unreadable file: status {status}, stderr {err!r}")


def the_shown_settings_read_back_the_same(binary):
    files = {"s.toml": 'volume = 35\nsound = false\n[keys]\npreset = "wasd"\nbomb = ["q", "\\""]\n'
                       'help = ["F10"]\nfire = ["\\\\"]\n'}
    first = expect_show(binary, "first", {
        "volume": ("35", "file"), "sound": ("false", "option"),
        "colour": ('"16"', "environment"), "keys.preset": ('"wasd"', "file"),
        "keys.left": ('["a"]', "file"), "keys.right": ('["d"]', "file"),
        "keys.stop": ('["s"]', "file"), "keys.fire": ('["\\\\"]', "file"),
        "keys.shield": ('["e"]', "file"), "keys.bomb": ('["q", "\\""]', "file"),
        "keys.help": ('["F10"]', "file"), "keys.continue": ("[]", "file"),
        "keys.scores": ("[]", "file"), "keys.end": ("[]", "file"),
    }, args=["--settings", "s.toml", "--mute"], env={"ZENDRAK_COLOUR": "16"}, files=files)
    status, second, err = run(binary, "--settings-show", "--settings", "back.toml",
                              files={"back.toml": first})
    check(status == 0, None, f"read back: status {status}, stderr {err!r}")
    values = {k: v for k, (v, _) in shown(first).items()}
    again = shown(second)
    check({k: v for k, (v, _) in again.items()} == values, None,
          f"read back:\n{first}\ngives\n{second}")
    check(all(source == "file" for _, source in again.values()), None, second)


if __name__ == "__main__":
    harness.run_tests(found_where_the_docs_say_and_missing_is_no_error,
                      a_good_file_sets_what_it_says,
                      an_option_wins_over_the_environment_over_the_file,
                      comments_may_hold_any_script, bad_files_get_one_line_and_status_2,
                      the_shown_settings_read_back_the_same)
