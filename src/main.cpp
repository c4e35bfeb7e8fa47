// Wires the player's terminal, the sound card and the clock to the game, and gives the
// terminal back before anything is said on stderr.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include <unistd.h>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "console/speaker/Speaker.h"
#include "console/terminal/Terminal.h"
#include "game/Game.h"

int main() {
    using namespace zendrak;
    const bool utf8 = localeIsUtf8();
    ProgramEnd end{0, {}};
    try {
        std::optional<Terminal> terminal;
        try {
            terminal.emplace(STDIN_FILENO, STDOUT_FILENO, utf8);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zendrak: %s (run it in a terminal window)\n", e.what());
            return 1;
        }
        try {
            Sound sound = openSound();
            Console console(*terminal, *terminal, *sound.speaker, *sound.clock);
            Game game(console);
            game.runProgram();
        } catch (const ProgramEnd& e) {
            end = e;
        }
        // The terminal is restored here, as `terminal` leaves its scope.
    } catch (const ProgramEnd& e) {
        end = e; // a signal or a lost terminal while the sound was closing
    } catch (const std::exception& e) {
        end = ProgramEnd{1, e.what()};
    }
    if (end.status != 0 && !end.message.empty()) {
        std::fprintf(stderr, "zendrak: %s\n", end.message.c_str());
    }
    return end.status;
}
