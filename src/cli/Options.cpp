/*
 * Turns the command line and the environment into the choices the program starts from, and answers
 * the runs that end with a text instead of a game. parseOptions() walks the words from left to
 * right, fills one Options and returns at the first mistake with the fail action; combinations
 * that depend on several words are checked after the walk. Choosing colours, a frame rate or a
 * table's place works on environment values passed in as arguments, and the one-argument
 * champsPlace() is the wrapper that fetches them from the process. answerWithoutPlaying() prints
 * the error, help or version and gives the exit status.
 */
#include "cli/Options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <pwd.h>
#include <unistd.h>

#include "console/Replay.h"

namespace zendrak {

namespace {

// Shared by the walk, which meets a second --replay or --verify, and by the check after it, which
// meets --demo beside either.
constexpr const char* kOneSource = "use one of '--replay', '--verify' and '--demo' at a time";

// Names match exactly, case included. What nullopt means is the caller's choice: the environment's
// value is ignored, the option's is an error.
std::optional<ColourMode> colourModeNamed(std::string_view name) {
    if (name == "16") {
        return ColourMode::sixteen;
    }
    if (name == "256") {
        return ColourMode::xterm256;
    }
    if (name == "24bit" || name == "truecolor" || name == "truecolour" || name == "rgb") {
        return ColourMode::rgb;
    }
    return std::nullopt;
}

// Starts from a fresh Options, so nothing parsed before the mistake is carried along with the
// error.
Options failure(std::string message) {
    Options options;
    options.action = Options::Action::fail;
    options.error = std::move(message);
    return options;
}

// One source of keys at a time, and a verify plays without a display to record from.
Options checkReplayOptions(Options options) {
    // --verify keeps its file in replay as well, so this also refuses --verify with --demo.
    // Checking after the walk makes the order of the words irrelevant.
    if (options.replay && options.demo) {
        return failure(kOneSource);
    }
    // --record beside --replay passes: a watched replay can be recorded, along with the game the
    // player goes on with.
    if (options.record && (options.demo || options.action == Options::Action::verify)) {
        return failure("option '--record' records a game played, not a demo or a verify");
    }
    return options;
}

} // namespace

// Expects the program's name in argv[0] and skips it. A repeated --colour, --palette, --champs,
// --record or --settings replaces the earlier value, while a second --replay or --verify is
// refused.
Options parseOptions(int argc, const char* const* argv, const char* colourEnv) {
    Options options;
    // Read before the words, so a later --colour overwrites it. An empty variable counts as one
    // that is not set.
    if (colourEnv != nullptr && *colourEnv != '\0') {
        // An unknown value in the environment is ignored: the player's shell may be shared
        // with another version of the game.
        options.colour = colourModeNamed(colourEnv);
    }
    bool optionsEnd = false; // after "--" every word is an operand
    for (int i = 1; i < argc; ++i) {
        // The views point into argv and copy nothing; values that are kept are made into strings
        // of their own below.
        const std::string_view arg = argv[i];
        // The game takes no file or word of its own: an operand is a mistake, said as one.
        if (optionsEnd || !arg.starts_with("-") || arg == "-") {
            return failure("extra operand '" + printableText(arg) + "'");
        }
        // Only the first "--" ends up here. A second one meets the operand test above, since
        // optionsEnd is already set.
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        std::string_view value;
        bool hasValue = false;
        std::string_view name = arg;
        if (arg.starts_with("--")) {
            // Cut at the first '=', so --champs=a=b names the file a=b. Short options are not cut:
            // -h=x is an unrecognized option.
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                hasValue = true;
            }
        }
        // Gives the value after '=' or else takes the next word, moving i past it so that the loop
        // does not read it as an option. For "zendrak --champs F", i goes from 1 to 2 and the loop
        // ends at 3. The word is taken whatever it looks like: "--champs --demo" names a file
        // called --demo. False means that no word was left.
        const auto takeValue = [&]() -> bool {
            if (hasValue) {
                return true;
            }
            if (i + 1 < argc) {
                value = argv[++i];
                hasValue = true;
                return true;
            }
            return false;
        };
        if (name == "--help" || name == "-h") {
            // takeValue() has not run at this point, so hasValue can only mean a value written
            // after '='.
            if (hasValue) {
                return failure("option '--help' takes no value");
            }
            // Help and version return at once, so the words after them go unread: "--help --bogus"
            // shows the help, while "--bogus --help" is a mistake.
            options.action = Options::Action::help;
            return options;
        }
        if (name == "--version" || name == "-V") {
            if (hasValue) {
                return failure("option '--version' takes no value");
            }
            options.action = Options::Action::version;
            return options;
        }
        // Both spellings are accepted, and the message below repeats the one the player typed.
        if (name == "--colour" || name == "--color") {
            if (!takeValue()) {
                return failure("option '" + std::string(name) +
                               "' needs a value: 16, 256 or 24bit");
            }
            const auto mode = colourModeNamed(value);
            // "--colour=" also ends here: an empty value counts as given, but it names no mode.
            if (!mode) {
                return failure("unknown colour mode '" + printableText(value) +
                               "' (use 16, 256 or 24bit)");
            }
            options.colour = mode;
        } else if (name == "--palette") {
            if (!takeValue()) {
                return failure("option '--palette' needs a palette's name");
            }
            options.palette = paletteNamed(value);
            if (!options.palette) {
                return failure("unknown palette '" + printableText(value) +
                               "' (use vga, deuteranopia, protanopia, tritanopia, "
                               "high-contrast or monochrome)");
            }
        } else if (name == "--no-blink" || name == "--reduce-flashing") {
            if (hasValue) {
                return failure("option '" + std::string(name) + "' takes no value");
            }
            if (name == "--no-blink") {
                options.blink = false;
            } else {
                options.reduceFlashing = true;
            }
        } else if (name == "--champs") {
            // takeValue() has to run first, because it fills the value the second test looks at.
            // The empty test refuses "--champs=".
            if (!takeValue() || value.empty()) {
                return failure("option '--champs' needs a file name");
            }
            options.champs = std::string(value);
        } else if (name == "--record" || name == "--replay" || name == "--verify") {
            if (!takeValue() || value.empty()) {
                return failure("option '" + std::string(name) + "' needs a file name");
            }
            // A replay already set came from an earlier --replay or --verify, so any second one is
            // refused, even for the same file.
            if (name != "--record" && options.replay) {
                return failure(kOneSource);
            }
            if (name == "--record") {
                options.record = std::string(value);
            } else {
                options.replay = std::string(value);
                // Only --verify changes the action; a watched replay leaves it as it was.
                options.action = name == "--verify" ? Options::Action::verify : options.action;
            }
        } else if (name == "--demo") {
            if (hasValue) {
                return failure("option '--demo' takes no value");
            }
            options.demo = true;
        } else if (name == "--window" || name == "--aspect" || name == "--full-screen") {
            if (hasValue) {
                return failure("option '" + std::string(name) + "' takes no value");
            }
            // The window's own options imply it: the terminal would only ignore them.
            options.frontEnd = FrontEndChoice::window;
            if (name == "--aspect") {
                options.aspect = true;
            } else if (name == "--full-screen") {
                options.fullScreen = true;
            }
        } else if (name == "--settings") {
            // The settings' options.
            if (!takeValue() || value.empty()) {
                return failure("option '--settings' needs a file name");
            }
            options.settingsFile = std::string(value);
        } else if (name == "--settings-show" || name == "--mute") {
            if (hasValue) {
                return failure("option '" + std::string(name) + "' takes no value");
            }
            if (name == "--mute") {
                options.mute = true;
            } else {
                options.action = Options::Action::showSettings;
            }
        } else {
            // Shows the whole word, with any '=' and value, not just the name cut from it.
            return failure("unrecognized option '" + printableText(arg) + "'");
        }
    }
    return checkReplayOptions(options);
}

// Accepts plain digits from 1 to 240 and answers 60 for everything else: "144" gives 144 and
// "0120" gives 120, but "0", "241", "+30" and "30fps" give 60.
int terminalFrameRate(const char* rate) {
    constexpr int kDefault = 60;
    constexpr int kMost = 240;
    if (rate == nullptr || *rate == '\0') {
        return kDefault;
    }
    int value = 0;
    for (const char* c = rate; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return kDefault;
        }
        value = value * 10 + (*c - '0');
        // Tested after each digit, so value is at most 240 before the next one and at most 2409
        // after it: a long run of digits cannot overflow the int.
        if (value > kMost) {
            return kDefault;
        }
    }
    return value >= 1 ? value : kDefault;
}

ColourMode chooseColourMode(const Options& options, const char* colorTermEnv, const char* termEnv) {
    // Set by --colour or by the variable given to parseOptions(); either one goes before what the
    // terminal says of itself.
    if (options.colour) {
        return *options.colour;
    }
    if (colorTermEnv != nullptr) {
        const std::string_view said = colorTermEnv;
        if (said == "truecolor" || said == "24bit") {
            return ColourMode::rgb;
        }
    }
    // xterm-256color, screen-256color, tmux-256color...: the terminfo names of terminals with
    // the standard 256 colours.
    if (termEnv != nullptr && std::string_view(termEnv).ends_with("-256color")) {
        return ColourMode::xterm256;
    }
    return ColourMode::sixteen;
}

// Fixed when the program is built. The functions below take the home as an argument too, so either
// answer can be had from one build.
ChampsHome builtChampsHome() {
#ifdef ZENDRAK_CHAMPS_IN_DATA_FOLDER
    return ChampsHome::dataFolder;
#else
    return ChampsHome::currentFolder;
#endif
}

// The second member of the result tells DiskChampsFile whether folders may be made. It is true
// only for the data folder, which may not exist yet; a file the player named, or one in the
// current directory, gets no folders made for it.
ChampsPlace champsPlace(const Options& options, ChampsHome home, const char* xdgDataHome,
                        const char* homeFolder) {
    if (options.champs) {
        return {*options.champs, false};
    }
    if (home == ChampsHome::currentFolder) {
        return {"CHAMPS", false};
    }
    // A relative path is passed over, as the XDG base directory rules ask; a null or an empty one
    // fails the same test.
    const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
    std::string data;
    if (absolute(xdgDataHome)) {
        data = xdgDataHome;
    } else if (absolute(homeFolder)) {
        // /home/player gives /home/player/.local/share, and a home of "/" gives /.local/share
        // without a doubled slash.
        data = std::string(homeFolder) + (std::string_view(homeFolder).ends_with('/') ? "" : "/") +
               ".local/share";
    } else {
        // With no usable folder from either variable, the table falls back to the current
        // directory.
        return {"CHAMPS", false};
    }
    // Makes /data and /data/ lead to the same /data/zendrak/CHAMPS.
    if (!data.ends_with('/')) {
        data += '/';
    }
    return {data + "zendrak/CHAMPS", true};
}

ChampsPlace champsPlace(const Options& options) {
    const char* homeFolder = std::getenv("HOME");
    // The user database is asked only when HOME is missing. A HOME that is set but empty is passed
    // on and fails the absolute test. pw_dir points into storage that a later getpwuid call may
    // overwrite, so it is used straight away.
    if (homeFolder == nullptr) {
        if (const passwd* user = ::getpwuid(::getuid()); user != nullptr) {
            homeFolder = user->pw_dir;
        }
    }
    return champsPlace(options, builtChampsHome(), std::getenv("XDG_DATA_HOME"), homeFolder);
}

std::string usageText() {
    return usageText(builtChampsHome());
}

std::string usageText(ChampsHome home) {
    // Goes on from the line ending in "FILE " and brings its own line breaks, with its later lines
    // indented to the column of the other descriptions.
    const char* champsDefault = home == ChampsHome::currentFolder
                                    ? "(default: CHAMPS in the\n"
                                      "                  current directory)\n"
                                    : "(default: CHAMPS in\n"
                                      "                  $XDG_DATA_HOME/zendrak, or in\n"
                                      "                  ~/.local/share/zendrak)\n";
    // The limits, defaults and names here are written out by hand, not taken from the code: a
    // change to the frame rates, colour modes, palettes or options above has to be made in this
    // text too.
    return std::string("Usage: zendrak [OPTION]...\n") +
           "Defend the oil refinery against falling missiles, aircraft, satellites and a\n"
           "radar guided cruise missile, with the AA gun on the ground. It needs a terminal\n"
           "of at least 80 x 25.\n"
           "\n"
           "Options:\n"
           "  --colour MODE   colours as 16 (the terminal's own palette), 256 (the nearest\n"
           "                  of the standard 256) or 24bit (the exact text-mode palette);\n"
           "                  default: 24bit where COLORTERM says truecolor or 24bit,\n"
           "                  else 256 where TERM ends in -256color, else 16\n"
           "  --palette NAME  the sixteen colours as vga (the text mode's, the default),\n"
           "                  deuteranopia, protanopia, tritanopia, high-contrast or\n"
           "                  monochrome; in the window, and in a terminal of 24-bit or\n"
           "                  256 colours\n"
           "  --no-blink      blinking cells show steadily\n"
           "  --reduce-flashing  the net, the bar and the full-screen colours dimmed\n"
           "  --champs FILE   keep the champions table in FILE " +
           std::string(champsDefault) +
           "  --window        play in a window of its own instead of the terminal\n"
           "  --aspect        the window keeps the 4:3 shape of the monitors of the time\n"
           "                  (implies --window)\n"
           "  --full-screen   the window starts full screen (Alt+Enter toggles it;\n"
           "                  implies --window)\n"
           "  --record FILE   record the game played to FILE, as a replay\n"
           "                  ('zendrak-hall submit URL FILE' sends it to a hall of fame)\n"
           "  --replay FILE   play the replay in FILE back (Esc ends it); when its keys\n"
           "                  run out, the game is yours to go on with\n"
           "  --verify FILE   play the replay in FILE without a screen and print its\n"
           "                  score, level and keys; exit 1 where its end line differs\n"
           "  --demo          a game that plays itself, until any key\n"
           "  --settings FILE read the settings from FILE (default:\n"
           "                  $XDG_CONFIG_HOME/zendrak/settings.toml, or in\n"
           "                  ~/.config/zendrak)\n"
           "  --settings-show print every setting and where it came from, and exit\n"
           "  --mute          play silent (Alt+M unmutes)\n"
           "  -h, --help      show this help and exit\n"
           "  -V, --version   show the version and exit\n"
           "\n"
           "Keys: A to I at the start name the speed of your computer (A the fastest\n"
           "play); on a present-day computer, press I. In play, Left and Right move the\n"
           "gun, Down stops it, space fires, S raises a shield, B drops a stealth bomb.\n"
           "At the level pause any key plays, S shows the champions, F1 (or ;) the help\n"
           "pages. After a lost gun, C goes on. Esc ends the program at the speed\n"
           "screen, at the level pause, in play and after a lost gun; on the help\n"
           "pages and the champions table it is a key like any other.\n"
           "\n"
           "Settings: keys, sound, palette and more in the settings file (TOML; see\n"
           "settings.md and the manual); an option wins over the environment, which\n"
           "wins over the file.\n"
           "\n"
           "Environment: ZENDRAK_COLOUR (16, 256 or 24bit) as --colour; COLORTERM, TERM;\n"
           "ZENDRAK_FRAME_RATE the terminal's frames a second, 1 to 240 (default 60);\n"
           "NO_COLOR (set: the monochrome palette, unless --palette names another);\n"
           "XDG_CONFIG_HOME.\n"
           "Exit status: 0 after Esc, 1 after a failure report or a replay out of step,\n"
           "2 for a wrong option, a bad settings file or a bad replay file,\n"
           "128 + N when signal N ended it.\n";
}

std::string versionText() {
    // ZENDRAK_VERSION comes from the build: the project's version.
    return std::string("zendrak ") + ZENDRAK_VERSION +
           "\n"
           "Copyright (c) 2026 the Zendrak developers. MIT License.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Meant for the fail, help and version actions. Anything but fail and help prints the version, so
// a caller has to deal with play, verify and the settings first.
int answerWithoutPlaying(const Options& options) {
    if (options.action == Options::Action::fail) {
        std::fprintf(stderr, "zendrak: %s\nTry 'zendrak --help' for more information.\n",
                     options.error.c_str());
        return 2;
    }
    const std::string text = options.action == Options::Action::help ? usageText() : versionText();
    // A help that did not reach its reader (a full disk, a closed pipe) is a failure.
    errno = 0;
    // fputs may only fill the buffer, so the flush is what brings a late write error to light.
    // errno was cleared first, so that an old value is not reported as the cause.
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        // Saved before fprintf, which may change errno itself. If it is still 0, the message
        // leaves out the reason.
        const int error = errno;
        std::fprintf(stderr, "zendrak: write error%s%s\n", error != 0 ? ": " : "",
                     error != 0 ? std::strerror(error) : "");
        return 1;
    }
    return 0;
}

} // namespace zendrak
