#include "game/Game.h"

namespace zendrak {

namespace {

constexpr double kBonusGunPoints = 5000;

} // namespace

// Called by a hit that takes the score to 100000 or more, once a game. A gun lost before it
// comes back; with none lost the points are all it gives.
void Game::awardBonusGun() {
    state.score += kBonusGunPoints;
    state.bonusGunGiven = 1;
    if (state.gunsLost >= 1 && state.gunsLost <= 3) {
        --state.gunsLost;
        putSpareGuns(); // in the caller's colour, 7
    }
}

} // namespace zendrak
