#pragma once
// The program under a replay's tap: --record, --replay and --demo on the terminal and in the
// window, and the page's demo.

#include "console/Console.h"
#include "console/Replay.h"

namespace zendrak {

class ChampsFile;

// Runs the program on console with tap installed, starting from champs, until it ends; a demo
// whose keys have run out plays again from the start, with the console as the program found it,
// the tap at its first key and a new empty champions table. What ends it (ProgramEnd, or what
// the game threw) goes on, the tap's trailer written first with the last game's score and level.
// seen: the tap the console reads through where one wraps tap (a HandOverTap); tap when null.
[[noreturn]] void runTapped(Console& console, ReplayTap& tap, ChampsFile& champs,
                            KeyTap* seen = nullptr);

} // namespace zendrak
