#include <array>

#include "console/Console.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

constexpr Integer kShields = 3; // a game's shields; one more request finds them drained
constexpr int kDrainedCol = 46; // "Shields drained" on the message line, columns 46 to 60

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

constexpr double kBonusGunPoints = 5000;

bool bombed(int code) {
    for (const int c : kBombed) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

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

void Game::awardBonusGun() {
    state.score += kBonusGunPoints;
    state.bonusGunGiven = 1;
    if (state.gunsLost >= 1 && state.gunsLost <= 3) {
        --state.gunsLost;
        putSpareGuns(); // in the caller's colour, 7
    }
}

} // namespace zendrak
