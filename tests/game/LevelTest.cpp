// Whole levels played headless: a scripted player chooses each tick's key from what the game
// shows, and the level loop's steps run around the ticks as they do in play.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/Game.h"
#include "support/GameFixture.h"
#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

class Level : public GameFixture {
  protected:
    // The level loop's start: level-start values, set-up and pause (a key starts play),
    // tones in the background and the standing colour.
    void startLevel() {
        h.keys.push('x');
        game.startLevel();
        game.setUpLevel();
        h.console.setSoundBackground();
        h.console.setColor(4, 0);
    }
    // One tick with the given key, or none.
    TickResult tick(Key key = {}) {
        if (key.none()) {
            h.keys.idle(1);
        } else {
            h.keys.push(key);
        }
        return game.runTick();
    }
    TickResult tick(char c) { return tick(Key::character(c)); }
    Key keyForStep(int step) const {
        if (step == s.gunStep) {
            return {};
        }
        return step > 0 ? kRight : (step < 0 ? kLeft : kDown);
    }
    // Whether a missile falls on the gun this tick if the gun takes this step.
    bool safe(int step) const {
        const int col = s.gunCol + step;
        for (int i = 1; i <= s.missileCount; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            if (s.missileRow[slot] == 22 && s.missileCol[slot] == col) {
                return false;
            }
        }
        return true;
    }

    // The player: shoots a missile that stands on row 21 over the gun (the beam starts on
    // that row, so no net is in the way), otherwise walks to the missile that will reach
    // row 21 soonest among those it can still get under in time.
    Key chooseKey() const {
        int target = 0;
        for (int i = 1; i <= s.missileCount; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            const int row = s.missileRow[slot];
            const int col = s.missileCol[slot];
            if (row == 21 && col == s.gunCol) {
                return kSpace;
            }
            if (row < 5 || row > 21 || std::abs(col - s.gunCol) > 21 - row) {
                continue;
            }
            if (target == 0 || row > s.missileRow[static_cast<std::size_t>(target)]) {
                target = i;
            }
        }
        int step = 0;
        if (target != 0) {
            const int col = s.missileCol[static_cast<std::size_t>(target)];
            step = col > s.gunCol ? 1 : (col < s.gunCol ? -1 : 0);
        }
        for (int choice : {step, 0, -step}) {
            if (safe(choice)) {
                return keyForStep(choice);
            }
        }
        return keyForStep(step);
    }
};

TEST_F(Level, AScriptedPlayerClearsLevelOneAndTheNextStartsFromTheNewScore) {
    s.level = 1;
    s.stealthBombs = 3;
    startLevel();
    ASSERT_EQ(s.missileCount, 6);

    TickResult result = TickResult::nextTick;
    int ticks = 0;
    double scoreBeforeLastShot = 0;
    for (; ticks < 20000 && result == TickResult::nextTick; ++ticks) {
        const Key key = chooseKey();
        if (key == kSpace && s.missileCount == 1) {
            scoreBeforeLastShot = s.score;
        }
        result = tick(key);
    }
    ASSERT_EQ(result, TickResult::nextLevel)
        << "after " << ticks << " ticks" << dump(h.console.screen());
    EXPECT_EQ(s.gunsLost, 0);
    EXPECT_EQ(s.level, 2);
    EXPECT_EQ(s.levelCleared, 0);
    // The last missile on row 21 of level 1 is worth 650, and the level 1000 more; the
    // field still shows the score without the 1000.
    EXPECT_EQ(s.score, scoreBeforeLastShot + 650 + 1000);
    // This player takes every missile on row 21, and level 1 has no refinery penalty.
    EXPECT_EQ(s.score, 6 * 650 + 1000);
    EXPECT_EQ(s.savedScore, s.score);
    EXPECT_EQ(textAt(h.console.screen(), 1, 72, 9), "     3900") << dump(h.console.screen());

    const double carried = s.savedScore;
    startLevel();
    EXPECT_EQ(s.score, carried);
    EXPECT_EQ(s.missileCount, 5);
    EXPECT_EQ(textAt(h.console.screen(), 1, 72, 9), "     4900") << dump(h.console.screen());
    EXPECT_EQ(textAt(h.console.screen(), 2, 1, 16), "Level          2");
    EXPECT_EQ(s.stealthBombs, 3);
}

TEST_F(Level, ShieldsUsedUpInOneLevelStayUsedUpInTheNext) {
    s.level = 1;
    s.stealthBombs = 3;
    startLevel();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(tick('S'), TickResult::nextTick);
    }
    ASSERT_EQ(s.shieldUses, 3);
    s.level = 2; // as the last missile of level 1 leaves it
    startLevel();
    ASSERT_EQ(tick('S'), TickResult::nextTick);
    EXPECT_EQ(s.shieldUp, 0);
    EXPECT_EQ(textAt(h.console.screen(), 3, 46, 15), "Shields drained") << dump(h.console.screen());
    EXPECT_NE(h.console.screen().cell(22, s.gunCol).code, 240);
}

// Missiles drawn in the last tick: those that moved one row down onto the screen.
int drawnMissiles(const GameState& before, const GameState& after) {
    int drawn = 0;
    for (int i = 1; i <= after.missileCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (after.missileRow[slot] >= 5 && after.missileRow[slot] == before.missileRow[slot] + 1) {
            ++drawn;
        }
    }
    return drawn;
}

TEST_F(Level, AtLevelFiveTheCruiseMissileDivesOnTheGunAndIsShotOutOfItsDive) {
    s.level = 5;
    s.stealthBombs = 3;
    startLevel();

    // Wait in the refuge, where no missile falls, until the cruise missile is about to come.
    ASSERT_EQ(tick(kRight), TickResult::nextTick);
    while (s.cruiseTimer < 780) {
        ASSERT_EQ(tick(), TickResult::nextTick);
    }
    ASSERT_EQ(s.gunCol, 80);
    // Then stand in a column the missiles have cut clear below row 17, so the beam can reach
    // the cruise missile as soon as it leaves its row, with a shield against the missiles.
    const Screen& screen = h.console.screen();
    int lane = 0;
    for (int col = 77; col >= 2 && lane == 0; --col) {
        bool clear = true;
        for (int row = 18; row <= 21; ++row) {
            clear = clear && screen.cell(row, col).code == ' ';
        }
        lane = clear ? col : 0;
    }
    ASSERT_NE(lane, 0) << dump(screen);
    ASSERT_EQ(tick(kLeft), TickResult::nextTick);
    ASSERT_EQ(tick('S'), TickResult::nextTick);
    ASSERT_EQ(s.shieldUp, 1);
    while (s.gunCol != lane) {
        ASSERT_EQ(tick(), TickResult::nextTick);
    }
    ASSERT_EQ(tick(kDown), TickResult::nextTick);
    ASSERT_EQ(s.gunCol, lane);

    // The dive starts in the tick in which the cruise missile stands right above the gun.
    int ticks = 0;
    while (s.cruiseHoming == 0 && ticks++ < 200) {
        const Integer colBefore = s.cruiseCol;
        const GameState before = s;
        ASSERT_EQ(tick(), TickResult::nextTick);
        if (s.cruiseHoming == 1) {
            EXPECT_EQ(colBefore - 1, lane) << "the dive starts over the gun";
            EXPECT_EQ(s.cruiseTimer, 0);
            EXPECT_EQ(s.cruiseCol, 80);
            EXPECT_EQ(s.cruiseRow, 17 + drawnMissiles(before, s));
        }
    }
    ASSERT_EQ(s.cruiseHoming, 1) << dump(screen);
    EXPECT_EQ(screen.cell(17, lane).code, ' ') << dump(screen);
    EXPECT_EQ(screen.cell(s.cruiseRow, lane).code, '-') << dump(screen);

    // It falls one row for every missile drawn, until the beam finds it.
    bool shot = false;
    for (int t = 0; t < 10 && !shot && s.cruiseRow < 23; ++t) {
        if (screen.cell(s.cruiseRow, lane).code == '-' && s.cruiseRow <= 21) {
            const Integer rowAtShot = s.cruiseRow;
            ASSERT_EQ(tick(' '), TickResult::nextTick);
            EXPECT_EQ(s.cruiseHoming, 0);
            EXPECT_EQ(s.cruiseRow, rowAtShot) << "the dive ends where it stands";
            EXPECT_EQ(s.gunsLost, 0);
            shot = true;
            break;
        }
        const GameState before = s;
        ASSERT_EQ(tick(), TickResult::nextTick);
        EXPECT_EQ(s.cruiseRow, before.cruiseRow + drawnMissiles(before, s));
    }
    EXPECT_TRUE(shot) << dump(screen);
    for (int row = 17; row <= 22; ++row) {
        EXPECT_NE(screen.cell(row, lane).code, '-') << row << dump(screen);
    }
    EXPECT_EQ(s.missileCount, 4);
}

} // namespace
} // namespace zendrak::test
