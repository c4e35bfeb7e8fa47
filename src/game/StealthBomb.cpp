#include <array>

#include "console/Console.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

// What a stealth bomb wipes from the sky and the ground rows. The Spy Satellite, the Spy
// Plane and the ECM Satellite are out of its reach, and so are the net, the shield, the gun
// and the refinery.
constexpr std::array<int, 6> kBombed{kMissileGlyph, kMilSatGlyph,  kReconGlyph,
                                     kPodGlyph,     kChopperGlyph, kCruiseGlyph};
constexpr int kSweepTop = kNetTopRow;
constexpr int kSweepBottom = kRefineryRow;
constexpr int kSweepLastCol = kRefugeCol - 1; // the refuge column is never swept
constexpr double kBombedCellPoints = 500;
constexpr int kSweepTone = 75; // Hz, one clock tick a cleared cell

bool bombed(int code) {
    for (const int c : kBombed) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

} // namespace

void Game::dropStealthBomb() {
    if (state.stealthBombs == 0) {
        return;
    }
    --state.stealthBombs;
    putBombCount(); // in the colour in force: the standing colour during play
    con_.setColor(kStandingColour);

    for (int row = kSweepTop; row <= kSweepBottom; ++row) {
        for (int col = 1; col <= kSweepLastCol; ++col) {
            if (!bombed(con_.cellChar(row, col))) {
                continue;
            }
            con_.moveCursor(row, col);
            con_.playTone(kSweepTone, 1);
            con_.putText(glyphText(kBlankGlyph));
            state.score += kBombedCellPoints;
            redrawScore();
        }
    }

    // Everything the sweep can clear starts its flight again. The chopper is left where it
    // was, and a dive ends where it stands.
    state.cruiseHoming = 0;
    state.cruiseTimer = 0;
    state.cruiseCol = 80;
    state.milSatTimer = 0;
    state.reconTimer = 0;
    state.podTimer = 0;
    state.milSatCol = 1;
    state.reconCol = 1;
    state.podCol1 = 1;
    state.podCol2 = 1;
    state.podCol3 = 1;
    reseedMissiles();
}

void Game::reseedMissiles() {
    // Row first, then column: the same draws as the seeding at the start of a level.
    for (state.missileIndex = 1; state.missileIndex <= state.missileCount; ++state.missileIndex) {
        placeMissile(static_cast<std::size_t>(state.missileIndex), -5);
    }
}

} // namespace zendrak
