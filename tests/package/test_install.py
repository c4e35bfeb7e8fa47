#!/usr/bin/env python3
"""The game as a player and a packager get it: `cmake --install` with --prefix and with DESTDIR,
and the Debian package from CPack, unpacked with dpkg -x. In each, the installed game answers
--version with the release the news gives, the manual page reads without a warning, and the
desktop entry starts the installed game in a terminal.

    test_install.py BUILD_DIR SOURCE_DIR

Exits 77 (skipped) when a tool it needs is missing, naming it."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# What every install holds, under its prefix.
FILES = [
    "games/zendrak",
    "share/man/man6/zendrak.6.gz",
    "share/applications/zendrak.desktop",
    "share/icons/hicolor/scalable/apps/zendrak.svg",
    "share/icons/hicolor/256x256/apps/zendrak.png",
    "share/doc/zendrak/README.md",
    "share/doc/zendrak/LICENSE",
    "share/doc/zendrak/NEWS",
    "share/doc/zendrak/copyright",
    "share/doc/zendrak/docs/playfield.svg",
    "share/games/zendrak/demo.zr",
]

# The manual page's sections, in their order.
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "OPTIONS", "FILES", "ENVIRONMENT",
            "EXIT STATUS"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(*args, env=None, cwd=None):
    result = subprocess.run(args, capture_output=True, text=True, env=env, cwd=cwd)
    check(result.returncode == 0,
          f"{' '.join(args)}: status {result.returncode}\n{result.stdout}{result.stderr}")
    return result


def released_version(source):
    """The newest release in NEWS: the first line that starts with a version."""
    with open(os.path.join(source, "NEWS")) as f:
        for line in f:
            m = re.match(r"(\d+\.\d+\.\d+) ", line)
            if m:
                return m.group(1)
    raise Failure("NEWS names no release")


def check_installed(root, prefix, version):
    """root: where the files are on this machine; prefix: where the install put them."""
    for name in FILES:
        check(os.path.isfile(os.path.join(root, name)), f"{name} not installed under {root}")
    game = os.path.join(root, "games/zendrak")
    check(os.access(game, os.X_OK), f"{game} is not executable")

    out = run(game, "--version").stdout
    check(out.split("\n")[0] == f"zendrak {version}",
          f"the installed game says {out!r}, the news {version}")

    page = os.path.join(root, "share/man/man6/zendrak.6.gz")
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    result = run("man", "--warnings", "-l", page, env=env)
    text = result.stdout
    check(result.stderr.strip() == "", f"the manual page has warnings:\n{result.stderr}")
    check(f"zendrak {version}" in text, "the manual page does not give the version")
    headings = [line for line in text.split("\n") if line in SECTIONS]
    check(headings == SECTIONS, f"the manual page's sections are {headings}, wanted {SECTIONS}")
    for word in ["--champs", "--colour", "--help", "--version", "CHAMPS", "ZENDRAK_COLOUR",
                 "COLORTERM", "stealth bomb"]:
        check(word in text, f"the manual page does not mention {word}")

    with open(os.path.join(root, "share/applications/zendrak.desktop")) as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(entry.get("Exec") == f"{prefix}/games/zendrak",
          f"the desktop entry runs {entry.get('Exec')!r}, not {prefix}/games/zendrak")
    check(entry.get("Terminal") == "true", "the desktop entry does not ask for a terminal")
    check(entry.get("Icon") == "zendrak", "the desktop entry names another icon")
    if shutil.which("desktop-file-validate"):
        run("desktop-file-validate", os.path.join(root, "share/applications/zendrak.desktop"))

    with open(os.path.join(root, "share/icons/hicolor/scalable/apps/zendrak.svg")) as f:
        icon = f.read()
    check(icon.startswith("<svg ") and 'viewBox="' in icon and "^" in icon,
          "the icon is not an SVG picture with the gun in it")
    with open(os.path.join(root, "share/icons/hicolor/256x256/apps/zendrak.png"), "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR" and
          int.from_bytes(head[16:20], "big") == 256 and int.from_bytes(head[20:24], "big") == 256,
          "the 256x256 icon is not a PNG of 256 x 256")


def install_with_prefix(build, source, work, version):
    prefix = os.path.join(work, "prefix")
    run("cmake", "--install", build, "--prefix", prefix)
    check_installed(prefix, prefix, version)


def install_with_destdir(build, source, work, version):
    stage = os.path.join(work, "stage")
    cache = run("cmake", "-L", "-N", build).stdout
    m = re.search(r"^CMAKE_INSTALL_PREFIX:PATH=(.*)$", cache, re.M)
    check(m is not None, "no CMAKE_INSTALL_PREFIX in the build's cache")
    prefix = m.group(1)
    run("cmake", "--install", build, env=dict(os.environ, DESTDIR=stage))
    check_installed(stage + prefix, prefix, version)


def debian_package(build, source, work, version):
    out = os.path.join(work, "package")
    run("cpack", "-G", "DEB", "-B", out, cwd=build)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    check(len(debs) == 1, f"cpack made {debs}")
    deb = os.path.join(out, debs[0])

    def field(name):
        return run("dpkg-deb", "-f", deb, name).stdout.strip()

    check(field("Package") == "zendrak", f"package name {field('Package')!r}")
    check(field("Version") == version, f"package version {field('Version')!r}, news {version}")
    check(field("Section") == "games", f"section {field('Section')!r}")
    depends = field("Depends")
    # dpkg-shlibdeps names the libraries the game links, with their versions.
    for library in ["libc6 (>=", "libstdc++6 (>="]:
        check(library in depends, f"Depends lacks {library}: {depends!r}")
    # The window's SDL2 is loaded only by --window: recommended, and no dependency.
    check("libsdl2" not in depends, f"Depends names SDL2: {depends!r}")
    probe = subprocess.run([os.path.join(build, "zendrak"), "--window"], capture_output=True,
                           text=True, stdin=subprocess.DEVNULL, timeout=20,
                           env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
    if "without SDL2" not in probe.stderr:
        recommends = field("Recommends")
        check(recommends.startswith("libsdl2-2.0-0 (>= 2."),
              f"Recommends does not name SDL2: {recommends!r}")
    listing = run("dpkg-deb", "-c", deb).stdout
    for name in FILES:
        check(f"./usr/{name}" in listing, f"the package lacks /usr/{name}")
    check(re.search(r"^-rwxr-xr-x root/root .* \./usr/games/zendrak$", listing, re.M),
          "the game is not an executable owned by root in the package")

    root = os.path.join(work, "unpacked")
    run("dpkg", "-x", deb, root)
    check_installed(os.path.join(root, "usr"), "/usr", version)


def main():
    if len(sys.argv) != 3:
        print(f"usage: {sys.argv[0]} BUILD_DIR SOURCE_DIR", file=sys.stderr)
        return 2
    build, source = (os.path.abspath(a) for a in sys.argv[1:])
    missing = [tool for tool in ["cmake", "cpack", "man", "dpkg", "dpkg-deb", "dpkg-shlibdeps",
                                 "file"] if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed "
              "(apt-get install man-db dpkg-dev file)")
        return SKIP
    version = released_version(source)
    failed = 0
    for test in [install_with_prefix, install_with_destdir, debian_package]:
        work = tempfile.mkdtemp(prefix="zendrak-install-")
        try:
            test(build, source, work, version)
            print(f"ok   {test.__name__}")
        except Failure as e:
            failed += 1
            print(f"FAIL {test.__name__}: {e}")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
