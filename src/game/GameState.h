#pragma once
// Every value the game keeps from one step to the next. One record for the whole run, zero
// at program start. INTEGER fields are 16-bit as the game counts them; flags hold 0 or 1.

#include <array>
#include <cstdint>
#include <string>

namespace zendrak {

using Integer = std::int16_t;

enum class TickResult {
    nextTick,  // go on with the next tick
    nextLevel, // the last missile of the level was shot
    newGame,   // the fourth gun was lost
};

struct GameState {
    // Set once on the start-up screens.
    double delayCount = 0;  // pacing passes before each missile drawn: 0, 3, 8, ... 70
    Integer cpuMhz = 0;     // 4..33, only shown back on the speed screen
    std::string playerName; // 0..10 characters, code page 437

    // Game progress.
    Integer level = 0;         // 1..
    Integer stealthBombs = 0;  // 0..3 left
    Integer gunsLost = 0;      // 0..3; the fourth loss ends the game
    Integer bonusGunGiven = 0; // flag: the one bonus gun of the game is granted
    double score = 0;          // whole numbers, may be negative
    double savedScore = 0;     // the score when the last level was cleared
    Integer gameOver = 0;      // flag: the tick ends with newGame
    Integer levelCleared = 0;  // flag: the tick ends with nextLevel
    Integer recordOnly = 0;    // flag: the champions table only enters the score

    // The gun and its penalties.
    Integer gunCol = 0;       // 1..80 on row 23 (0 before the level set-up); 80 is the refuge
    Integer gunStep = 0;      // -1, 0, +1 columns a tick
    Integer gunSpeed = 0;     // 1
    Integer prevGunCol = 0;   // 0..80: where the gun stood before this tick's move
    Integer tickStartCol = 0; // 0..80: where the gun stood when the tick began
    Integer scanChar = 0;     // 0..255: last key code handled, then the code under the beam
    Integer idleTicks = 0;    // 0..499 ticks standing still outside the refuge
    Integer refugeTicks = 0;  // 0..699 ticks in the refuge

    // Shields: counted over the whole game.
    Integer shieldUses = 0;  // 0..4 raised; 4 means drained
    Integer shieldTicks = 0; // 0..500 ticks since last raised, cycling once a shield was used
    Integer shieldUp = 0;    // flag: the shield stands over the gun
    Integer shieldErase = 0; // flag: erase the shield at the gun's old column this tick

    // Incoming missiles: entries 1..missileCount are alive; 0 and 7 are never used.
    Integer missileCount = 0;            // 1..6
    Integer seedCount = 0;               // 6
    std::array<Integer, 8> missileCol{}; // 1..79
    std::array<Integer, 8> missileRow{}; // -5..24; 4 or less is above the net, not drawn
    Integer missileIndex = 0;            // 1..7: the missile being handled
    Integer workRow = 0;                 // 1..25: where that missile moves this tick
    Integer workCol = 0;                 // 1..79: its column

    // Beam.
    Integer beamRow = 0;     // 0..21: the beam's head, then the row of the target hit
    Integer aircraftHit = 0; // flag: the shot hit something other than a missile

    // Aircraft, satellites, pods and the cruise missile: a cycle counter in ticks and a column.
    Integer milSatTimer = 0, milSatCol = 0;        // Military Satellite, row 16
    Integer reconTimer = 0, reconCol = 0;          // Reconnaissance Plane, row 11
    Integer podTimer = 0;                          // Escape Pods
    Integer podCol1 = 0, podCol2 = 0, podCol3 = 0; // pods on rows 11, 12, 13
    Integer podsLeft = 0;                          // 0..3 pods still flying
    Integer podsLaunched = 0;                      // flag: pods out, plane not shown
    Integer chopperTimer = 0, chopperCol = 0;      // Battle Chopper, row 20
    Integer spySatTimer = 0, spySatCol = 0;        // Spy Satellite, row 6
    Integer spyPlaneTimer = 0, spyPlaneCol = 0;    // Spy Plane, row 18
    Integer ecmSatTimer = 0, ecmSatCol = 0;        // ECM Satellite, row 14
    Integer cruiseTimer = 0, cruiseCol = 0;        // cruise missile, row 17
    Integer cruiseRow = 0;                         // 17..22 while it dives on the gun
    Integer cruiseHoming = 0;                      // flag: the cruise missile is diving
};

} // namespace zendrak
