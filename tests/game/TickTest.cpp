// One tick: the keys, the gun's move and clamps, the refuge and idle penalties with their
// lights, the net dot over the refuge and the shield on the screen.

#include "TickFixture.h"
#include "support/Ending.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

class Tick : public TickFixture {
  protected:
    void SetUp() override {
        TickFixture::SetUp();
        holdMissiles();
    }
};

TEST_F(Tick, GunMovesUntilStoppedAndDrawsOnlyWhenItMoves) {
    tick(kRight);
    EXPECT_EQ(s.gunCol, 41);
    ticks(3); // no key: it keeps going
    EXPECT_EQ(s.gunCol, 44);
    EXPECT_EQ(screen().cell(23, 44).code, '^') << dump(screen());
    EXPECT_EQ(screen().cell(23, 44).fg, 7);
    EXPECT_EQ(textAt(screen(), 23, 40, 4), "    ") << dump(screen());
    tick(kDown);
    EXPECT_EQ(s.gunStep, 0);
    EXPECT_EQ(s.gunCol, 44);
    tick(kLeft);
    EXPECT_EQ(s.gunCol, 43);
    EXPECT_EQ(s.prevGunCol, 43);
    EXPECT_EQ(s.tickStartCol, 44);

    // Drawn only when it moves: a gun glyph wiped under a standing gun stays wiped.
    tick(kDown);
    h.console.moveCursor(23, 43);
    h.console.putText(" ");
    tick();
    EXPECT_EQ(screen().cell(23, 43).code, ' ');
}

TEST_F(Tick, GunAgainstTheEdges) {
    // Column 1: the step stays -1 and the gun never counts as standing still.
    s.idleTicks = 7;
    tick(kLeft);
    ticks(45);
    EXPECT_EQ(s.gunCol, 1);
    EXPECT_EQ(s.gunStep, -1);
    EXPECT_EQ(s.idleTicks, 0);
    EXPECT_EQ(screen().cell(23, 1).code, '^') << dump(screen());
    EXPECT_EQ(rowText(screen(), 23), "^" + std::string(79, ' ')) << dump(screen());

    // From 79 into the refuge takes one tick; there it stays with its step.
    s.gunCol = 79;
    s.prevGunCol = 79;
    tick(kRight);
    EXPECT_EQ(s.gunCol, 80);
    tick();
    EXPECT_EQ(s.gunCol, 80);
    EXPECT_EQ(s.gunStep, 1);
    EXPECT_EQ(screen().cell(23, 80).code, '^') << dump(screen());
    EXPECT_EQ(screen().scrolls(), 0u);
}

TEST_F(Tick, StealthBombKeyEndsTheTickBeforeAnythingMoves) {
    for (const char key : {'B', 'b'}) {
        SCOPED_TRACE(key);
        s.stealthBombs = 0; // nothing to drop: the key still ends the tick
        s.gunCol = 40;
        s.gunStep = 1;
        s.idleTicks = 3;
        s.missileRow[1] = 9;
        s.missileCol[1] = 10;
        EXPECT_EQ(tick(key), TickResult::nextTick);
        EXPECT_EQ(s.gunCol, 40);
        EXPECT_EQ(s.missileRow[1], 9);
        s.gunStep = 0;
        tick(key);
        EXPECT_EQ(s.idleTicks, 3) << "standing still is not counted either";
        holdMissiles();
    }
}

TEST_F(Tick, RefugePenaltyEverySevenHundredTicksWithItsLight) {
    s.gunCol = 79;
    tick(kRight); // the first tick in the refuge
    ASSERT_EQ(s.gunCol, 80);
    ticks(628);
    EXPECT_EQ(s.refugeTicks, 629);
    EXPECT_TRUE(lightOff(36)) << dump(screen());
    tick();
    EXPECT_TRUE(lightOn(36, 9)) << "the 630th tick" << dump(screen());
    ticks(69);
    EXPECT_EQ(s.refugeTicks, 699);
    EXPECT_TRUE(lightOn(36, 9));
    EXPECT_EQ(s.score, 0);
    EXPECT_EQ(tonesOf(45), 0);
    tick();
    EXPECT_EQ(s.score, -50) << "the 700th tick";
    EXPECT_EQ(s.refugeTicks, 0);
    EXPECT_EQ(textAt(screen(), 1, 72, 9), "      -50") << dump(screen());
    EXPECT_EQ(screen().cell(1, 80).fg, 7);
    EXPECT_EQ(tonesOf(45), 1);
    EXPECT_TRUE(lightOff(36)) << dump(screen());
    ticks(700);
    EXPECT_EQ(s.score, -100) << "and again 700 ticks later";

    // Leaving with the light on leaves it on until the gun comes back.
    ticks(640);
    ASSERT_TRUE(lightOn(36, 9));
    tick(kLeft);
    tick(kDown);
    ticks(10);
    EXPECT_EQ(s.refugeTicks, 0);
    EXPECT_TRUE(lightOn(36, 9)) << dump(screen());
    tick(kRight);
    EXPECT_EQ(s.gunCol, 80);
    EXPECT_TRUE(lightOff(36)) << dump(screen());
}

TEST_F(Tick, IdlePenaltyEveryFiveHundredTicksWithItsLight) {
    ticks(449);
    EXPECT_EQ(s.idleTicks, 449);
    EXPECT_TRUE(lightOff(31)) << dump(screen());
    tick();
    EXPECT_TRUE(lightOn(31, 14)) << "the 450th tick" << dump(screen());
    h.console.moveCursor(3, 20);
    h.console.putSpaces(43); // as a hit clears row 3
    ticks(49);
    EXPECT_TRUE(lightOn(31, 14)) << "drawn again every tick";
    EXPECT_EQ(s.score, 0);
    tick();
    EXPECT_EQ(s.score, -1000) << "the 500th tick";
    EXPECT_EQ(s.idleTicks, 0);
    EXPECT_EQ(textAt(screen(), 1, 72, 9), "    -1000") << dump(screen());
    EXPECT_TRUE(lightOff(31)) << dump(screen());
    EXPECT_TRUE(h.speaker.tones.empty()) << "no tone for standing still";
    ticks(500);
    EXPECT_EQ(s.score, -2000);

    // In the refuge the count neither runs nor starts again.
    s.idleTicks = 100;
    s.gunCol = 80;
    ticks(5);
    EXPECT_EQ(s.idleTicks, 100);
}

TEST_F(Tick, WhichKeysResetTheIdleCount) {
    struct Case {
        const char* name;
        Key key;
        Integer stepBefore;
        Integer idleAfter; // from 10
    };
    const Case cases[] = {
        {"space standing still", kSpace, 0, 11},
        {"space on the move", kSpace, 1, 0},
        {"Alt+D fires on the move", kAltD, -1, 0},
        {"an arrow", kRight, 0, 0},
        {"Down on the move", kDown, 1, 11},
        {"another extended key on the move", kF2, 1, 0},
        {"another extended key standing still", kF2, 0, 11},
        {"a letter on the move", Key::character('x'), 1, 10},
        {"S on the move", Key::character('S'), 1, 10},
        {"no key standing still", Key(), 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.gunCol = 40;
        s.gunStep = c.stepBefore;
        s.idleTicks = 10;
        tick(c.key);
        EXPECT_EQ(s.idleTicks, c.idleAfter);
    }
}

TEST_F(Tick, ScanCharKeepsTheLastKeyHandled) {
    tick(kF2);
    EXPECT_EQ(s.scanChar, 60);
    tick('x');
    EXPECT_EQ(s.scanChar, 60) << "a single character is not handled";
    tick(kDown);
    EXPECT_EQ(s.scanChar, 80);
}

TEST_F(Tick, ClearedLevelEndsTheTickAfterTheShot) {
    s.gunCol = 40;
    s.gunStep = 1;
    s.levelCleared = 1; // as a shot at the last missile leaves it
    EXPECT_EQ(tick('x'), TickResult::nextTick) << "only the fire step looks at it";
    EXPECT_EQ(s.levelCleared, 1);
    const Integer col = s.gunCol;
    EXPECT_EQ(tick(' '), TickResult::nextLevel);
    EXPECT_EQ(s.levelCleared, 0);
    EXPECT_EQ(s.gunCol, col) << "the gun does not move in that tick";
}

TEST_F(Tick, EscClearsTheScreenAndEnds) {
    h.keys.push(kEsc);
    EXPECT_EQ(endOf([&] { game.runTick(); }), "status 0");
    for (int row = 1; row <= kRows; ++row) {
        ASSERT_EQ(rowText(screen(), row), std::string(80, ' ')) << dump(screen());
    }
}

TEST_F(Tick, NetDotOverTheRefugeComesBack) {
    h.console.moveCursor(22, 80);
    h.console.putText(" ");
    tick();
    EXPECT_EQ(screen().cell(22, 80).code, 250);
    EXPECT_EQ(screen().cell(22, 80).fg, 4) << "drawn in the standing colour";
    h.console.moveCursor(21, 80);
    h.console.putText("x");
    tick();
    EXPECT_EQ(screen().cell(21, 80).code, 'x') << "only row 22 is repaired";
}

TEST_F(Tick, ShieldFollowsTheGunAndDropsAfterFiveHundredTicks) {
    // As raising a shield leaves it.
    s.shieldUses = 1;
    s.shieldUp = 1;
    s.shieldTicks = 0;
    tick();
    EXPECT_EQ(screen().cell(22, 40).code, 240) << dump(screen());
    EXPECT_EQ(screen().cell(22, 40).fg, 8);
    tick(kRight);
    tick(kDown);
    EXPECT_EQ(screen().cell(22, 41).code, 240) << dump(screen());
    EXPECT_EQ(screen().cell(22, 40).code, ' ') << "the net under the old place is not restored";
    EXPECT_EQ(s.shieldTicks, 3);
    EXPECT_TRUE(lightOff(41));

    ticks(401);
    EXPECT_EQ(s.shieldTicks, 404);
    EXPECT_TRUE(lightOff(41)) << dump(screen());
    tick();
    EXPECT_TRUE(lightOn(41, 8)) << "from the 405th tick" << dump(screen());
    ticks(94);
    EXPECT_EQ(s.shieldUp, 1);
    tick();
    EXPECT_EQ(s.shieldUp, 0) << "the 500th tick";
    EXPECT_EQ(s.shieldTicks, 0);
    EXPECT_EQ(screen().cell(22, 41).code, ' ') << dump(screen());
    tick();
    EXPECT_TRUE(lightOff(41)) << dump(screen());

    // The counter runs on for the rest of the game: every 500 ticks the cell over the gun is
    // blanked, shield or not.
    tick(kLeft);
    tick(kDown);
    ASSERT_EQ(s.gunCol, 40);
    h.console.moveCursor(22, 40);
    h.console.putText("\xFA");
    ticks(500 - s.shieldTicks - 1);
    EXPECT_EQ(screen().cell(22, 40).code, 250);
    tick();
    EXPECT_EQ(s.shieldTicks, 0);
    EXPECT_EQ(screen().cell(22, 40).code, ' ') << dump(screen());

    // No shield in the refuge.
    s.shieldUp = 1;
    s.gunCol = 80;
    s.prevGunCol = 80;
    tick();
    EXPECT_EQ(screen().cell(22, 80).code, 250) << dump(screen());
    tick(kLeft); // out of the refuge: nothing to erase over it
    EXPECT_EQ(screen().cell(22, 80).code, 250) << dump(screen());
    EXPECT_EQ(screen().cell(22, 79).code, 240) << dump(screen());
}

} // namespace
} // namespace zendrak::test
