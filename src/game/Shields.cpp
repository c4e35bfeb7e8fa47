#include "console/Console.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

constexpr Integer kShields = 3; // a game's shields; one more request finds them drained
constexpr int kDrainedCol = 46; // "Shields drained" on the message line, columns 46 to 60

} // namespace

void Game::raiseShield() {
    if (state.gunCol == kRefugeCol) {
        return;
    }
    state.shieldUp = 1;
    state.shieldTicks = 0;
    ++state.shieldUses;
    if (state.shieldUses <= kShields) {
        putGlyph(kShieldRow, state.gunCol, kShieldGlyph);
        return;
    }
    // Drained: the request still restarts the shield's count, and a shield still up goes down.
    con_.moveCursor(kMessageRow, kDrainedCol);
    con_.putText("Shields drained");
    state.shieldUp = 0;
    state.shieldUses = kShields + 1;
}

} // namespace zendrak
