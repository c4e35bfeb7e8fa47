#include "game/Game.h"

namespace zendrak {

// Placeholder until the tick lands: reads a key, Esc ends the program.
TickResult Game::runTick() {
    if (con_.pollKey() == "\x1b") {
        quitProgram(true);
    }
    con_.pause(35'000'000);
    return TickResult::nextTick;
}
void Game::paceDelay(double) {}

} // namespace zendrak
