#include <array>

#include "console/Console.h"
#include "game/FlyingObjects.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

constexpr int kBeamColour = 2;
constexpr int kExplosionColour = 15;

constexpr int kFirstBeamRow = kShieldRow - 1;

// A shot on a fast computer waits a little first, counted in pacing passes.
struct ShotDelay {
    double delayCount;
    double passes;
};
constexpr std::array<ShotDelay, 4> kShotDelays{{{25, 29}, {35, 47}, {50, 100}, {70, 137}}};

// The flying object a glyph under the beam belongs to, or null for a missile.
const FlyingObject* findTarget(int glyph) {
    for (const FlyingObject& f : kFlyingObjects) {
        if (f.glyph == glyph) {
            return &f;
        }
    }
    return nullptr;
}

// An Incoming Missile is worth 50, more the closer it came to the ground, and more again on
// the later levels.
struct RowBonus {
    int row;
    double bonus;
    double levelBonus;
    int fromLevel;
};
constexpr double kMissilePoints = 50;
constexpr std::array<RowBonus, 3> kRowBonuses{
    {{21, 600, 500, 4}, {20, 400, 350, 3}, {19, 200, 150, 2}}};

double missilePoints(int row, int level) {
    double points = kMissilePoints;
    for (const RowBonus& b : kRowBonuses) {
        if (b.row == row) {
            points += b.bonus + (level >= b.fromLevel ? b.levelBonus : 0);
        }
    }
    return points;
}

constexpr double kLevelClearedPoints = 1000;
constexpr double kBonusGunScore = 100000;

} // namespace

void Game::fireBeam() {
    if (state.gunCol == kRefugeCol) {
        return;
    }
    for (const ShotDelay& d : kShotDelays) {
        if (state.delayCount == d.delayCount) {
            paceDelay(d.passes);
        }
    }
    const Integer topRow = state.level >= 4 ? 6 : 11;
    const int col = state.gunCol;

    for (state.beamRow = kFirstBeamRow; state.beamRow >= topRow; --state.beamRow) {
        const int row = state.beamRow;
        state.scanChar = static_cast<Integer>(con_.cellChar(row, col));
        con_.setColor(kBeamColour);
        if (state.scanChar == kNetGlyph) {
            // The net stops the beam; the glyph drawn on the row below stays.
            con_.setColor(kStandingColour);
            return;
        }
        if (state.scanChar != kMissileGlyph) {
            putGlyph(row, col, kBeamGlyph);
        }
        if (row <= 20 && con_.cellChar(row + 2, col) != kGunGlyph) {
            blank(row + 1, col);
        }
        if (state.scanChar == kPodGlyph) {
            --state.podsLeft;
            resolveHit();
            return;
        }
        if (state.scanChar == kMissileGlyph || findTarget(state.scanChar) != nullptr) {
            resolveHit();
            return;
        }
    }

    // Nothing stopped the beam: it leaves the top of its reach, erasing the cell above.
    blank(11, col);
    blank(10, col);
    con_.setColor(kStandingColour);
    if (topRow == 6) {
        blank(6, col);
        blank(5, col);
    }
}

// What the beam found is in scanChar, on beamRow in the gun's column.
void Game::resolveHit() {
    // Every hit clears the message line and its warning lights.
    clearMessage();
    if (state.cruiseHoming == 1) {
        blank(kShieldRow, state.tickStartCol);
    }
    if (state.podsLeft == 0) {
        state.podsLaunched = 0;
    }
    scoreHit();
    showExplosion();
    if (state.scanChar == kPodGlyph) {
        removePods();
    }
    blank(state.beamRow, state.gunCol); // the explosion goes

    con_.setColor(kHeaderColour);
    if (state.score >= kBonusGunScore && state.bonusGunGiven == 0) {
        awardBonusGun();
    }
    putScore();
    con_.setColor(kStandingColour);

    if (state.aircraftHit == 1) {
        state.aircraftHit = 0;
        return;
    }
    removeMissile();
}

void Game::scoreHit() {
    const int glyph = state.scanChar;
    if (const FlyingObject* t = findTarget(glyph)) {
        state.score += t->points;
        state.aircraftHit = 1;
        if (t->restartsWhenHit) {
            state.*t->timer = 0;
            state.*t->col = t->wrapCol;
        }
        if (glyph == kReconGlyph) {
            launchEscapePods();
        }
        if (glyph == kCruiseGlyph) {
            state.cruiseHoming = 0; // the dive ends where it stands; cruiseRow is kept
        }
    } else {
        state.score += missilePoints(state.beamRow, state.level);
    }
}

// The explosion stands in the colour in force until the hit is resolved.
void Game::showExplosion() {
    const int row = state.beamRow;
    const int col = state.gunCol;
    con_.setColor(kExplosionColour);
    putGlyph(row, col, kExplosionGlyph);
    if (con_.cellChar(row + 1, col) != kGunGlyph) {
        blank(row + 1, col);
    }
    for (int i = 0; i < 4; ++i) {
        con_.playTone(randomWhole(50, 80), 1);
    }
}

// Whichever pod was hit, all three vanish where they stand.
void Game::removePods() {
    for (const FlyingObject& f : kFlyingObjects) {
        if (f.glyph == kPodGlyph) {
            blank(f.row, state.*f.col);
        }
    }
    if (state.podsLeft <= 0) {
        state.podsLaunched = 0;
        state.reconTimer = 0;
        state.reconCol = 0;
    }
}

// The missile shot leaves the table: the last one takes its slot.
void Game::removeMissile() {
    int hitSlot = 0;
    for (int i = 1; i <= state.missileCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (state.missileCol[slot] == state.gunCol && state.missileRow[slot] == state.beamRow) {
            hitSlot = i;
            break;
        }
    }
    if (hitSlot == 0) {
        // A missile glyph that no live missile owns: nothing to take out of the table.
        return;
    }
    if (state.missileCount == 1) {
        // The last missile: the bonus shows when the next level draws its header.
        state.score += kLevelClearedPoints;
        state.savedScore = state.score;
        state.levelCleared = 1;
        ++state.level;
        state.shieldUp = 0;
        state.chopperTimer = 0;
        state.chopperCol = 0;
        return;
    }
    const auto last = static_cast<std::size_t>(state.missileCount);
    const auto hit = static_cast<std::size_t>(hitSlot);
    state.missileCol[hit] = state.missileCol[last];
    state.missileRow[hit] = state.missileRow[last];
    --state.missileCount;
    con_.setColor(kStandingColour);
    putLevelField();
    con_.setColor(kStandingColour);
}

void Game::launchEscapePods() {
    // The pods bail out where the plane was shot and fly on the plane's phase.
    state.podsLeft = 3;
    state.podsLaunched = 1;
    state.podTimer = state.reconTimer;
    state.podCol1 = state.gunCol;
    state.podCol2 = state.gunCol;
    state.podCol3 = state.gunCol;
}

} // namespace zendrak
