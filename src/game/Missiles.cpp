#include "console/Console.h"
#include "game/FlyingObjects.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

constexpr int kFirstDrawnRow = 5;
constexpr int kBottomRow = kGroundRow; // a missile that gets here goes back to the top, never drawn
constexpr int kRefineryToneHz = 45;
constexpr double kRefineryPenalty = 100; // from level 2 on
constexpr Integer kRefineryPenaltyLevel = 2;

// The cruise missile dives from its flight row to the gun's.
constexpr int kCruiseFlightRow = kCruiseFlight.row;
constexpr int kCruiseStrikeRow = kGunRow;

} // namespace

// Each missile falls one row; what it meets is read back from the screen. The pacing runs
// before each missile drawn, so the tick is longer the more missiles are on screen.
bool Game::moveMissiles() {
    GameState& s = state;
    const Integer count = s.missileCount;
    for (s.missileIndex = 1; s.missileIndex <= count; ++s.missileIndex) {
        const auto i = static_cast<std::size_t>(s.missileIndex);
        s.workCol = s.missileCol[i];
        s.workRow = static_cast<Integer>(s.missileRow[i] + 1);

        // Above the net: not drawn, not touchable.
        if (s.workRow < kFirstDrawnRow) {
            s.missileRow[i] = s.workRow;
            continue;
        }

        if (s.workRow == kRefineryRow) {
            const int under = con_.cellChar(kRefineryRow, s.workCol);
            if (under != kBlankGlyph && under != kMissileGlyph) {
                con_.playTone(kRefineryToneHz, 1);
                if (s.level >= kRefineryPenaltyLevel) {
                    s.score -= kRefineryPenalty;
                    redrawScore();
                }
            }
        }

        if (s.workRow == kBottomRow) {
            respawnMissile();
            continue;
        }

        // The shield turns the missile back, also when the gun has just moved under it. It
        // guards the gun, not the refinery: the cell below is lost when the missile goes back
        // to the top on the next tick.
        const int ahead = con_.cellChar(s.workRow, s.workCol);
        if ((ahead == kGunGlyph && s.shieldUp == 1) || ahead == kShieldGlyph) {
            blank(s.workRow - 1, s.workCol);
            s.missileRow[i] = kRefineryRow;
            continue;
        }

        // A hit: the missile stays where it is and falls on in the next tick.
        if (ahead == kGunGlyph) {
            loseGun();
            if (s.gameOver == 1) {
                return true;
            }
            continue;
        }

        paceDelay(s.delayCount);
        putGlyph(s.workRow, s.workCol, kMissileGlyph);
        blank(s.workRow - 1, s.workCol);

        if (diveCruiseMissile()) {
            return true;
        }
        s.missileRow[i] = s.workRow;
    }
    return false;
}

// Runs once for every missile drawn, so the dive falls as many rows in a tick as there are
// missiles on screen. The cruise missile is drawn in the gun's column and blanked where the
// gun stood when the tick began: a gun on the move leaves "-" glyphs behind.
bool Game::diveCruiseMissile() {
    GameState& s = state;
    if (s.level >= kCruiseFlight.firstLevel && s.cruiseTimer >= kCruiseFlight.windowFirst &&
        s.cruiseTimer <= kCruiseFlight.windowLast && s.gunCol == s.cruiseCol) {
        s.cruiseTimer = 0;
        s.cruiseCol = kRefugeCol;
        s.cruiseHoming = 1;
        blank(kCruiseFlightRow, s.tickStartCol);
        // The refuge is safe at the start of a dive, not once it is under way.
        if (s.gunCol == kRefugeCol) {
            s.cruiseHoming = 0;
        }
    }
    if (s.cruiseHoming != 1) {
        return false;
    }
    blank(kCruiseFlightRow, s.tickStartCol);
    ++s.cruiseRow;
    if (s.cruiseRow >= kCruiseStrikeRow) {
        blank(kCruiseStrikeRow - 1, s.tickStartCol);
        putGlyph(kCruiseStrikeRow - 1, s.gunCol, kCruiseGlyph);
        loseGun();
        s.cruiseRow = kCruiseFlightRow;
        s.cruiseHoming = 0;
        return s.gameOver == 1;
    }
    putGlyph(s.cruiseRow, s.gunCol, kCruiseGlyph);
    blank(s.cruiseRow - 1, s.tickStartCol);
    return false;
}

// The missile that reached the bottom leaves a blank on row 24, so each refinery cell can be
// lost only once a level, and starts again just above the net.
void Game::respawnMissile() {
    GameState& s = state;
    blank(s.workRow - 1, s.workCol);
    placeMissile(static_cast<std::size_t>(s.missileIndex), 5);
}

} // namespace zendrak
