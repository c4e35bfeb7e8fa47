#!/usr/bin/env python3
"""The game as a player and a packager get it: `cmake --install` with --prefix and with DESTDIR,
and the Debian package from CPack, unpacked with dpkg -x, all from a build of the installed game
(ZENDRAK_CHAMPS=data, as make install and make package build it). In each, the installed game
answers --version with the release the news gives, the manual page reads without a warning and
names the installed doc folder, the desktop entry starts the installed game in a terminal and in
a window, and the copyright and the changelog are Debian's. Started by a normal user from / and
from a folder the player cannot write, it plays, S shows the champions, and CHAMPS is in the
player's data folder. The package passes lintian, the metainfo appstreamcli, where installed.

Where the hall's server is built, CPack makes its package too: the server, its manual page, the
copyright and the changelog, and its systemd unit with the unit's environment file (a conffile).
It passes lintian; the unit passes systemd-analyze (verify, and security's exposure at most 2.0);
the unpacked server, started by a normal user with the unit's own command line and environment
file, serves on loopback and ends on TERM with exit status 0.

    test_install.py BUILD_DIR SOURCE_DIR

Exits 77 (skipped) when a tool it needs is missing, naming it."""

import gzip
import http.client
import os
import pwd
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

SKIP = 77
TESTS_BUILD = None  # the tests' own build, for the rasteriser's pictures

# What every install holds, under its prefix.
FILES = [
    "games/zendrak",
    "share/man/man6/zendrak.6.gz",
    "share/applications/zendrak.desktop",
    "share/icons/hicolor/scalable/apps/zendrak.svg",
    "share/icons/hicolor/256x256/apps/zendrak.png",
    "share/icons/hicolor/48x48/apps/zendrak.png",
    "share/icons/hicolor/32x32/apps/zendrak.png",
    "share/icons/hicolor/24x24/apps/zendrak.png",
    "share/icons/hicolor/16x16/apps/zendrak.png",
    "share/metainfo/org.zendrak.Zendrak.metainfo.xml",
    "share/doc/zendrak/README.md",
    "share/doc/zendrak/NEWS",
    "share/doc/zendrak/copyright",
    "share/doc/zendrak/changelog.gz",
    "share/doc/zendrak/docs/playfield.svg",
    "share/doc/zendrak/docs/window.png",
    "share/doc/zendrak/docs/replays.md",
    "share/games/zendrak/demo.zr",
]
# Skipped parts, with their reasons: the test passes only when none was skipped.
SKIPPED = []

# The manual page's sections, in their order.
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "OPTIONS", "FILES", "ENVIRONMENT",
            "EXIT STATUS"]


Failure = harness.Failure


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(*args, env=None, cwd=None):
    result = subprocess.run(args, capture_output=True, text=True, env=env, cwd=cwd)
    check(result.returncode == 0,
          f"{' '.join(args)}: status {result.returncode}\n{result.stdout}{result.stderr}")
    return result


def released_version(source):
    """The newest release in NEWS and its date: the first line that starts with a version."""
    with open(os.path.join(source, "NEWS")) as f:
        for line in f:
            m = re.match(r"(\d+\.\d+\.\d+) \((\d{4}-\d\d-\d\d)\)", line)
            if m:
                return m.group(1), m.group(2)
    raise Failure("NEWS names no release")


def desktop_groups(path):
    """The desktop entry's groups, each a dict of its keys."""
    groups, group = {}, None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("[") and line.endswith("]"):
                group = groups.setdefault(line[1:-1], {})
            elif "=" in line and group is not None:
                key, value = line.split("=", 1)
                group[key] = value
    return groups


def check_installed(root, prefix, release):
    """root: where the files are on this machine; prefix: where the install put them."""
    version, date = release
    for name in FILES:
        check(os.path.isfile(os.path.join(root, name)), f"{name} not installed under {root}")
    check(not os.path.exists(os.path.join(root, "share/doc/zendrak/LICENSE")),
          "a licence file beside copyright")
    # What a player reads, not what a developer does.
    for name in ["HACKING.md", "docs/performance.md", "docs/architecture.md"]:
        check(not os.path.exists(os.path.join(root, "share/doc/zendrak", name)),
              f"the developers' {name} installed for players")
    doc = os.path.join(root, "share/doc/zendrak")
    with open(os.path.join(doc, "README.md")) as f:
        links = re.findall(r"\]\(([^)#:]+)(?:#[^)]*)?\)", f.read())
    check(links, "the README links to no picture")
    for link in links:
        check(os.path.isfile(os.path.join(doc, link)), f"the installed README's {link} is missing")
    game = os.path.join(root, "games/zendrak")
    check(os.access(game, os.X_OK), f"{game} is not executable")

    out = run(game, "--version").stdout
    check(out.split("\n")[0] == f"zendrak {version}",
          f"the installed game says {out!r}, the news {version}")
    usage = run(game, "--help").stdout
    check("$XDG_DATA_HOME/zendrak" in usage and "current directory" not in usage,
          f"--help of the installed game does not name the data folder:\n{usage}")
    check("on a present-day computer, press I" in usage, "--help does not advise speed I")
    described = run("file", game).stdout
    check(", stripped" in described and "pie executable" in described,
          f"the game is not a stripped position-independent program: {described}")

    page = os.path.join(root, "share/man/man6/zendrak.6.gz")
    env = dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    result = run("man", "--warnings", "-l", page, env=env)
    text = result.stdout
    check(result.stderr.strip() == "", f"the manual page has warnings:\n{result.stderr}")
    check(f"zendrak {version}" in text, "the manual page does not give the version")
    headings = [line for line in text.split("\n") if line in SECTIONS]
    check(headings == SECTIONS, f"the manual page's sections are {headings}, wanted {SECTIONS}")
    for word in ["--champs", "--colour", "--help", "--version", "CHAMPS", "ZENDRAK_COLOUR",
                 "COLORTERM", "stealth bomb", "$XDG_DATA_HOME/zendrak/CHAMPS",
                 "~/.local/share/zendrak/CHAMPS", "on a present-day computer, press I",
                 f"The README in {prefix}/share/doc/zendrak tells more"]:
        check(word in text, f"the manual page does not say {word!r}")
    check("in the current directory" not in text, "the manual page says CHAMPS is here")
    synopsis = text.split("\nSYNOPSIS\n")[1].split("\nDESCRIPTION\n")[0]
    for word in ["--colour", "--champs", "--window", "--aspect", "--full-screen", "--record",
                 "--replay", "--verify", "--demo", "--help", "--version"]:
        check(word in synopsis, f"the manual page's SYNOPSIS lacks {word}:\n{synopsis}")
    check("ZENDRAK_FRAME_RATE" in text.split("\nENVIRONMENT\n")[1],
          "the manual page's ENVIRONMENT lacks ZENDRAK_FRAME_RATE")

    entry_file = os.path.join(root, "share/applications/zendrak.desktop")
    groups = desktop_groups(entry_file)
    entry = groups.get("Desktop Entry", {})
    # The window works wherever the package's recommends are installed; the terminal is an
    # action that opens one of 80 x 25 (a menu's terminal would open at 80 x 24).
    check(entry.get("Exec") == f"{prefix}/games/zendrak --window",
          f"the desktop entry runs {entry.get('Exec')!r}, not {prefix}/games/zendrak --window")
    check(entry.get("Terminal") == "false", "the desktop entry asks for a terminal")
    check(entry.get("Icon") == "zendrak", "the desktop entry names another icon")
    check("defence" not in open(entry_file).read(), "the desktop entry says defence")
    actions = [a for a in entry.get("Actions", "").split(";") if a]
    terminals = [groups.get(f"Desktop Action {a}", {}) for a in actions]
    check(any(t.get("Name") == "Play in a terminal" and
              t.get("Exec") == f"x-terminal-emulator -geometry 80x25 -e {prefix}/games/zendrak"
              for t in terminals),
          f"no action \"Play in a terminal\" of 80 x 25: {actions} {terminals}")
    if shutil.which("desktop-file-validate"):
        run("desktop-file-validate", entry_file)
    metainfo = os.path.join(root, "share/metainfo/org.zendrak.Zendrak.metainfo.xml")
    with open(metainfo) as f:
        info = f.read()
    check(f'<release version="{version}" date="{date}"/>' in info,
          "the metainfo does not give the release of the news")
    check("<launchable type=\"desktop-id\">zendrak.desktop</launchable>" in info,
          "the metainfo does not name the desktop entry")
    if shutil.which("appstreamcli"):
        run("appstreamcli", "validate", "--no-net", metainfo)
    else:
        SKIPPED.append("appstreamcli not installed (apt-get install appstream)")

    with open(os.path.join(root, "share/doc/zendrak/copyright")) as f:
        copyright = f.read()
    check(copyright.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "copyright is not in Debian's machine-readable format")
    for words in ["Files: *\n", "License: Expat\n", "Files: src/frontends/pixels/Font.cpp\n",
                  "Copyright: 2000, 2001 Dmitry Bolkhovityanov\n",
                  " Except as contained in this notice, the name of Dmitry Bolkhovityanov\n"]:
        check(words in copyright, f"copyright lacks {words!r}")
    with gzip.open(os.path.join(root, "share/doc/zendrak/changelog.gz"), "rt") as f:
        changelog = f.read().split("\n")
    check(changelog[0] == f"zendrak ({version}) unstable; urgency=medium",
          f"the changelog starts {changelog[0]!r}")
    signed = [line for line in changelog if line.startswith(" -- ")]
    day = subprocess.run(["date", "-u", "-d", date, "+%a, %d %b %Y"], capture_output=True,
                         text=True).stdout.strip()
    check(signed and re.fullmatch(r" -- [^<]+ <[^@>]+@[^>]+\.[a-z]+>  " + re.escape(day) +
                                  r" 00:00:00 \+0000", signed[0]),
          f"the changelog's first entry is signed {signed[:1]}, not on {day}")

    play_as_a_player(game)


def play_as_a_player(game):
    """The installed game, started by a normal user from / and from a folder it cannot write:
    it plays, S shows the table, and CHAMPS is in the data folder, XDG_DATA_HOME's when that is
    an absolute path, else ~/.local/share's."""
    if shutil.which("tmux") is None:
        SKIPPED.append("tmux not installed: the installed game not played")
        return
    prefix = ""
    if os.geteuid() == 0:
        if shutil.which("setpriv") is None:
            SKIPPED.append("running as root without setpriv (util-linux): no normal user to play")
            return
        user = pwd.getpwnam("nobody")
        prefix = f"setpriv --reuid={user.pw_uid} --regid={user.pw_gid} --clear-groups"
    else:
        user = pwd.getpwuid(os.geteuid())
    # The path to the game, for a user who does not own it (the test's own folders are the
    # owner's alone).
    folder = os.path.dirname(game)
    while folder != "/":
        mode = os.stat(folder).st_mode & 0o7777
        if mode & 0o005 != 0o005:
            os.chmod(folder, mode | 0o055)
        folder = os.path.dirname(folder)
    read_only = os.path.dirname(game)  # the games folder, which the player may only read
    os.chmod(read_only, 0o555)
    try:
        for start, data, absolute in [("/", "xdg/data", True), (read_only, "relative/data", False)]:
            play_from(game, user, prefix, start, data, absolute)
    finally:
        os.chmod(read_only, 0o755)


def play_from(game, user, prefix, start, data, absolute):
    """Plays to the first pause and shows the table, started in start with XDG_DATA_HOME the
    folder data in the player's home (absolute), or data as it stands (relative)."""
    home = tempfile.mkdtemp(prefix="zendrak-player-")
    try:
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")  # the sound goes nowhere
        os.chown(home, user.pw_uid, user.pw_gid)
        os.chown(os.path.join(home, ".asoundrc"), user.pw_uid, user.pw_gid)
        xdg = os.path.join(home, data) if absolute else data
        want = os.path.join(home, data if absolute else ".local/share", "zendrak", "CHAMPS")
        before = set(os.listdir(start))
        with harness.Game(game, env={"HOME": home, "XDG_DATA_HOME": xdg}, prefix=prefix,
                          cwd=start) as played:
            what = f"started in {start} with XDG_DATA_HOME={xdg}"
            try:
                harness.to_name_prompt(played, speed="i")
                played.send_text("Ace")
                played.send("Enter")
                played.wait_for("Any key           <S>core", row=3, col=20)
                played.send("s")
                played.wait_for("Champs Row", row=1, col=35)
                played.wait_for("Vaxel", row=4, col=25)
                played.send("x")
                played.wait_for("Any key           <S>core", row=3, col=20)
                played.send("Escape")
                status, _ = played.wait_exit()
            except harness.Failure as e:
                raise Failure(f"{what}: {e}")
            check(status == 0, f"{what}: status {status}\n{played.dump()}")
        check(os.path.isfile(want) and os.path.getsize(want) == 75,
              f"{what}: no seeded CHAMPS at {want}")
        check(os.stat(want).st_uid == user.pw_uid, f"{what}: CHAMPS not the player's")
        check(os.stat(os.path.dirname(want)).st_mode & 0o777 == 0o700,
              f"{what}: the zendrak data folder is not the player's alone")
        made = set(os.listdir(start)) - before
        check(not made & {"CHAMPS", "relative"}, f"{what}: the game made {made} in {start}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def installed_build(build, source):
    """The build of the installed game beside the tests' own: CHAMPS in the data folder, as
    make install and make package build it. Kept under the tests' build, so that a second run
    builds only what changed."""
    where = os.path.join(build, "installed-game")
    run("cmake", "-S", source, "-B", where, "-DCMAKE_BUILD_TYPE=Release", "-DZENDRAK_CHAMPS=data",
        "-DZENDRAK_TESTS=OFF", "-DZENDRAK_BENCH=OFF", "-DZENDRAK_WEB=OFF",
        "-DCMAKE_INSTALL_PREFIX=/usr/local")
    run("cmake", "--build", where, "-j", "4", "--target", "zendrak")
    return where


def install_with_prefix(build, source, work, release):
    prefix = os.path.join(work, "prefix")
    run("cmake", "--install", build, "--prefix", prefix)
    check_installed(prefix, prefix, release)
    launch_from_menu(prefix)


def launch_from_menu(prefix):
    """The desktop entry's main action run as a menu runs it (dex, on Xvfb under openbox): the
    game's window comes up with the opening notice as the rasteriser draws it."""
    expected_tool = os.path.join(TESTS_BUILD, "tests", "frontends", "web", "web_expected_screen")
    missing = [tool for tool in ["dex", "openbox", "xprop", "Xvfb", "xdotool", "xwd", "convert"]
               if shutil.which(tool) is None]
    if missing or not os.path.exists(expected_tool):
        SKIPPED.append(f"{', '.join(missing) or expected_tool} missing (apt-get install dex "
                       f"openbox x11-utils xvfb xdotool x11-apps imagemagick): the menu's "
                       f"entry not launched")
        return
    import window_harness as wh
    out = tempfile.mkdtemp(prefix="zendrak-notice-")
    try:
        run(expected_tool, os.path.join(out, "notice.rgba"))
        with open(os.path.join(out, "notice.rgba"), "rb") as f:
            data = f.read()
    finally:
        shutil.rmtree(out, ignore_errors=True)
    size = 720 * 400 * 4
    pictures = [wh.Shot(720, 400, data[i:i + size], step=4) for i in range(0, len(data), size)]

    def shows_the_notice(shot):
        return any(all(wh.cell_pixels(shot, row, col) ==
                       wh.cell_pixels(picture, row, col, scale=1)
                       for row in range(1, 26) for col in range(1, 81))
                   for picture in pictures)

    entry = os.path.join(prefix, "share/applications/zendrak.desktop")
    # dex -w stays while the game runs, as a menu's launcher would not, so that the game is
    # the test's to end.
    try:
        with wh.WindowGame(None, command=["dex", "-w", entry], screen=(1920, 1080),
                           window_manager=True) as game:
            game.wait_for(shows_the_notice, "the opening notice as the rasteriser draws it",
                          timeout=20)
            print(f"the menu's entry to the opening notice: "
                  f"{time.monotonic() - game.started:.2f} s")
    except wh.Failure as e:
        raise Failure(f"the desktop entry run as a menu runs it: {e}")
    terminal_action(prefix, wh)


def terminal_action(prefix, wh):
    """The entry's action "Play in a terminal" opens the system's terminal at 80 x 25, where
    the game plays (a terminal of its default 80 x 24 shows only the notice asking for more)."""
    if shutil.which("x-terminal-emulator") is None:
        SKIPPED.append("no x-terminal-emulator (apt-get install xterm): the terminal action "
                       "not run")
        return
    game = os.path.realpath(os.path.join(prefix, "games/zendrak"))
    groups = desktop_groups(os.path.join(prefix, "share/applications/zendrak.desktop"))
    command = groups["Desktop Action terminal"]["Exec"].split()
    x = wh.XServer(1920, 1080)
    played = None
    env = dict(os.environ, DISPLAY=x.display)
    env.pop("WAYLAND_DISPLAY", None)
    launcher = subprocess.Popen(command, env=env, start_new_session=True,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        size, played = None, None
        while size is None:
            check(time.monotonic() < deadline, f"{' '.join(command)}: no game in a terminal")
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    if os.readlink(f"/proc/{pid}/exe") == game:
                        played = int(pid)
                        said = subprocess.run(["stty", "-F", f"/proc/{pid}/fd/0", "size"],
                                              capture_output=True, text=True).stdout.split()
                        # The game may be there before its terminal answers: look again.
                        size = said if len(said) == 2 else None
                except OSError:
                    continue
            time.sleep(0.05)
        rows, cols = (int(n) for n in size)
        check(rows >= 25 and cols >= 80, f"the terminal action's terminal is {cols} x {rows}")
    finally:
        if played is not None:
            os.kill(played, signal.SIGTERM)  # the game this test started, by its id
        os.killpg(launcher.pid, signal.SIGKILL)
        launcher.wait()
        x.close()


def install_with_destdir(build, source, work, release):
    stage = os.path.join(work, "stage")
    cache = run("cmake", "-L", "-N", build).stdout
    m = re.search(r"^CMAKE_INSTALL_PREFIX:PATH=(.*)$", cache, re.M)
    check(m is not None, "no CMAKE_INSTALL_PREFIX in the build's cache")
    prefix = m.group(1)
    run("cmake", "--install", build, env=dict(os.environ, DESTDIR=stage))
    check_installed(stage + prefix, prefix, release)


def debian_package(build, source, work, release):
    version = release[0]
    out = os.path.join(work, "package")
    run("cpack", "-G", "DEB", "-B", out, cwd=build)
    debs = {run("dpkg-deb", "-f", os.path.join(out, f), "Package").stdout.strip():
            os.path.join(out, f) for f in os.listdir(out) if f.endswith(".deb")}
    hall = os.path.isdir(os.path.join(build, "src", "hall"))
    wanted = {"zendrak", "zendrak-hall"} if hall else {"zendrak"}
    check(set(debs) == wanted, f"cpack made packages {sorted(debs)}, not {sorted(wanted)}")
    deb = debs["zendrak"]
    if hall:
        hall_package(debs["zendrak-hall"], version, work)
    else:
        SKIPPED.append("the hall's server not built: its package not made")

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
    lintian(deb)

    root = os.path.join(work, "unpacked")
    run("dpkg", "-x", deb, root)
    check_installed(os.path.join(root, "usr"), "/usr", release)


def lintian(deb):
    """Every tag shown (-EvIL +pedantic); an error or a warning fails."""
    if shutil.which("lintian") is None:
        SKIPPED.append("lintian not installed (apt-get install lintian)")
        return
    result = subprocess.run(["lintian", "-EvIL", "+pedantic", "--fail-on", "error,warning", deb],
                            capture_output=True, text=True)
    tags = [line for line in result.stdout.split("\n") if re.match(r"[EWIPX]: ", line)]
    check(result.returncode == 0 and not [t for t in tags if t[0] in "EW"],
          f"lintian {os.path.basename(deb)}: status {result.returncode}\n" + "\n".join(tags) +
          result.stderr)


# The hall's package: what it holds, and the mode of each.
HALL_FILES = {
    "usr/bin/zendrak-hall": "-rwxr-xr-x",
    "usr/share/man/man1/zendrak-hall.1.gz": "-rw-r--r--",
    "usr/share/doc/zendrak-hall/copyright": "-rw-r--r--",
    "usr/share/doc/zendrak-hall/changelog.gz": "-rw-r--r--",
    "usr/share/doc/zendrak-hall/hall.md": "-rw-r--r--",
    "lib/systemd/system/zendrak-hall.service": "-rw-r--r--",
    "etc/default/zendrak-hall": "-rw-r--r--",
}


def hall_package(deb, version, work):
    def field(name):
        return run("dpkg-deb", "-f", deb, name).stdout.strip()

    check(field("Version") == version, f"the hall's version {field('Version')!r}, news {version}")
    check(field("Source") == "zendrak", f"the hall's source {field('Source')!r}")
    depends = field("Depends")
    for library in ["libc6 (>=", "libstdc++6 (>=", "libsqlite3-0 (>=", "libssl3 (>="]:
        check(library in depends, f"the hall's Depends lacks {library}: {depends!r}")
    check("sdl" not in depends + field("Recommends"), f"the hall names SDL2: {depends!r}")
    listing = run("dpkg-deb", "-c", deb).stdout
    for name, mode in HALL_FILES.items():
        check(re.search(rf"^{mode} root/root .* \./{re.escape(name)}$", listing, re.M),
              f"the hall's package lacks /{name} ({mode}, root's)")
    control = os.path.join(work, "hall-control")
    run("dpkg-deb", "-e", deb, control)
    with open(os.path.join(control, "conffiles")) as f:
        check(f.read().split() == ["/etc/default/zendrak-hall"],
              "the environment file is not the package's one conffile")
    lintian(deb)

    root = os.path.join(work, "hall")
    run("dpkg", "-x", deb, root)
    env = dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    page = run("man", "--warnings", "-l",
               os.path.join(root, "usr/share/man/man1/zendrak-hall.1.gz"), env=env)
    check(page.stderr.strip() == "", f"the hall's manual page has warnings:\n{page.stderr}")
    check("zendrak-hall serve" in page.stdout, "the hall's manual page gives no serve")
    with gzip.open(os.path.join(root, "usr/share/doc/zendrak-hall/changelog.gz"), "rt") as f:
        first = f.readline().rstrip("\n")
    check(first == f"zendrak ({version}) unstable; urgency=medium",
          f"the hall's changelog starts {first!r}")
    server = os.path.join(root, "usr/bin/zendrak-hall")
    described = run("file", server).stdout
    check(", stripped" in described and "pie executable" in described,
          f"the server is not a stripped position-independent program: {described}")

    unit_file = os.path.join(root, "lib/systemd/system/zendrak-hall.service")
    with open(unit_file) as f:
        unit = f.read()
    starts = re.findall(r"^ExecStart=(.*)$", unit, re.M)
    check(len(starts) == 1 and starts[0].startswith("/usr/bin/zendrak-hall serve "),
          f"the unit does not start the installed server: {starts}")
    if shutil.which("systemd-analyze"):
        # The unit as installed, but for the server's path (systemd checks that it exists).
        here = os.path.join(work, "zendrak-hall.service")
        with open(here, "w") as f:
            f.write(unit.replace("ExecStart=/usr/bin/zendrak-hall ", f"ExecStart={server} "))
        result = subprocess.run(["systemd-analyze", "verify", "--man=no", here],
                                capture_output=True, text=True)
        check(result.returncode == 0 and not (result.stdout + result.stderr).strip(),
              f"systemd-analyze verify: status {result.returncode}\n"
              f"{result.stdout}{result.stderr}")
        result = subprocess.run(["systemd-analyze", "security", "--offline=yes",
                                 "--threshold=20", here], capture_output=True, text=True)
        exposure = re.search(r"Overall exposure level for \S+: ([0-9.]+)", result.stdout)
        check(result.returncode == 0 and exposure,
              f"the unit's exposure is over 2.0:\n{result.stdout}{result.stderr}")
    else:
        SKIPPED.append("systemd-analyze not installed (apt-get install systemd)")
    serve_as_the_unit(server, starts[0], os.path.join(root, "etc/default/zendrak-hall"), work)


def unit_command(command, environment):
    """The unit's command line as systemd expands it: ${NAME} is one word, $NAME a word for each
    word of its value."""
    words = []
    for word in command.split():
        m = re.fullmatch(r"\$\{(\w+)\}|\$(\w+)", word)
        if m and m.group(1):
            words.append(environment.get(m.group(1), ""))
        elif m:
            words.extend(environment.get(m.group(2), "").split())
        else:
            words.append(word)
    return words


def first_line(fd, timeout):
    """What a program wrote to fd up to its first line end, waiting at most timeout seconds."""
    data, deadline = b"", time.monotonic() + timeout
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 4096)
        if not chunk:
            break
        data += chunk
    return data.decode(errors="replace")


def serve_as_the_unit(server, command, defaults, work):
    """The unpacked server started by a normal user with the unit's command line and the
    packaged environment file, as an administrator who chose the address would have it: it
    listens, answers, and ends on TERM with status 0."""
    environment = {}
    with open(defaults) as f:
        for line in f:
            m = re.fullmatch(r"(\w+)=(.*)", line.strip())
            if m:
                environment[m.group(1)] = m.group(2)
    check("ZENDRAK_HALL_LISTEN" in environment and "ZENDRAK_HALL_OPTIONS" in environment,
          f"the environment file sets {sorted(environment)}")
    environment["ZENDRAK_HALL_LISTEN"] = "127.0.0.1:0"
    state = os.path.join(work, "state")
    os.mkdir(state, 0o700)
    words = [w.replace("/var/lib/zendrak-hall", state) for w in unit_command(command, environment)]
    words[0] = server
    kwargs = {}
    if os.geteuid() == 0:
        user = pwd.getpwnam("nobody")
        os.chown(state, user.pw_uid, user.pw_gid)
        for folder in [work, os.path.dirname(server)]:
            os.chmod(folder, os.stat(folder).st_mode | 0o055)
        kwargs = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}
    process = subprocess.Popen(words, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, cwd=state, **kwargs)
    try:
        log = first_line(process.stderr.fileno(), 15)
        m = re.match(r"zendrak-hall: listening on http://127\.0\.0\.1:(\d+)/\n", log)
        check(m, f"the unit's command {words} did not listen: {log!r}")
        connection = http.client.HTTPConnection("127.0.0.1", int(m.group(1)), timeout=10)
        connection.request("GET", "/healthz")
        answer = connection.getresponse()
        body = answer.read().decode()
        connection.close()
        check(answer.status == 200 and body.strip() == "ok",
              f"GET /healthz answered {answer.status} {body!r}")
        check(os.path.isfile(os.path.join(state, "hall.sqlite")), "no store in the state folder")
        process.terminate()
        _, rest = process.communicate(timeout=15)
        log += rest.decode(errors="replace")
        check(process.returncode == 0 and "zendrak-hall: stopped" in log,
              f"the server ended on TERM with status {process.returncode}:\n{log}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def main():
    if len(sys.argv) != 3:
        print(f"usage: {sys.argv[0]} BUILD_DIR SOURCE_DIR", file=sys.stderr)
        return 2
    build, source = (os.path.abspath(a) for a in sys.argv[1:])
    global TESTS_BUILD
    TESTS_BUILD = build
    missing = [tool for tool in ["cmake", "cpack", "man", "dpkg", "dpkg-deb", "dpkg-shlibdeps",
                                 "file"] if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed "
              "(apt-get install man-db dpkg-dev file)")
        return SKIP
    release = released_version(source)
    try:
        installed = installed_build(build, source)
    except Failure as e:
        print(f"FAIL the installed game's build: {e}")
        return 1
    failed = 0
    for test in [install_with_prefix, install_with_destdir, debian_package]:
        work = tempfile.mkdtemp(prefix="zendrak-install-")
        try:
            test(installed, source, work, release)
            print(f"ok   {test.__name__}")
        except Failure as e:
            failed += 1
            print(f"FAIL {test.__name__}: {e}")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if failed:
        return 1
    if SKIPPED:
        print("skipped: " + "; ".join(sorted(set(SKIPPED))))
        return SKIP
    return 0


if __name__ == "__main__":
    sys.exit(main())
