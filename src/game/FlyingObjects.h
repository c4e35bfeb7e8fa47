#pragma once
// The ten flying objects: where and when each flies, and what it is worth when the beam hits
// it. The flights move them by this table and the beam scores them by it.

#include <array>

#include "game/GameState.h"
#include "game/Playfield.h"

namespace zendrak {

using Field = Integer GameState::*;

constexpr int kNoOwnColour = -1; // drawn in the standing colour

// What must hold, beside its level and its window, for an object to fly.
enum class Needs { nothing, planeAboard, podsFlying };

// One flying object: a glyph on a fixed row, one column a tick while its counter is inside its
// window.
struct FlyingObject {
    int glyph; // code page 437
    int row;
    int colour; // 0..15, or kNoOwnColour
    int step;   // +1 flies right, -1 flies left
    Field col;
    Field timer;
    Integer wrapCol;     // the column its cycle starts from, and again once it is shot
    Integer windowFirst; // timer values of the flight, both ends included
    Integer windowLast;
    Integer firstLevel; // flies from this level on
    Needs needs;
    double points;        // what a hit is worth
    bool restartsWhenHit; // a hit sets its timer to 0 and its column to wrapCol
};

// The radar guided cruise missile's level flight. From its first level on it dives on the gun
// when it passes right above it during the flight, and its warning light burns from
// kCruiseWarningTick to the flight's end.
constexpr FlyingObject kCruiseFlight{.glyph = kCruiseGlyph,
                                     .row = 17,
                                     .colour = kNoOwnColour,
                                     .step = -1,
                                     .col = &GameState::cruiseCol,
                                     .timer = &GameState::cruiseTimer,
                                     .wrapCol = 80,
                                     .windowFirst = 904,
                                     .windowLast = 982,
                                     .firstLevel = 5,
                                     .needs = Needs::nothing,
                                     .points = 1750,
                                     .restartsWhenHit = true};
constexpr Integer kCruiseWarningTick = 800;

// In the order the objects move; the beam takes the first row with the glyph it finds.
constexpr std::array<FlyingObject, 10> kFlyingObjects{{
    // escape pods, on the plane's phase once launched
    {kPodGlyph, 11, 5, +1, &GameState::podCol1, &GameState::podTimer, 1, 400, 478, 1,
     Needs::podsFlying, 1500, false},
    {kPodGlyph, 12, kNoOwnColour, +1, &GameState::podCol2, &GameState::podTimer, 1, 402, 480, 1,
     Needs::podsFlying, 1500, false},
    {kPodGlyph, 13, 9, +1, &GameState::podCol3, &GameState::podTimer, 1, 401, 479, 1,
     Needs::podsFlying, 1500, false},
    // Reconnaissance Plane
    {kReconGlyph, 11, 3, +1, &GameState::reconCol, &GameState::reconTimer, 1, 400, 478, 1,
     Needs::planeAboard, 3000, false},
    // Spy Plane
    {kSpyPlaneGlyph, 18, 6, -1, &GameState::spyPlaneCol, &GameState::spyPlaneTimer, 80, 501, 579, 2,
     Needs::nothing, 500, true},
    // ECM Satellite
    {kEcmSatGlyph, 14, 2, -1, &GameState::ecmSatCol, &GameState::ecmSatTimer, 80, 611, 689, 1,
     Needs::nothing, 500, true},
    // Military Satellite
    {kMilSatGlyph, 16, 5, +1, &GameState::milSatCol, &GameState::milSatTimer, 1, 104, 182, 1,
     Needs::nothing, 1000, true},
    // Battle Chopper
    {kChopperGlyph, 20, 8, +1, &GameState::chopperCol, &GameState::chopperTimer, 1, 800, 878, 3,
     Needs::nothing, 850, true},
    // Spy Satellite
    {kSpySatGlyph, 6, 14, +1, &GameState::spySatCol, &GameState::spySatTimer, 1, 1900, 1978, 4,
     Needs::nothing, 5000, true},
    kCruiseFlight,
}};

} // namespace zendrak
