// Reads the options, wires the player's terminal, the sound card and the clock to the game, and
// gives the terminal back before anything is said on stderr and before the sound is closed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "cli/GameSession.h"
#include "cli/Options.h"
#include "cli/SettingsFile.h"
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "console/Replay.h"
#include "frontends/terminal/Terminal.h"
#include "platform/SoundLevel.h"
#include "platform/Speaker.h"
#ifdef ZENDRAK_HAVE_SDL2
#include "frontends/window/Window.h"
#endif

namespace {

using namespace zendrak;

// Says on stderr why the program ended, when that is more than Esc (and what a recording could
// not write), and answers its status.
int report(const ProgramEnd& end, const GameSession* session = nullptr) {
    // A file's name in the message may hold any byte: its control codes are written out.
    if (end.status != 0 && !end.message.empty()) {
        std::fprintf(stderr, "zendrak: %s\n", printableText(end.message).c_str());
    }
    if (session != nullptr) {
        if (const std::string more = session->afterword(); !more.empty()) {
            std::fprintf(stderr, "zendrak: %s\n", printableText(more).c_str());
        }
    }
    return end.status;
}

// A front end with buttons of its own gives their keys through the player's keys; the terminal
// has none.
void givePlayerKeys(Terminal& /*terminal*/, const KeyMap& /*keys*/) {}
#ifdef ZENDRAK_HAVE_SDL2
void givePlayerKeys(Window& window, const KeyMap& keys) {
    window.playerKeys(&keys);
}
#endif

// Plays on one front end: its keys and display, its speaker from the sound, and its clock,
// which attends to it while the game waits. make() builds the front end, or throws what the
// player is told (before any sound opens, unless soundFirst); the front end is given back
// before anything is said on stderr and before the sound closes.
template <class Machine>
int play(GameSession& session, const Settings& settings,
         const std::function<void(std::optional<Machine>&)>& make, bool soundFirst) {
    KeyMap keys; // the player's own keys, for the whole program
    buildKeyMap(settings, keys);
    // The volume, and the mute that Alt+M turns (the sound starts muted without it).
    const auto level = std::make_shared<SoundLevel>(settings.volume.value, !settings.sound.value);
    // Declared before the front end, so that it closes after it.
    Sound sound;
    std::optional<Machine> front;
    ProgramEnd end{0, {}};
    try {
        // The sound is opened while the program has one thread where the front end would
        // start others (it forks a child to try the device).
        if (soundFirst) {
            sound = openSound(level);
        }
        try {
            make(front);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zendrak: %s\n", e.what());
            return 1;
        }
        if (!soundFirst) {
            sound = openSound(level);
        }
        front->onMuteKey([level] { level->toggleMute(); });
        if (settings.pauseOnFocusLoss.value) {
            front->pauseOnFocusLoss();
        }
        session.showTitles([&front](const std::string& title) { front->setTitle(title); });
        Console console(*front, *sound.speaker, *sound.clock);
        if (!keys.empty()) {
            console.remapKeys(&keys);
            givePlayerKeys(*front, keys);
        }
        session.play(console, console.playerKeys(), console.clock());
    } catch (const ProgramEnd& e) {
        end = e; // the game's own end, or the window closed
    } catch (const std::exception& e) {
        end = ProgramEnd{1, e.what()};
    }
    front.reset(); // the terminal or the window is given back here
    return report(end, &session);
}

int playInTerminal(const Options& options, const Settings& settings, GameSession& session) {
    const bool utf8 = localeIsUtf8();
    const ColourMode colours =
        chooseColourMode(options, std::getenv("COLORTERM"), std::getenv("TERM"));
    const int frameRate = settings.frameRate.value;
    return play<Terminal>(
        session, settings,
        [&](std::optional<Terminal>& terminal) {
            try {
                terminal.emplace(STDIN_FILENO, STDOUT_FILENO, utf8, colours, frameRate,
                                 appearanceOf(settings));
            } catch (const std::exception& e) {
                throw std::runtime_error(std::string(e.what()) + " (run it in a terminal window)");
            }
        },
        false);
}

#ifdef ZENDRAK_HAVE_SDL2
int playInWindow(const Options& options, const Settings& settings, GameSession& session) {
    try {
        sdl(); // a missing SDL2 is said before the sound opens
    } catch (const std::exception& e) {
        return report(ProgramEnd{1, e.what()});
    }
    return play<Window>(
        session, settings,
        [&](std::optional<Window>& window) {
            window.emplace(
                WindowOptions{options.aspect, options.fullScreen, appearanceOf(settings)});
        },
        true);
}
#endif

} // namespace

int main(int argc, char** argv) {
    // ZENDRAK_COLOUR is a setting from the environment (cli/SettingsFile.h).
    Options options = parseOptions(argc, argv, nullptr);
    if (options.action == Options::Action::verify) {
        return verifyReplay(options);
    }
    if (options.action == Options::Action::showSettings) {
        return showSettingsAnswer(options);
    }
    if (options.action != Options::Action::play) {
        return answerWithoutPlaying(options);
    }
    // A bad settings file is said before the terminal is touched.
    const LoadedSettings loaded = loadSettings(options);
    if (!loaded.error.empty()) {
        std::fprintf(stderr, "zendrak: %s\n", loaded.error.c_str());
        return 2;
    }
    const Settings& settings = loaded.settings;
    if (settings.colour.value != "auto") {
        options.colour = settings.colour.value == "16"    ? ColourMode::sixteen
                         : settings.colour.value == "256" ? ColourMode::xterm256
                                                          : ColourMode::rgb;
    }
    std::optional<GameSession> session;
    try {
        session.emplace(options); // a bad replay is said before the terminal is touched
    } catch (const BadReplayFile& bad) {
        std::fprintf(stderr, "zendrak: %s\n", bad.message.c_str());
        return 2;
    }
    // Under a file-size limit a write past it fails (EFBIG) instead of killing the game with the
    // terminal raw: the sound server's shared memory and CHAMPS then report like any failure.
    std::signal(SIGXFSZ, SIG_IGN);
    if (options.frontEnd == FrontEndChoice::window) {
#ifdef ZENDRAK_HAVE_SDL2
        return playInWindow(options, settings, *session);
#else
        std::fputs("zendrak: this build has no window (it was built without SDL2)\n", stderr);
        return 1;
#endif
    }
    return playInTerminal(options, settings, *session);
}
