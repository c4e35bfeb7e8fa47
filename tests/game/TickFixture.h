#pragma once
// A level set up and ready for its first tick, as the level loop leaves it, on a headless
// console.

#include <gtest/gtest.h>

#include <string>

#include "support/GameFixture.h"
#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {

class TickFixture : public GameFixture {
  protected:
    void SetUp() override { startLevel(1); }

    // The level loop's steps before the first tick, the pause left out.
    void startLevel(Integer level) {
        drawLevel(game, level);
        h.console.setSoundBackground();
        h.console.setColor(4, 0);
    }

    // Puts the missiles so far above the net that they take no part in the next few thousand
    // ticks.
    void holdMissiles() {
        for (std::size_t i = 1; i <= 6; ++i) {
            s.missileRow[i] = -20000;
        }
    }

    // One tick with this key; no key is a tick on which no key is pressed.
    TickResult tick(Key key = {}) {
        if (key) {
            h.keys.push(key);
        }
        return game.runTick();
    }
    TickResult tick(char c) { return tick(Key::character(c)); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            tick();
        }
    }

    int tonesOf(int frequency) {
        int n = 0;
        for (const PlayedTone& t : h.speaker.tones) {
            n += t.frequency == frequency ? 1 : 0;
        }
        return n;
    }
    bool lightOn(int col, int colour) {
        const Cell& a = screen().cell(3, col);
        const Cell& b = screen().cell(3, col + 1);
        return a.code == 219 && b.code == 219 && a.fg == colour && a.blink && b.blink;
    }
    bool lightOff(int col) {
        return screen().cell(3, col).code == 32 && screen().cell(3, col + 1).code == 32;
    }
};

} // namespace zendrak::test
