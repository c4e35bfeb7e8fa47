// The falling missiles: what they meet on the way down, the pacing before each one drawn, and
// the cruise missile's dive on the gun.

#include "TickFixture.h"

#include "console/Numbers.h"

namespace zendrak::test {
namespace {

// Cell code of the byte 0x9D that place() writes (9 * 16 + 13 = 157), so code() can be compared
// with it.
constexpr int kMissile = 157;

// Each test sets the missile slots with place(), runs one missile step with move() and then reads
// the slots in s and the cells on the screen. Slots and glyphs are separate state: writing
// missileRow draws nothing, and put() moves no missile.
class Missiles : public TickFixture {
  protected:
    // Only the missiles given here are in play: slot i at (row, col).
    void place(std::initializer_list<std::pair<int, int>> missiles) {
        // Goes first, so that the count and the slots written below are the ones that stand.
        holdMissiles();
        s.missileCount = static_cast<Integer>(missiles.size());
        // Slots count from 1, so the first pair of the list lands in missileRow[1].
        std::size_t i = 1;
        for (const auto& [row, col] : missiles) {
            s.missileRow[i] = static_cast<Integer>(row);
            s.missileCol[i] = static_cast<Integer>(col);
            // Only rows 5 to 24 show a missile. One placed at row 3 gets its slot but no glyph,
            // and the net's dot stays in its cell.
            if (row >= 5 && row <= 24) {
                put(row, col, "\x9D");
            }
            ++i;
        }
    }
    void put(int row, int col, const char* text) {
        h.console.moveCursor(row, col);
        h.console.putText(text);
    }
    int code(int row, int col) { return screen().cell(row, col).code; }
    // The result is true when the step took the last gun and ended the game, and false when play
    // goes on.
    bool move() { return game.moveMissiles(); }
};

// Three missiles cover the three situations at the top of the net: 3 to 4 stays undrawn, 4 to 5 is
// drawn for the first time, and 12 to 13 is drawn and blanks its old cell.
TEST_F(Missiles, FallOneRowAndCutTheNet) {
    place({{3, 10}, {4, 11}, {12, 12}});
    move();
    EXPECT_EQ(s.missileRow[1], 4);
    EXPECT_EQ(code(4, 10), 250) << "row 4 is above the net's first drawn row" << dump(screen());
    EXPECT_EQ(code(5, 11), kMissile) << dump(screen());
    EXPECT_EQ(code(4, 11), ' ') << "the first cell a missile blanks is its dot on row 4";
    EXPECT_EQ(code(13, 12), kMissile);
    EXPECT_EQ(code(12, 12), ' ');
    EXPECT_EQ(screen().cell(13, 12).fg, 4);
    EXPECT_EQ(s.missileCol[3], 12) << "a missile keeps its column";
}

// One step from row 23 to row 24 decides everything: what stood on the cell gives the tone, and
// the level decides whether points go as well. Level 1 sounds the tone but takes nothing.
TEST_F(Missiles, StrikingTheRefinery) {
    struct Case {
        const char* name;
        Integer level;
        int col;
        bool missileThere; // another missile's glyph on the cell
        int tones;         // of 45 Hz
        double penalty;
    };
    // The columns come from the picture of row 24: 2 and 31 hold refinery glyphs, 1 and 42 are
    // blank. Column 9 holds a refinery glyph too, which the test covers with a missile's.
    const Case cases[] = {
        {"refinery at level 1", 1, 2, false, 1, 0},
        {"refinery at level 2", 2, 2, false, 1, 100},
        {"refinery at level 15", 15, 31, false, 1, 100},
        {"blank cell", 2, 1, false, 0, 0},
        {"blank inside the picture", 2, 42, false, 0, 0},
        {"another missile", 2, 9, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A console and game for each case, so tones, scrolls and the damaged row 24 don't carry
        // over into the next.
        Headless fresh;
        Game g(fresh.console, champs);
        g.state.level = c.level;
        g.startLevel();
        fresh.console.setColor(2, 0);
        g.resetLevel();
        g.seedMissiles();
        g.drawPlayfield();
        fresh.console.setSoundBackground();
        fresh.console.setColor(4, 0);
        // Set after the playfield is drawn, so the header still shows 0. Only a penalty writes the
        // field again, which is how the check below tells 400 from an untouched 0.
        g.state.savedScore = g.state.score = 500;
        // Seeding filled all six slots; a count of 1 keeps the other five out of the step.
        g.state.missileCount = 1;
        g.state.missileRow[1] = 23;
        g.state.missileCol[1] = static_cast<Integer>(c.col);
        if (c.missileThere) {
            fresh.console.moveCursor(24, c.col);
            fresh.console.putText("\x9D");
        }
        g.moveMissiles();
        const Screen& scr = fresh.console.screen();
        EXPECT_EQ(static_cast<int>(fresh.speaker.tones.size()), c.tones);
        if (c.tones > 0) {
            EXPECT_EQ(fresh.speaker.tones[0].frequency, 45);
        }
        EXPECT_EQ(g.state.score, 500 - c.penalty);
        EXPECT_EQ(textAt(scr, 1, 72, 9), c.penalty > 0 ? "      400" : "        0")
            << "the field is written only with a penalty" << dump(scr);
        EXPECT_EQ(scr.cell(24, c.col).code, kMissile) << "drawn on row 24 all the same";
        EXPECT_EQ(g.state.missileRow[1], 24);
        EXPECT_EQ(scr.scrolls(), 0u);
    }
}

// A missile on row 24 spends its next step leaving: its cell is blanked and it gets a new row and
// column near the top. The blank stays, so a later missile in that column finds nothing to strike.
TEST_F(Missiles, FromTheBottomBackToTheTopLeavingABlank) {
    startLevel(2);
    place({{23, 2}});
    move(); // onto the refinery, a penalty
    ASSERT_EQ(s.score, -100);
    // Put back in the column it came from.
    std::vector<float> r;
    {
        // A fresh console hands out the same numbers as the fixture's. A level's seeding takes 12,
        // two for each of six slots, so 24 are used up and r[24] and r[25] are the two drawn here.
        Headless ref;
        for (int i = 0; i < 24 + 2; ++i) { // two levels' seeding, then this missile
            r.push_back(ref.console.randomUnit());
        }
    }
    move();
    EXPECT_EQ(code(24, 2), ' ') << dump(screen());
    // The row falls between 0 and 5, where the seeding of a level gives 0 to -5. A number of 0.5
    // gives 2.5, which rounds to the even 2.
    EXPECT_EQ(s.missileRow[1], roundHalfEven(r[24] * 5.0)) << "the row is drawn first";
    EXPECT_EQ(s.missileCol[1], roundHalfEven(r[25] * 78.0 + 1.0));
    EXPECT_EQ(tonesOf(45), 1) << "no tone on the way out";

    // The cell is lost only once.
    s.missileRow[1] = 23;
    // Same column again: the first move reaches the blanked cell and the second leaves it, so
    // score and tone count stay as they were.
    s.missileCol[1] = 2;
    move();
    move();
    EXPECT_EQ(s.score, -100);
    EXPECT_EQ(tonesOf(45), 1);

    // The bounds follow from the two formulas: a number of 0 gives row 0 and column 1, and one
    // just below 1 gives row 5 and column 79.
    for (int i = 0; i < 300; ++i) {
        s.missileRow[1] = 24;
        move();
        ASSERT_GE(s.missileRow[1], 0);
        ASSERT_LE(s.missileRow[1], 5);
        ASSERT_GE(s.missileCol[1], 1);
        ASSERT_LE(s.missileCol[1], 79);
    }
}

TEST_F(Missiles, ShieldTurnsThemBack) {
    startLevel(2);
    // Onto a standing shield: gone, and the refinery cell below goes on the next tick for
    // nothing.
    place({{21, 30}});
    put(22, 30, "\xF0");
    move();
    EXPECT_EQ(code(21, 30), ' ') << dump(screen());
    EXPECT_EQ(code(22, 30), 240) << "not drawn over the shield";
    // Row 24 marks the missile as spent. The next step handles it like any other at the bottom: it
    // blanks the cell there and draws a new place, with no strike and so no penalty.
    EXPECT_EQ(s.missileRow[1], 24);
    EXPECT_EQ(code(24, 30), 219) << "not drawn on row 24 either";
    move();
    EXPECT_EQ(code(24, 30), ' ') << dump(screen());
    EXPECT_EQ(s.score, 0);
    EXPECT_TRUE(h.speaker.tones.empty());

    // With the shield up, the gun moved under a missile is safe too.
    place({{22, 40}});
    // Here the flag alone has to protect the gun, since the missile itself stands on row 22, where
    // a shield glyph would be.
    s.shieldUp = 1;
    move();
    EXPECT_EQ(code(22, 40), ' ') << dump(screen());
    EXPECT_EQ(code(23, 40), '^');
    EXPECT_EQ(s.missileRow[1], 24);
    EXPECT_EQ(s.gunsLost, 0);
}

// The gun stands at row 23, column 40, so the first missile strikes it on this step. With guns
// left the loop carries on, and slot 2 still falls from 10 to 11.
TEST_F(Missiles, OnTheGunCostsAGun) {
    place({{22, 40}, {10, 5}});
    h.keys.push('c'); // goes on after the Hit! message
    EXPECT_FALSE(move());
    EXPECT_EQ(s.gunsLost, 1);
    EXPECT_EQ(s.missileRow[1], 22) << "stands above the gun's row and falls on next tick";
    EXPECT_NE(code(23, 40), kMissile) << dump(screen());
    EXPECT_EQ(s.missileRow[2], 11) << "the other missiles go on";
}

// Run through runTick() to see that the end of the game found in the missile step comes out as the
// tick's result. Three guns are gone already, so this strike takes the fourth.
TEST_F(Missiles, FourthGunEndsTheGameAtOnce) {
    place({{22, 40}, {10, 5}});
    s.gunsLost = 3;
    s.tickStartCol = 40;
    h.keys.push('c');
    h.keys.push('c');
    EXPECT_EQ(game.runTick(), TickResult::newGame);
    EXPECT_EQ(s.gameOver, 1);
    EXPECT_EQ(s.missileRow[2], 10) << "the rest of the tick's missiles do not move";
}

// The pace is kept per missile drawn, not per tick. The slots end on rows 11, 3, 16 and 24; row 3
// is above the net and costs nothing, which leaves 3 * 70 = 210 passes.
TEST_F(Missiles, PacedOnceForEveryMissileDrawn) {
    s.delayCount = 70;
    place({{10, 5}, {2, 6}, {15, 7}, {23, 8}});
    const Nanos before = h.console.timeLine();
    const int framesBefore = h.display.frames;
    const int sleepsBefore = h.clock.sleeps;
    move();
    EXPECT_EQ(h.console.timeLine() - before, 3 * 70 * Game::kPacePass) << "three drawn, one above";
    // 21 ms of play meet at most two frame boundaries of a 60 Hz display, whatever the missiles
    // do meanwhile; the console sleeps only to show them (and not at all for a frame whose
    // boundary before has passed).
    EXPECT_LE(h.display.frames - framesBefore, 2);
    EXPECT_LE(h.clock.sleeps - sleepsBefore, h.display.frames - framesBefore);

    // At speed A no time passes at all.
    s.delayCount = 0;
    // The time line must match exactly, as zero passes add nothing even with missiles being drawn.
    const Nanos atA = h.console.timeLine();
    move();
    EXPECT_EQ(h.console.timeLine(), atA);
}

// The count is cut down to whole passes, not rounded: 2.9 runs 2 and 0.99 runs none. A negative
// count runs none either.
TEST_F(Missiles, PaceDelayRunsWholePasses) {
    struct Case {
        double n;
        Nanos passes;
    };
    for (const Case c : {Case{0, 0}, Case{0.99, 0}, Case{-3, 0}, Case{1, 1}, Case{2.9, 2},
                         Case{70, 70}, Case{137, 137}}) {
        SCOPED_TRACE(c.n);
        const Nanos before = h.console.timeLine();
        game.paceDelay(c.n);
        EXPECT_EQ(h.console.timeLine() - before, c.passes * Game::kPacePass);
    }
}

// Starts each test at level 5 with the cruise missile in flight on row 17, in the gun's column, so
// the next missile drawn sets off the dive.
class Dive : public Missiles {
  protected:
    void SetUp() override {
        TickFixture::SetUp();
        // The level comes before the fields below, because a level's reset puts cruiseTimer back
        // to 0 and cruiseCol to 80.
        startLevel(5);
        s.gunCol = 40;
        s.tickStartCol = 40;
        s.cruiseCol = 40; // right above the gun, in its flight
        // Inside the flight's range of 904 to 982, in which a dive can start.
        s.cruiseTimer = 950;
        put(17, 40, "-");
    }
};

// The dive has no clock of its own: each missile drawn carries it down one row. Rows 11, 12 and 13
// are drawn and row 2 is not, so it goes from 17 to 20 in one step.
TEST_F(Dive, StartsAboveTheGunAndFallsARowPerMissileDrawn) {
    place({{2, 5}});
    move();
    EXPECT_EQ(s.cruiseHoming, 0) << "no missile drawn: nothing happens";
    EXPECT_EQ(s.cruiseTimer, 950);

    place({{10, 5}, {11, 6}, {12, 7}, {1, 8}});
    move();
    EXPECT_EQ(s.cruiseHoming, 1);
    EXPECT_EQ(s.cruiseTimer, 0);
    EXPECT_EQ(s.cruiseCol, 80) << "its flight ends";
    EXPECT_EQ(s.cruiseRow, 20) << "three missiles drawn, three rows";
    EXPECT_EQ(code(20, 40), '-') << dump(screen());
    for (const int row : {17, 18, 19}) {
        EXPECT_EQ(code(row, 40), ' ') << row;
    }
    EXPECT_EQ(screen().cell(20, 40).fg, 4);

    place({{2, 5}});
    move();
    EXPECT_EQ(s.cruiseRow, 20) << "hangs still without a missile drawn";
}

// The cases stand on both sides of each condition: level 4 against 5, timer 903 against 904 and
// 982 against 983, and the column equal to the gun's or one off.
TEST_F(Dive, WhenItStarts) {
    struct Case {
        const char* name;
        Integer level;
        Integer timer;
        Integer cruiseCol;
        Integer gunCol;
        Integer homing;
        bool flightEnds; // its timer back to 0 and its column to 80
    };
    const Case cases[] = {
        {"level 4", 4, 950, 40, 40, 0, false},
        {"first tick of the flight", 5, 904, 40, 40, 1, true},
        {"last tick", 5, 982, 40, 40, 1, true},
        {"before the flight", 5, 903, 40, 40, 0, false},
        {"after it", 5, 983, 40, 40, 0, false},
        {"not above the gun", 5, 950, 41, 40, 0, false},
        {"the refuge: no dive, but the flight is over", 9, 950, 80, 80, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.level = c.level;
        s.cruiseTimer = c.timer;
        s.cruiseCol = c.cruiseCol;
        s.gunCol = c.gunCol;
        s.tickStartCol = c.gunCol;
        // An earlier case may have started a dive and moved the row to 18, so both are put back
        // before the next.
        s.cruiseHoming = 0;
        s.cruiseRow = 17;
        put(17, c.cruiseCol, "-");
        // One missile drawn, so a dive that starts falls exactly one row, from 17 to 18.
        place({{10, 5}});
        move();
        EXPECT_EQ(code(17, c.cruiseCol), c.flightEnds ? ' ' : '-') << dump(screen());
        EXPECT_EQ(s.cruiseHoming, c.homing);
        EXPECT_EQ(s.cruiseRow, c.homing == 1 ? 18 : 17);
        EXPECT_EQ(s.cruiseTimer, c.flightEnds ? 0 : c.timer);
        EXPECT_EQ(s.cruiseCol, c.flightEnds ? 80 : c.cruiseCol);
    }
}

// Each step blanks in tickStartCol and draws in gunCol. With the gun gone from 40 to 41, the rows
// run 18, 19, 20: the glyph drawn at (19, 41) is not wiped, because the blank goes to (19, 40).
TEST_F(Dive, AMovingGunLeavesGlyphsBehind) {
    s.cruiseHoming = 1;
    s.cruiseRow = 18;
    s.cruiseTimer = 0;
    s.tickStartCol = 40;
    s.gunCol = 41;
    put(17, 40, "\xFA");
    place({{10, 5}, {11, 6}});
    move();
    EXPECT_EQ(code(17, 40), ' ') << "row 17 is blanked where the gun stood, net and all";
    EXPECT_EQ(s.cruiseRow, 20);
    EXPECT_EQ(code(20, 41), '-') << dump(screen());
    EXPECT_EQ(code(19, 41), '-') << "blanked in the old column, not in the new one";
    EXPECT_EQ(code(19, 40), ' ');

    // A dive that starts as the gun moves under the cruise missile leaves it on row 17 too.
    s.cruiseHoming = 0;
    s.cruiseRow = 17;
    s.cruiseTimer = 950;
    s.cruiseCol = 61;
    s.tickStartCol = 60;
    s.gunCol = 61;
    put(17, 61, "-");
    place({{10, 5}});
    move();
    EXPECT_EQ(s.cruiseHoming, 1);
    EXPECT_EQ(code(18, 61), '-') << dump(screen());
    EXPECT_EQ(code(17, 61), '-') << "the leftover, still a target for the beam";
    EXPECT_EQ(code(17, 60), ' ');
}

// A dive under way ignores both protections: the raised shield, and column 80, where a new dive
// would not start. The step from 22 to 23 is the strike, and it puts the dive back to row 17 with
// homing off.
TEST_F(Dive, ReachesTheGunThroughTheShieldAndInTheRefuge) {
    for (const Integer col : {Integer{40}, Integer{80}}) {
        SCOPED_TRACE(col);
        // The strike of the first round changed these, so each round sets them all again.
        s.gunsLost = 0;
        s.cruiseHoming = 1;
        s.cruiseRow = 22;
        s.cruiseTimer = 0;
        s.shieldUp = 1;
        s.gunCol = col;
        s.tickStartCol = col;
        put(22, col, "-");
        place({{10, 5}});
        h.keys.push('c');
        EXPECT_FALSE(move());
        EXPECT_EQ(s.gunsLost, 1);
        EXPECT_EQ(s.cruiseRow, 17);
        EXPECT_EQ(s.cruiseHoming, 0);
        EXPECT_NE(code(23, col), '-') << "it strikes at row 23 but is drawn on row 22";
        EXPECT_EQ(s.missileRow[1], 11) << "the missile that carried the dive is moved";
    }
}

// The dive is put back to its start even though the game is over, and the true result stops the
// loop before slot 2 is reached.
TEST_F(Dive, TakingTheLastGunEndsTheGameAtOnce) {
    s.gunsLost = 3;
    s.cruiseHoming = 1;
    s.cruiseRow = 22;
    s.cruiseTimer = 0;
    place({{10, 5}, {12, 6}});
    h.keys.push('c');
    h.keys.push('c');
    EXPECT_TRUE(move());
    EXPECT_EQ(s.gameOver, 1);
    EXPECT_EQ(s.cruiseHoming, 0);
    EXPECT_EQ(s.cruiseRow, 17);
    EXPECT_EQ(s.missileRow[2], 12) << "the rest of the tick's missiles do not move";
}

} // namespace
} // namespace zendrak::test
