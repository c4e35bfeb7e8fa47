// Reads the options, wires the player's terminal, the sound card and the clock to the game, and
// gives the terminal back before anything is said on stderr and before the sound is closed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include <unistd.h>

#include "cli/Options.h"
#include "cli/ReplayActions.h"
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "frontends/terminal/Terminal.h"
#include "platform/Speaker.h"
#ifdef ZENDRAK_HAVE_SDL2
#include "frontends/window/Window.h"
#endif

namespace {

using namespace zendrak;

// Said once the terminal or the window is gone.
int ended(const ProgramEnd& end, const ReplaySession& session) {
    if (end.status != 0 && !end.message.empty()) {
        std::fprintf(stderr, "zendrak: %s\n", end.message.c_str());
    }
    if (const std::string more = session.afterword(); !more.empty()) {
        std::fprintf(stderr, "zendrak: %s\n", more.c_str());
    }
    return end.status;
}

int playInTerminal(const Options& options, ReplaySession& session) {
    const bool utf8 = localeIsUtf8();
    const ColourMode colours = chooseColourMode(options, std::getenv("COLORTERM"));
    // Declared before the terminal, so that it closes after it: however the program ends, the
    // player gets the terminal back first, and the sound then closes within its bound.
    Sound sound;
    std::optional<Terminal> terminal;
    try {
        terminal.emplace(STDIN_FILENO, STDOUT_FILENO, utf8, colours);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zendrak: %s (run it in a terminal window)\n", e.what());
        return 1;
    }
    ProgramEnd end{0, {}};
    try {
        sound = openSound();
        PacedClock clock(*sound.clock, *terminal);
        Console console(*terminal, *terminal, *sound.speaker, clock);
        session.play(console, *terminal, clock);
    } catch (const ProgramEnd& e) {
        end = e;
    } catch (const std::exception& e) {
        end = ProgramEnd{1, e.what()};
    }
    terminal.reset(); // the terminal is given back here
    return ended(end, session);
}

#ifdef ZENDRAK_HAVE_SDL2
int playInWindow(const Options& options, ReplaySession& session) {
    try {
        sdl(); // a missing SDL2 is said before the sound opens
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zendrak: %s\n", e.what());
        return 1;
    }
    ProgramEnd end{0, {}};
    try {
        // Opened while the program has one thread (it forks a child to try the device), and
        // closed after the window, within its bound.
        Sound sound = openSound();
        std::optional<Window> window;
        try {
            window.emplace(WindowOptions{options.aspect, options.fullScreen});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zendrak: %s\n", e.what());
            return 1;
        }
        WindowClock clock(*window, *sound.clock);
        Console console(*window, *window, *sound.speaker, clock);
        session.play(console, *window, clock);
    } catch (const ProgramEnd& e) {
        end = e; // the game's own end, or the window closed
    } catch (const std::exception& e) {
        end = ProgramEnd{1, e.what()};
    }
    return ended(end, session);
}
#endif

} // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, std::getenv("ZENDRAK_COLOUR"));
    if (options.action == Options::Action::verify) {
        return verifyReplay(options);
    }
    if (options.action != Options::Action::play) {
        return answerWithoutPlaying(options);
    }
    std::optional<ReplaySession> session;
    try {
        session.emplace(options); // a bad replay is said before the terminal is touched
    } catch (const BadReplayFile& bad) {
        std::fprintf(stderr, "zendrak: %s\n", bad.message.c_str());
        return 2;
    }
    // Under a file-size limit a write past it fails (EFBIG) instead of killing the game with the
    // terminal raw: the sound server's shared memory and CHAMPS then report like any failure.
    std::signal(SIGXFSZ, SIG_IGN);
    if (options.frontEnd == FrontEnd::window) {
#ifdef ZENDRAK_HAVE_SDL2
        return playInWindow(options, *session);
#else
        std::fputs("zendrak: this build has no window (it was built without SDL2)\n", stderr);
        return 1;
#endif
    }
    return playInTerminal(options, *session);
}
