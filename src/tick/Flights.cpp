#include <array>

#include "console/Console.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

using Field = Integer GameState::*;

constexpr int kNoColour = -1; // drawn in the standing colour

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

enum class Needs { nothing, planeAboard, podsFlying };

// One flying object: a glyph on a fixed row, one column a tick while its counter is inside
// its window.
struct Flight {
    int glyph; // code page 437
    int row;
    int colour; // 0..15, or kNoColour
    int step;   // +1 flies right, -1 flies left
    Field col;
    Field timer;
    Integer wrapCol;     // the column its cycle starts from
    Integer windowFirst; // timer values of the flight, both ends included
    Integer windowLast;
    Integer firstLevel; // flies from this level on
    Needs needs;
};

// In the order the objects move. The last-gun light is drawn after the first four rows.
constexpr std::size_t kBeforeLastGunLight = 4;
constexpr std::array<Flight, 10> kFlights{{
    // escape pods, on the plane's phase once launched
    {kPodGlyph, 11, 5, +1, &GameState::podCol1, &GameState::podTimer, 1, 400, 478, 1,
     Needs::podsFlying},
    {kPodGlyph, 12, kNoColour, +1, &GameState::podCol2, &GameState::podTimer, 1, 402, 480, 1,
     Needs::podsFlying},
    {kPodGlyph, 13, 9, +1, &GameState::podCol3, &GameState::podTimer, 1, 401, 479, 1,
     Needs::podsFlying},
    // Reconnaissance Plane
    {kReconGlyph, 11, 3, +1, &GameState::reconCol, &GameState::reconTimer, 1, 400, 478, 1,
     Needs::planeAboard},
    // Spy Plane
    {kSpyPlaneGlyph, 18, 6, -1, &GameState::spyPlaneCol, &GameState::spyPlaneTimer, 80, 501, 579, 2,
     Needs::nothing},
    // ECM Satellite
    {kEcmSatGlyph, 14, 2, -1, &GameState::ecmSatCol, &GameState::ecmSatTimer, 80, 611, 689, 1,
     Needs::nothing},
    // Military Satellite
    {kMilSatGlyph, 16, 5, +1, &GameState::milSatCol, &GameState::milSatTimer, 1, 104, 182, 1,
     Needs::nothing},
    // Battle Chopper
    {kChopperGlyph, 20, 8, +1, &GameState::chopperCol, &GameState::chopperTimer, 1, 800, 878, 3,
     Needs::nothing},
    // Spy Satellite
    {kSpySatGlyph, 6, 14, +1, &GameState::spySatCol, &GameState::spySatTimer, 1, 1900, 1978, 4,
     Needs::nothing},
    // the radar guided cruise missile's level flight
    {kCruiseGlyph, 17, kNoColour, -1, &GameState::cruiseCol, &GameState::cruiseTimer, 80, 904, 982,
     5, Needs::nothing},
}};

bool flies(const GameState& s, const Flight& f) {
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
        for (const Flight& f : kFlights) {
            if (f.timer == c.timer) {
                state.*f.col = f.wrapCol;
            }
        }
    }
}

void Game::moveFlyingObjects() {
    // Right-moving objects are kept in 1..79 and left-moving ones in 2..80 before any moves, so
    // a column set to 0 elsewhere starts again from the edge.
    for (const Flight& f : kFlights) {
        Integer& col = state.*f.col;
        const Integer lo = f.step > 0 ? 1 : 2;
        const Integer hi = f.step > 0 ? 79 : 80;
        col = col < lo ? lo : (col > hi ? hi : col);
    }

    auto move = [this](const Flight& f) {
        Integer& col = state.*f.col;
        col = static_cast<Integer>(col + f.step);
        if (f.colour != kNoColour) {
            con_.setColor(f.colour);
        }
        putGlyph(f.row, col, f.glyph);
        // The cell left behind and the far edge of the row go blank, whatever they held.
        blank(f.row, col - f.step);
        blank(f.row, f.step > 0 ? kCols : 1);
        con_.setColor(kStandingColour);
    };

    for (std::size_t i = 0; i < kFlights.size(); ++i) {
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
        if (flies(state, kFlights[i])) {
            move(kFlights[i]);
        }
    }

    // The cruise warning runs from 800 through the level flight; at 982 it is drawn and put
    // out in the same tick.
    if (state.level >= 5) {
        if (state.cruiseTimer >= 800 && state.cruiseTimer <= 982) {
            setLight(kCruiseLight, true);
        }
        if (state.cruiseTimer >= 982) {
            setLight(kCruiseLight, false);
        }
    }
}

} // namespace zendrak
