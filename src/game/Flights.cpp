#include <array>

#include "console/Console.h"
#include "game/FlyingObjects.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

// One cycle counter. At the end of its cycle it starts again at 0 and every object it drives
// goes back to its column at wrap.
struct Cycle {
    Field timer;
    Integer length; // ticks
};

// In the order the counters advance.
constexpr std::array<Cycle, 8> kCycles{{
    {&GameState::milSatTimer, 500},
    {&GameState::reconTimer, 500},
    {&GameState::podTimer, 500},
    {&GameState::chopperTimer, 1000},
    {&GameState::spySatTimer, 2000},
    {&GameState::spyPlaneTimer, 600},
    {&GameState::ecmSatTimer, 700},
    {&GameState::cruiseTimer, 1000},
}};

// The last-gun light is drawn after the first four objects have moved.
constexpr std::size_t kBeforeLastGunLight = 4;

bool flies(const GameState& s, const FlyingObject& f) {
    const Integer t = s.*f.timer;
    if (s.level < f.firstLevel || t < f.windowFirst || t > f.windowLast) {
        return false;
    }
    switch (f.needs) {
    case Needs::planeAboard:
        return s.podsLaunched != 1;
    case Needs::podsFlying:
        return s.podsLeft >= 1;
    case Needs::nothing:
        break;
    }
    return true;
}

} // namespace

void Game::advanceFlightTimers() {
    for (const Cycle& c : kCycles) {
        Integer& t = state.*c.timer;
        ++t;
        if (t < c.length) {
            continue;
        }
        t = 0;
        for (const FlyingObject& f : kFlyingObjects) {
            if (f.timer == c.timer) {
                state.*f.col = f.wrapCol;
            }
        }
    }
}

void Game::moveFlyingObjects() {
    // Right-moving objects are kept in 1..79 and left-moving ones in 2..80 before any moves, so
    // a column set to 0 elsewhere starts again from the edge.
    for (const FlyingObject& f : kFlyingObjects) {
        Integer& col = state.*f.col;
        const Integer lo = f.step > 0 ? 1 : 2;
        const Integer hi = f.step > 0 ? 79 : 80;
        col = col < lo ? lo : (col > hi ? hi : col);
    }

    auto move = [this](const FlyingObject& f) {
        Integer& col = state.*f.col;
        col = static_cast<Integer>(col + f.step);
        if (f.colour != kNoOwnColour) {
            con_.setColor(f.colour);
        }
        putGlyph(f.row, col, f.glyph);
        // The cell left behind and the far edge of the row go blank, whatever they held.
        blank(f.row, col - f.step);
        blank(f.row, f.step > 0 ? kCols : 1);
        con_.setColor(kStandingColour);
    };

    for (std::size_t i = 0; i < kFlyingObjects.size(); ++i) {
        if (i == kBeforeLastGunLight && state.gunsLost == 3) {
            // With the last gun in play the light shows for the first 200 ticks of each chopper
            // cycle; between 101 and 199 it keeps whatever state it had.
            if (state.chopperTimer <= 100) {
                setLight(kLastGunLight, true);
            }
            if (state.chopperTimer >= 200) {
                setLight(kLastGunLight, false);
            }
        }
        if (flies(state, kFlyingObjects[i])) {
            move(kFlyingObjects[i]);
        }
    }

    // The cruise warning runs through the level flight; at its last tick it is drawn and put out
    // in the same tick.
    if (state.level >= kCruiseFlight.firstLevel) {
        if (state.cruiseTimer >= kCruiseWarningTick &&
            state.cruiseTimer <= kCruiseFlight.windowLast) {
            setLight(kCruiseLight, true);
        }
        if (state.cruiseTimer >= kCruiseFlight.windowLast) {
            setLight(kCruiseLight, false);
        }
    }
}

} // namespace zendrak
