// Shields over the gun, and the stealth bomb's sweep of the sky.

#include <vector>

#include "console/Numbers.h"
#include "support/SkyFixture.h"

namespace zendrak::test {
namespace {

// Calls raiseShield and dropStealthBomb directly on a headless game and checks what they leave in
// the game state, on the screen and among the recorded tones. Glyphs and counters are planted
// first, often with values the call has to change, so that a call without effect shows up. Two of
// the bomb tests share one crowded sky, split into cells that must go and cells that must stay.
// Another replays the random sequence on a second console to predict where the missiles restart.
class Shield : public SkyFixture {};

TEST_F(Shield, NoShieldInTheRefuge) {
    h.console.clearScreen();
    placeGun(80);
    put(22, 80, 250);
    game.raiseShield();
    EXPECT_EQ(s.shieldUses, 0);
    EXPECT_EQ(s.shieldUp, 0);
    EXPECT_EQ(at(22, 80), 250) << screenDump();
}

TEST_F(Shield, ThreeShieldsAGameThenDrained) {
    for (int use = 1; use <= 3; ++use) {
        SCOPED_TRACE(use);
        s.shieldUp = 0;
        // A nonzero count and a blank cell are planted so that the reset to 0 and the drawn glyph
        // 240 can only come from this call.
        s.shieldTicks = 321;
        put(22, 40, 32);
        game.raiseShield();
        EXPECT_EQ(s.shieldUses, use);
        EXPECT_EQ(s.shieldUp, 1);
        EXPECT_EQ(s.shieldTicks, 0);
        EXPECT_EQ(cell(22, 40).code, 240) << screenDump();
        EXPECT_EQ(cell(22, 40).fg, 4);
    }
    // The fourth and every later request: the message, and the shield still up goes down.
    for (int request = 4; request <= 5; ++request) {
        SCOPED_TRACE(request);
        s.shieldUp = 1;
        s.shieldTicks = 450;
        put(22, 40, 32);
        game.raiseShield();
        // The count stops at 4: the fourth request moves it there from 3 and the fifth leaves it.
        EXPECT_EQ(s.shieldUses, 4);
        EXPECT_EQ(s.shieldUp, 0);
        EXPECT_EQ(s.shieldTicks, 0);
        EXPECT_EQ(at(22, 40), 32) << screenDump();
        EXPECT_EQ(textAt(h.console.screen(), 3, 46, 15), "Shields drained") << screenDump();
        EXPECT_EQ(cell(3, 46).fg, 4);
    }
}

class StealthBomb : public SkyFixture {
  protected:
    struct Placed {
        int row;
        int col;
        int code;
    };
    // A crowded sky: every glyph the bomb clears, the three it cannot reach, and the things
    // that are not enemies at all.
    const std::vector<Placed> cleared = {
        {5, 1, 157},   {24, 79, 157}, {16, 30, 233}, {11, 12, 4},  {11, 50, 249},
        {12, 51, 249}, {13, 52, 249}, {20, 60, 126}, {17, 70, 45}, {4, 2, 45},
    };
    // The first six hold glyphs the bomb ignores although they lie inside its area. The last four
    // hold glyphs it clears elsewhere, but they stand at column 80 or in rows 3, 25 and 2, outside
    // rows 4 to 24 and columns 1 to 79.
    const std::vector<Placed> kept = {
        {6, 20, 232},  {18, 21, 224}, {14, 22, 248}, {22, 40, 240}, {10, 10, 250},
        {24, 30, 219}, {20, 80, 45},  {3, 50, 157},  {25, 10, 4},   {2, 5, 233},
    };

    // The kept cells are put last and would overwrite a cleared one at the same place, so the two
    // lists must not share a cell.
    void crowd() {
        for (const Placed& p : cleared) {
            put(p.row, p.col, p.code);
        }
        for (const Placed& p : kept) {
            put(p.row, p.col, p.code);
        }
    }
};

TEST_F(StealthBomb, ClearsTheEnemiesItReachesAt500ACell) {
    s.score = 99000; // the bomb takes it past 100000
    s.missileCount = 4;
    // The timers and columns start away from their restart values, 0 and column 1 or 80, so the
    // checks below can tell a reset flight from an untouched one.
    s.cruiseHoming = 1;
    s.cruiseRow = 19;
    s.cruiseTimer = 950;
    s.cruiseCol = 33;
    s.milSatTimer = 140;
    s.milSatCol = 30;
    s.reconTimer = 410;
    s.reconCol = 12;
    s.podTimer = 420;
    s.podCol1 = 50;
    s.podCol2 = 51;
    s.podCol3 = 52;
    s.podsLeft = 3;
    s.podsLaunched = 1;
    s.chopperTimer = 860;
    s.chopperCol = 60;
    crowd();
    game.dropStealthBomb();

    for (int row = 4; row <= 24; ++row) {
        for (int col = 1; col <= 79; ++col) {
            for (int code : {157, 233, 4, 249, 126, 45}) {
                EXPECT_NE(at(row, col), code) << row << "," << col << screenDump();
            }
        }
    }
    for (const Placed& p : kept) {
        EXPECT_EQ(at(p.row, p.col), p.code) << p.row << "," << p.col << screenDump();
    }
    // The expected score rests on this count: 99000 + 10 * 500 = 104000. A cell added to the list
    // changes the score expected here.
    ASSERT_EQ(cleared.size(), 10u);
    EXPECT_EQ(s.score, 104000);
    EXPECT_EQ(textAt(h.console.screen(), 1, 72, 9), "   104000");
    EXPECT_EQ(cell(1, 80).fg, 7);
    ASSERT_EQ(h.speaker.tones.size(), cleared.size());
    for (const PlayedTone& t : h.speaker.tones) {
        EXPECT_EQ(t.frequency, 75);
    }

    EXPECT_EQ(textAt(h.console.screen(), 1, 1, 17), "Stealth <B>omb 2 ") << screenDump();
    EXPECT_EQ(cell(1, 1).fg, 4);
    // Column 16 is the digit itself: the label ends at column 14 and a space follows it.
    EXPECT_EQ(cell(1, 16).fg, 7);
    EXPECT_EQ(s.stealthBombs, 2);
    EXPECT_EQ(colourInForce(), 4);

    // The flights it cleared start again; the chopper and the dive's row are left alone.
    EXPECT_EQ(s.cruiseHoming, 0);
    EXPECT_EQ(s.cruiseTimer, 0);
    EXPECT_EQ(s.cruiseCol, 80);
    EXPECT_EQ(s.cruiseRow, 19);
    EXPECT_EQ(s.milSatTimer, 0);
    EXPECT_EQ(s.milSatCol, 1);
    EXPECT_EQ(s.reconTimer, 0);
    EXPECT_EQ(s.reconCol, 1);
    EXPECT_EQ(s.podTimer, 0);
    EXPECT_EQ(s.podCol1, 1);
    EXPECT_EQ(s.podCol2, 1);
    EXPECT_EQ(s.podCol3, 1);
    EXPECT_EQ(s.podsLeft, 3);
    EXPECT_EQ(s.podsLaunched, 1);
    EXPECT_EQ(s.chopperTimer, 860);
    EXPECT_EQ(s.chopperCol, 60);
    // A bomb is no beam hit: no bonus gun, however high the score goes.
    EXPECT_EQ(s.bonusGunGiven, 0);
    EXPECT_EQ(s.missileCount, 4);
    EXPECT_EQ(s.levelCleared, 0);
}

TEST_F(StealthBomb, SendsTheLiveMissilesBackAboveTheScreen) {
    s.missileCount = 3;
    // Row 20 is one that no restart can give, so a slot the bomb moved can be told from one it
    // left.
    for (std::size_t i = 1; i <= 6; ++i) {
        s.missileRow[i] = 20;
        s.missileCol[i] = 7;
    }
    game.dropStealthBomb();
    // Row first, then column, from the one random sequence of the run.
    Headless reference;
    for (std::size_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // The reference console starts the same sequence afresh, so this holds only while nothing
        // draws a number before the bomb does. A draw of 0.5 gives row -2.5, rounded to the even
        // -2; for the column it gives 40.
        const int row = roundHalfEven(reference.console.randomUnit() * -5.0f);
        const int col = roundHalfEven(reference.console.randomUnit() * 78.0f + 1.0f);
        EXPECT_EQ(s.missileRow[i], row);
        EXPECT_EQ(s.missileCol[i], col);
        EXPECT_GE(s.missileRow[i], -5);
        EXPECT_LE(s.missileRow[i], 0);
        EXPECT_GE(s.missileCol[i], 1);
        EXPECT_LE(s.missileCol[i], 79);
    }
    for (std::size_t i = 4; i <= 6; ++i) {
        EXPECT_EQ(s.missileRow[i], 20);
        EXPECT_EQ(s.missileCol[i], 7);
    }
    EXPECT_EQ(s.missileCount, 3);
    // The loop over the missiles leaves the index one past the last slot, as the seeding does.
    EXPECT_EQ(s.missileIndex, 4);
}

TEST_F(StealthBomb, NoBombLeftDoesNothing) {
    s.stealthBombs = 0;
    s.milSatTimer = 140;
    crowd();
    // Both are copies. References would follow the live screen and state, and the checks would
    // compare them with themselves.
    const Screen before = h.console.screen();
    const GameState stateBefore = s;
    game.dropStealthBomb();
    for (int row = 1; row <= kRows; ++row) {
        EXPECT_EQ(rowText(h.console.screen(), row), rowText(before, row)) << screenDump();
    }
    EXPECT_EQ(s.score, stateBefore.score);
    EXPECT_EQ(s.milSatTimer, 140);
    EXPECT_EQ(s.missileRow, stateBefore.missileRow);
    EXPECT_TRUE(h.speaker.tones.empty());
}

TEST_F(StealthBomb, ACrowdedSkyWaitsForRoomInTheToneQueue) {
    // In the foreground the program waits for earlier tones to finish, and the check for no sleeps
    // could not hold.
    h.console.setSoundBackground();
    for (int col = 1; col <= 10; ++col) {
        put(8, col, 157);
    }
    game.dropStealthBomb();
    EXPECT_EQ(h.clock.sleeps, 0) << "ten tones fit in the queue";

    // Sixty more glyphs, six rows of ten, are more than the queue takes at once, so this drop has
    // to sleep.
    for (int row = 5; row <= 10; ++row) {
        for (int col = 1; col <= 10; ++col) {
            put(row, col, 233);
        }
    }
    game.dropStealthBomb();
    EXPECT_GT(h.clock.sleeps, 0);
    EXPECT_GT(h.clock.now(), 0);
    EXPECT_EQ(h.speaker.tones.size(), 70u);
    // 10 + 60 cells at 500 make 35000, so the wait cost neither a tone nor points.
    EXPECT_EQ(s.score, 500.0 * 70);
}

} // namespace
} // namespace zendrak::test
