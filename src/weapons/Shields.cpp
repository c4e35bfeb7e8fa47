#include <array>
#include <string_view>

#include "console/Numbers.h"
#include "game/Game.h"

namespace zendrak {

namespace {

constexpr int kStanding = 4; // the standing colour of a tick
constexpr int kHeaderColour = 7;
constexpr int kRefugeCol = 80;
constexpr Integer kShields = 3; // a game's shields; one more request finds them drained
constexpr char kShieldGlyph = static_cast<char>(240);

// What a stealth bomb wipes from the sky and the ground rows. The Spy Satellite, the Spy
// Plane and the ECM Satellite are out of its reach, and so are the net, the shield, the gun
// and the refinery.
constexpr std::array<int, 6> kBombed{157, 233, 4, 249, 126, 45};
constexpr int kSweepTop = 4;
constexpr int kSweepBottom = 24;
constexpr int kSweepLastCol = 79; // the refuge column is never swept
constexpr double kBombedCellPoints = 500;
constexpr int kSweepTone = 75; // Hz, one clock tick a cleared cell

constexpr double kBonusGunPoints = 5000;
// The spare guns shown once the bonus gun is given back, by the guns lost before it.
constexpr std::array<std::string_view, 4> kSpareGunsAfterBonus{"", "^^^", " ^^", "  ^"};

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
        con_.moveCursor(22, state.gunCol);
        con_.putText(std::string_view(&kShieldGlyph, 1));
        return;
    }
    // Drained: the request still restarts the shield's count, and a shield still up goes down.
    con_.moveCursor(3, 46);
    con_.putText("Shields drained");
    state.shieldUp = 0;
    state.shieldUses = kShields + 1;
}

void Game::dropStealthBomb() {
    if (state.stealthBombs == 0) {
        return;
    }
    con_.moveCursor(1, 1);
    con_.putText("Stealth <B>omb");
    con_.setColor(kHeaderColour);
    con_.putNumber(static_cast<std::int32_t>(state.stealthBombs - 1));
    con_.setColor(kStanding);
    --state.stealthBombs;

    for (int row = kSweepTop; row <= kSweepBottom; ++row) {
        for (int col = 1; col <= kSweepLastCol; ++col) {
            if (!bombed(con_.cellChar(row, col))) {
                continue;
            }
            con_.moveCursor(row, col);
            con_.playTone(kSweepTone, 1);
            con_.putText(" ");
            state.score += kBombedCellPoints;
            con_.setColor(kHeaderColour);
            con_.moveCursor(1, 72);
            con_.putNumberUsing("#########", state.score);
            con_.setColor(kStanding);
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
        con_.moveCursor(2, 78);
        con_.putText(kSpareGunsAfterBonus[static_cast<std::size_t>(state.gunsLost + 1)]);
    }
}

} // namespace zendrak
