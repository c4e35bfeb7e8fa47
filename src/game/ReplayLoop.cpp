/*
 * Loops whole games on one console, using exceptions as the only way out of each pass.
 */
#include "game/ReplayLoop.h"

#include <cmath>

#include "game/ChampsFile.h"
#include "game/Game.h"

namespace zendrak {

void runTapped(Console& console, ReplayTap& tap, ChampsFile& champs, KeyTap* seen) {
    MemoryChampsFile again; // the table of every loop after the first
    ChampsFile* table = &champs;
    console.setKeyTap(seen != nullptr ? seen : &tap);
    for (;;) {
        // Built outside the try, so the last handler can still read its score and level.
        Game game(console, *table);
        try {
            game.runProgram();
        } catch (const ReplayDone&) {
            tap.restart();
            console.restart();
            again = MemoryChampsFile();
            table = &again;
        } catch (...) {
            tap.finish(std::llround(game.state.score), game.state.level);
            // Unhooked before the rethrow, so the console keeps no pointer to the caller's tap.
            console.setKeyTap(nullptr);
            throw;
        }
    }
}

} // namespace zendrak
