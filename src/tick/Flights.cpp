#include <array>
#include <string_view>

#include "game/Game.h"

namespace zendrak {

namespace {

using Field = Integer GameState::*;

constexpr int kStanding = 4;  // the standing colour of a tick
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
    std::uint8_t glyph;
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
    {249, 11, 5, +1, &GameState::podCol1, &GameState::podTimer, 1, 400, 478, 1, Needs::podsFlying},
    {249, 12, kNoColour, +1, &GameState::podCol2, &GameState::podTimer, 1, 402, 480, 1,
     Needs::podsFlying},
    {249, 13, 9, +1, &GameState::podCol3, &GameState::podTimer, 1, 401, 479, 1, Needs::podsFlying},
    // Reconnaissance Plane
    {4, 11, 3, +1, &GameState::reconCol, &GameState::reconTimer, 1, 400, 478, 1,
     Needs::planeAboard},
    // Spy Plane
    {224, 18, 6, -1, &GameState::spyPlaneCol, &GameState::spyPlaneTimer, 80, 501, 579, 2,
     Needs::nothing},
    // ECM Satellite
    {248, 14, 2, -1, &GameState::ecmSatCol, &GameState::ecmSatTimer, 80, 611, 689, 1,
     Needs::nothing},
    // Military Satellite
    {233, 16, 5, +1, &GameState::milSatCol, &GameState::milSatTimer, 1, 104, 182, 1,
     Needs::nothing},
    // Battle Chopper
    {126, 20, 8, +1, &GameState::chopperCol, &GameState::chopperTimer, 1, 800, 878, 3,
     Needs::nothing},
    // Spy Satellite
    {232, 6, 14, +1, &GameState::spySatCol, &GameState::spySatTimer, 1, 1900, 1978, 4,
     Needs::nothing},
    // the radar guided cruise missile's level flight
    {45, 17, kNoColour, -1, &GameState::cruiseCol, &GameState::cruiseTimer, 80, 904, 982, 5,
     Needs::nothing},
}};

// Warning lights on row 3: two solid blocks, blinking by their colour.
constexpr std::string_view kLight = "\xDB\xDB";
constexpr int kLastGunLightCol = 26;
constexpr int kLastGunLightColour = 21; // magenta, blinking
constexpr int kCruiseLightCol = 21;
constexpr int kCruiseLightColour = 20; // red, blinking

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
        const char glyph = static_cast<char>(f.glyph);
        con_.moveCursor(f.row, col);
        con_.putText(std::string_view(&glyph, 1));
        // The cell left behind and the far edge of the row go blank, whatever they held.
        con_.moveCursor(f.row, col - f.step);
        con_.putText(" ");
        con_.moveCursor(f.row, f.step > 0 ? kCols : 1);
        con_.putText(" ");
        con_.setColor(kStanding);
    };
    auto light = [this](int col, int colour) {
        con_.setColor(colour);
        con_.moveCursor(3, col);
        con_.putText(kLight);
        con_.setColor(kStanding);
    };
    auto lightOff = [this](int col) {
        con_.moveCursor(3, col);
        con_.putText("  ");
    };

    for (std::size_t i = 0; i < kFlights.size(); ++i) {
        if (i == kBeforeLastGunLight && state.gunsLost == 3) {
            // With the last gun in play the light shows for the first 200 ticks of each chopper
            // cycle; between 101 and 199 it keeps whatever state it had.
            if (state.chopperTimer <= 100) {
                light(kLastGunLightCol, kLastGunLightColour);
            }
            if (state.chopperTimer >= 200) {
                lightOff(kLastGunLightCol);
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
            light(kCruiseLightCol, kCruiseLightColour);
        }
        if (state.cruiseTimer >= 982) {
            lightOff(kCruiseLightCol);
        }
    }
}

} // namespace zendrak
