#include <cctype>
#include <string>

#include "game/Game.h"

namespace zendrak {

namespace {

constexpr int kStanding = 4; // the colour every step of a tick returns to
constexpr int kRefugeCol = 80;
constexpr int kGunRow = 23;
constexpr int kShieldRow = 22;

constexpr Integer kRefugePenaltyTicks = 700;
constexpr Integer kRefugeLightTick = 630;
constexpr double kRefugePenalty = 50;
constexpr int kRefugeToneHz = 45;
constexpr Integer kIdlePenaltyTicks = 500;
constexpr Integer kIdleLightTicks = 450;
constexpr double kIdlePenalty = 1000;
constexpr Integer kShieldLife = 500;
constexpr Integer kShieldLightTicks = 405;

// The warning lights on row 3: two blocks each, blinking in their colour.
constexpr int kIdleLightCol = 31;
constexpr int kIdleLightColour = 30; // yellow, blinking
constexpr int kRefugeLightCol = 36;
constexpr int kRefugeLightColour = 25; // light blue, blinking
constexpr int kShieldLightCol = 41;
constexpr int kShieldLightColour = 24; // dark grey, blinking
constexpr char kLight[] = "\xDB\xDB";
constexpr char kLightOff[] = "  ";

constexpr int kShieldColour = 8;
constexpr char kShield[] = "\xF0";
constexpr int kGunColour = 7;
constexpr char kNetDot[] = "\xFA";
constexpr int kNetDotCode = 250;

// Key codes: the second byte of an extended key, or the character itself.
constexpr Integer kFireCode = 32; // space, or Alt+D
constexpr Integer kRightCode = 77;
constexpr Integer kLeftCode = 75;
constexpr Integer kDownCode = 80;

char upper(const std::string& key) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
}

} // namespace

void Game::redrawScore() {
    con_.moveCursor(1, 72);
    con_.setColor(7);
    con_.putNumberUsing("#########", state.score);
    con_.setColor(kStanding);
}

void Game::setLight(int col, bool on, int colour) {
    if (on) {
        con_.setColor(colour);
    }
    con_.moveCursor(3, col);
    con_.putLine(on ? kLight : kLightOff);
    if (on) {
        con_.setColor(kStanding);
    }
}

// One pass of the main loop. The order of the steps matters: a stealth bomb ends the tick
// before the gun moves, the shot leaves from where the gun stood when the tick began, and the
// missiles come last, so they see the gun and the shield where this tick put them.
TickResult Game::runTick() {
    GameState& s = state;

    const std::string key = con_.pollKey();
    if (key == "\x1b") {
        quitProgram(true);
    }
    s.tickStartCol = s.gunCol;

    // The key. Only a space or an extended key goes on to the fire step; any other single
    // character (or none) goes straight to the move.
    bool fireStep = false;
    if (key == " ") {
        s.scanChar = kFireCode;
        fireStep = true;
    } else if (key.size() == 1 && upper(key) == 'B') {
        dropStealthBomb();
        return TickResult::nextTick;
    } else {
        if (key.size() == 1 && upper(key) == 'S') {
            raiseShield();
        }
        if (key.size() >= 2) {
            s.scanChar = static_cast<unsigned char>(key.back());
            if (s.scanChar == kRightCode) {
                s.gunStep = s.gunSpeed;
            }
            if (s.scanChar == kLeftCode) {
                s.gunStep = static_cast<Integer>(-s.gunSpeed);
            }
            fireStep = true;
        }
    }
    if (fireStep) {
        if (s.scanChar == kFireCode) {
            fireBeam();
            if (s.levelCleared == 1) {
                s.levelCleared = 0;
                return TickResult::nextLevel;
            }
        }
        if (key.size() >= 2 && static_cast<unsigned char>(key.back()) == kDownCode) {
            s.gunStep = 0;
        }
        if (s.gunStep != 0) {
            s.idleTicks = 0;
        }
    }

    // Move; the right clamp comes before the refuge counts, the left one after.
    s.prevGunCol = s.gunCol;
    s.gunCol = static_cast<Integer>(s.gunCol + s.gunStep);
    if (s.gunCol >= kRefugeCol) {
        s.gunCol = kRefugeCol;
    }

    // The refuge is safe from missiles but not free: staying too long costs points.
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
        setLight(kRefugeLightCol, true, kRefugeLightColour);
    }
    if (s.gunCol == kRefugeCol && s.refugeTicks < kRefugeLightTick) {
        setLight(kRefugeLightCol, false, kStanding);
    }

    if (s.gunCol < 1) {
        s.gunCol = 1;
    }

    // Nothing falls in the refuge column, so only its bottom dot is ever drawn again.
    if (con_.cellChar(kShieldRow, kRefugeCol) != kNetDotCode) {
        con_.moveCursor(kShieldRow, kRefugeCol);
        con_.putLine(kNetDot);
    }

    // The shield counter runs for the rest of the game once a shield has been used.
    if (s.shieldUses >= 1) {
        ++s.shieldTicks;
    }
    if (s.shieldUp == 1 && s.shieldTicks >= kShieldLightTicks) {
        setLight(kShieldLightCol, true, kShieldLightColour);
    }
    if (s.shieldUses >= 1 && s.shieldTicks < kShieldLightTicks) {
        setLight(kShieldLightCol, false, kStanding);
    }

    if (s.prevGunCol != s.gunCol && s.shieldUses >= 1) {
        s.shieldErase = s.shieldUp == 1 ? 1 : 0;
    }
    if (s.shieldErase == 1 && s.tickStartCol != kRefugeCol) {
        con_.moveCursor(kShieldRow, s.tickStartCol);
        con_.putLine(" ");
        s.shieldErase = 0;
    }

    // The gun is drawn only when it has moved.
    if (s.prevGunCol != s.gunCol) {
        con_.setColor(kGunColour);
        con_.moveCursor(kGunRow, s.gunCol);
        con_.putText("^");
        con_.setColor(kStanding);
        con_.moveCursor(kGunRow, s.prevGunCol);
        con_.putText(" ");
        s.prevGunCol = s.gunCol;
    }

    if (s.shieldUp == 1 && s.gunCol != kRefugeCol) {
        con_.setColor(kShieldColour);
        con_.moveCursor(kShieldRow, s.gunCol);
        con_.putLine(kShield);
        con_.setColor(kStanding);
    }
    // Every 500 ticks the shield drops, and the cell over the gun is blanked whether a shield
    // stood there or not.
    if (s.shieldUses >= 1 && s.shieldTicks >= kShieldLife) {
        s.shieldTicks = 0;
        s.shieldUp = 0;
        con_.moveCursor(kShieldRow, s.gunCol);
        con_.putLine(" ");
    }

    advanceFlightTimers();

    // Standing still outside the refuge costs points too.
    if (s.gunStep == 0 && s.gunCol != kRefugeCol) {
        ++s.idleTicks;
        if (s.idleTicks >= kIdlePenaltyTicks) {
            s.idleTicks = 0;
            s.score -= kIdlePenalty;
            redrawScore();
        }
    }
    if (s.idleTicks >= kIdleLightTicks) {
        setLight(kIdleLightCol, true, kIdleLightColour);
    }
    if (s.idleTicks < kIdleLightTicks || s.gunStep != 0) {
        setLight(kIdleLightCol, false, kStanding);
    }

    moveFlyingObjects();

    if (moveMissiles()) {
        return TickResult::newGame;
    }
    return TickResult::nextTick;
}

// The count of the speed chosen at start, as the pacing loop of the game runs it: floor(n)
// passes, none below 1. Each pass lasts kPacePass on the console's clock, all of one call slept
// in one pause, which shows the screen first so the player sees each missile move.
void Game::paceDelay(double n) {
    Nanos passes = 0;
    for (double count = 1; count <= n; count += 1) {
        ++passes;
    }
    if (passes > 0) {
        con_.pause(passes * kPacePass);
    }
}

} // namespace zendrak
