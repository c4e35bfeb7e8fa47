#pragma once
// One 64-bit digest of a long run's screens and times, so a test can pin them in one value.

#include <cstdint>

#include "console/ProgramEnd.h"
#include "console/Screen.h"
#include "game/Game.h"

namespace zendrak::test {

// FNV-1a over 64-bit words.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void add(std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    }
};

// Every cell's code and colours, then the cursor.
inline void addScreen(Digest& d, const Screen& screen) {
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const Cell& c = screen.cell(row, col);
            d.add(static_cast<std::uint64_t>(c.code) | std::uint64_t{c.fg} << 8 |
                  std::uint64_t{c.bg} << 16 | std::uint64_t{c.blink} << 24);
        }
    }
    d.add(static_cast<std::uint64_t>(screen.cursorRow() * 100 + screen.cursorCol()) |
          std::uint64_t{screen.cursorVisible()} << 32);
}

// Thrown by a seeded player once it has read all its keys: the end of a pinned run.
struct Stop {};

// Runs the program until its player stops or it ends; an end adds its status to the digest.
inline void runPinned(Game& game, Digest& d) {
    try {
        game.runProgram();
    } catch (const Stop&) {
    } catch (const ProgramEnd& e) {
        d.add(0xe0d0u + static_cast<unsigned>(e.status));
    }
}

} // namespace zendrak::test
