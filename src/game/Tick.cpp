#include <cmath>
#include <optional>

#include "console/Console.h"
#include "console/PcKeys.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

constexpr Integer kRefugePenaltyTicks = 700;
constexpr Integer kRefugeLightTick = 630;
constexpr double kRefugePenalty = 50;
constexpr int kRefugeToneHz = 45;
constexpr Integer kIdlePenaltyTicks = 500;
constexpr Integer kIdleLightTicks = 450;
constexpr double kIdlePenalty = 1000;
constexpr Integer kShieldLife = 500;
constexpr Integer kShieldLightTicks = 405;

// Key codes: the scan code of an extended key, or the character itself.
constexpr Integer kFireCode = 32; // space, or Alt+D
constexpr Integer kRightCode = kRight.plain;
constexpr Integer kLeftCode = kLeft.plain;

} // namespace

// One pass of the main loop. The order of the steps matters: a stealth bomb ends the tick
// before the gun moves, the shot leaves from where the gun stood when the tick began, and the
// missiles come last, so they see the gun and the shield where this tick put them.
TickResult Game::runTick() {
    const Key key = con_.pollKey();
    if (key == kEscKey) {
        quitProgram(true);
    }
    state.tickStartCol = state.gunCol;
    if (const std::optional<TickResult> end = dispatchKey(key)) {
        return *end;
    }
    moveGun();
    countRefugeTicks();
    if (state.gunCol < 1) {
        state.gunCol = 1; // the left edge holds only after the refuge has counted
    }
    restoreRefugeNetDot();
    countShieldTicks();
    eraseShield();
    drawGun();
    drawShield();
    advanceFlightTimers();
    countIdleTicks();
    moveFlyingObjects();
    if (moveMissiles()) {
        return TickResult::newGame;
    }
    return TickResult::nextTick;
}

// Only a space or an extended key goes on to the fire step; any other single character (or
// none) goes straight to the move, and B ends the tick at once.
std::optional<TickResult> Game::dispatchKey(Key key) {
    GameState& s = state;
    const bool extended = key.isExtended();
    if (key == kSpaceKey) {
        s.scanChar = kFireCode;
    } else if (extended) {
        s.scanChar = key.code();
        if (s.scanChar == kRightCode) {
            s.gunStep = s.gunSpeed;
        }
        if (s.scanChar == kLeftCode) {
            s.gunStep = static_cast<Integer>(-s.gunSpeed);
        }
    } else {
        if (key.isLetter('B')) {
            dropStealthBomb();
            return TickResult::nextTick;
        }
        if (key.isLetter('S')) {
            raiseShield();
        }
        return std::nullopt;
    }

    // The fire step. The beam leaves scanChar with the code it found, so Down is read from the
    // key itself.
    if (s.scanChar == kFireCode) {
        fireBeam();
        if (s.levelCleared == 1) {
            s.levelCleared = 0;
            return TickResult::nextLevel;
        }
    }
    if (key == kDown.key()) {
        s.gunStep = 0;
    }
    if (s.gunStep != 0) {
        s.idleTicks = 0;
    }
    return std::nullopt;
}

// The right edge is the refuge, and holds before the refuge counts.
void Game::moveGun() {
    GameState& s = state;
    s.prevGunCol = s.gunCol;
    s.gunCol = static_cast<Integer>(s.gunCol + s.gunStep);
    if (s.gunCol >= kRefugeCol) {
        s.gunCol = kRefugeCol;
    }
}

// The refuge is safe from missiles but not free: staying too long costs points.
void Game::countRefugeTicks() {
    GameState& s = state;
    if (s.gunCol == kRefugeCol) {
        ++s.refugeTicks;
        if (s.refugeTicks >= kRefugePenaltyTicks) {
            s.score -= kRefugePenalty;
            s.refugeTicks = 0;
            redrawScore();
            con_.playTone(kRefugeToneHz, 1);
        }
    } else {
        s.refugeTicks = 0;
    }
    // The light goes out only in the refuge: leaving with it on leaves it blinking.
    if (s.gunCol == kRefugeCol && s.refugeTicks == kRefugeLightTick) {
        setLight(kRefugeLight, true);
    }
    if (s.gunCol == kRefugeCol && s.refugeTicks < kRefugeLightTick) {
        setLight(kRefugeLight, false);
    }
}

// Nothing falls in the refuge column, so only its bottom dot is ever drawn again.
void Game::restoreRefugeNetDot() {
    if (con_.cellChar(kShieldRow, kRefugeCol) != kNetGlyph) {
        con_.moveCursor(kShieldRow, kRefugeCol);
        con_.putLine(glyphText(kNetGlyph));
    }
}

// The shield counter runs for the rest of the game once a shield has been used.
void Game::countShieldTicks() {
    GameState& s = state;
    if (s.shieldUses >= 1) {
        ++s.shieldTicks;
    }
    if (s.shieldUp == 1 && s.shieldTicks >= kShieldLightTicks) {
        setLight(kShieldLight, true);
    }
    if (s.shieldUses >= 1 && s.shieldTicks < kShieldLightTicks) {
        setLight(kShieldLight, false);
    }
}

// A shield standing over a gun that moved goes from where the gun stood when the tick began.
void Game::eraseShield() {
    GameState& s = state;
    if (s.prevGunCol != s.gunCol && s.shieldUses >= 1) {
        s.shieldErase = s.shieldUp == 1 ? 1 : 0;
    }
    if (s.shieldErase == 1 && s.tickStartCol != kRefugeCol) {
        con_.moveCursor(kShieldRow, s.tickStartCol);
        con_.putLine(" ");
        s.shieldErase = 0;
    }
}

// The gun is drawn only when it has moved.
void Game::drawGun() {
    GameState& s = state;
    if (s.prevGunCol != s.gunCol) {
        con_.setColor(kGunColour);
        putGlyph(kGunRow, s.gunCol, kGunGlyph);
        con_.setColor(kStandingColour);
        blank(kGunRow, s.prevGunCol);
        s.prevGunCol = s.gunCol;
    }
}

// Every 500 ticks the shield drops, and the cell over the gun is blanked whether a shield
// stood there or not.
void Game::drawShield() {
    GameState& s = state;
    if (s.shieldUp == 1 && s.gunCol != kRefugeCol) {
        con_.setColor(kShieldColour);
        con_.moveCursor(kShieldRow, s.gunCol);
        con_.putLine(glyphText(kShieldGlyph));
        con_.setColor(kStandingColour);
    }
    if (s.shieldUses >= 1 && s.shieldTicks >= kShieldLife) {
        s.shieldTicks = 0;
        s.shieldUp = 0;
        con_.moveCursor(kShieldRow, s.gunCol);
        con_.putLine(" ");
    }
}

// Standing still outside the refuge costs points too.
void Game::countIdleTicks() {
    GameState& s = state;
    if (s.gunStep == 0 && s.gunCol != kRefugeCol) {
        ++s.idleTicks;
        if (s.idleTicks >= kIdlePenaltyTicks) {
            s.idleTicks = 0;
            s.score -= kIdlePenalty;
            redrawScore();
        }
    }
    if (s.idleTicks >= kIdleLightTicks) {
        setLight(kIdleLight, true);
    }
    if (s.idleTicks < kIdleLightTicks || s.gunStep != 0) {
        setLight(kIdleLight, false);
    }
}

// The count of the speed chosen at start, as the pacing loop of the game runs it: floor(n)
// passes, none below 1. Each pass lasts kPacePass on the console's clock, all of one call slept
// in one pause, which shows the screen first so the player sees each missile move.
void Game::paceDelay(double n) {
    // Counted at once, not pass by pass: a headless play (the hall's verdict) spent a quarter
    // of its time in this loop.
    const Nanos passes = n >= 1 ? static_cast<Nanos>(std::floor(n)) : 0;
    if (passes > 0) {
        con_.pause(passes * kPacePass);
    }
}

} // namespace zendrak
