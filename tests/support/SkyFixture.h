#pragma once
// A bare screen with the gun on row 23 and the level's values set, for trying the beam, the
// bombs and the flights one call at a time. Cells are drawn straight through the console.

#include <gtest/gtest.h>

#include <string>

#include "game/Game.h"
#include "support/GameFixture.h"
#include "support/Headless.h"

namespace zendrak::test {

using Field = Integer GameState::*;

class SkyFixture : public GameFixture {
  protected:
    void SetUp() override {
        s.level = 1;
        s.stealthBombs = 3;
        s.missileCount = 1;
        s.missileRow[1] = -3;
        s.missileCol[1] = 5;
        placeGun(40);
        h.console.setColor(4, 0);
    }

    void placeGun(int col) {
        s.gunCol = static_cast<Integer>(col);
        s.tickStartCol = s.gunCol;
        s.prevGunCol = s.gunCol;
        put(23, col, 94, 7);
    }

    // One glyph at (row, col), leaving the standing colour 4 set.
    void put(int row, int col, int code, int colour = 4) {
        h.console.setColor(colour);
        h.console.moveCursor(row, col);
        h.console.putText(std::string(1, static_cast<char>(code)));
        h.console.setColor(4);
    }
    void putNet(int col, int fromRow, int toRow) {
        for (int row = fromRow; row <= toRow; ++row) {
            put(row, col, 250, 1);
        }
    }
    void putText(int row, int col, const std::string& text) {
        h.console.moveCursor(row, col);
        h.console.putText(text);
    }

    int at(int row, int col) { return h.console.cellChar(row, col); }
    const Cell& cell(int row, int col) const { return h.console.screen().cell(row, col); }
    int colourInForce() const { return h.console.screen().blankCell().fg; }
    std::string screenDump() const { return dump(h.console.screen()); }
};

} // namespace zendrak::test
