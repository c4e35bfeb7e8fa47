// The level set-up: the picture every level starts from, the level table, the header fields and
// where the missiles are seeded.

#include <gtest/gtest.h>

#include <set>

#include "console/Cp437.h"
#include "console/Numbers.h"
#include "game/ChampsFile.h"
#include "support/GameFixture.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

// What the player sees on a row, as UTF-8.
std::string seen(const Screen& s, int row) {
    // A glyph can take several bytes in UTF-8, so the result is compared as a whole row; a byte
    // index is not a column.
    std::string out;
    for (int col = 1; col <= kCols; ++col) {
        out += glyphUtf8(s.cell(row, col).code);
    }
    return out;
}

// Takes a string because the box and block glyphs are longer than one char, which std::string(n,
// c) could not repeat. A count of 0 gives an empty string.
std::string times(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += glyph;
    }
    return out;
}

// The playfield of a fresh level with 3 stealth bombs, no gun lost and score 0, row by row.
std::vector<std::string> freshPicture(const std::string& levelText) {
    // One entry more than the rows, so the index is the screen row; entry 0 stays empty.
    std::vector<std::string> rows(kRows + 1);
    // The pieces are 18 + 13 + 18 + 14 + 17 cells and fill the 80 columns exactly.
    rows[1] = "Stealth <B>omb 3 ║" + times("█", 13) + "║  Zendrak  (tm) ║" + times("█", 14) +
              "║ Score         0";
    // levelText has to be ten cells wide: 6 + 10 + 1 cells before it put the corner in column 18,
    // under the bar of row 1.
    rows[2] = "Level " + levelText + " ╠" + times("═", 13) + "╩" + times("═", 16) + "╩" +
              times("═", 14) + "╣ Guns        ^^^";
    rows[3] = times("═", 17) + "╝" + std::string(45, ' ') + "╚" + times("═", 16);
    // The net stops at column 79 on these rows; only row 22 runs on to column 80.
    for (int row = 4; row <= 21; ++row) {
        rows[static_cast<std::size_t>(row)] = times("·", 79) + " ";
    }
    rows[22] = times("·", 80);
    rows[23] = std::string(39, ' ') + "^" + std::string(40, ' ');
    rows[24] = " ░░░▀░░░──────╖┌┐┌┐┌┐┌┐┌┐┌┐ ┌██_██_██─┐      ┌─██__██┐   ┌┐┌┐┌┐╓────░░▀░░ ░░▀░░ ";
    rows[25] = times("░", 80);
    return rows;
}

// Colours of the cells that show something; -1 stands for the level's net colour.
struct Span {
    // The columns are inclusive at both ends, so a single cell has first equal to last.
    int row, first, last, colour;
};
// No screen colour is negative, so -1 can't be mistaken for one. The test swaps it for the colour
// of the level under test.
constexpr int kNet = -1;
// Blank cells at the edge of a span are left out, such as row 2 column 17 and row 24 columns 1 and
// 80. The net rows 4 to 22 are not listed either, as the test checks them in a loop of its own.
const Span kColours[] = {
    {1, 1, 14, 4},   {1, 15, 18, 7},  {1, 19, 31, kNet}, {1, 32, 49, 7},  {1, 50, 63, kNet},
    {1, 64, 64, 7},  {1, 65, 71, 4},  {1, 72, 80, 7},    {2, 1, 6, 4},    {2, 7, 16, 7},
    {2, 18, 64, 7},  {2, 65, 77, 4},  {2, 78, 80, 7},    {3, 1, 18, 7},   {3, 64, 80, 7},
    {23, 40, 40, 7}, {24, 1, 8, 6},   {24, 9, 29, 8},    {24, 30, 31, 6}, {24, 32, 32, 8},
    {24, 33, 34, 6}, {24, 35, 35, 8}, {24, 36, 37, 6},   {24, 38, 47, 8}, {24, 48, 49, 6},
    {24, 50, 51, 8}, {24, 52, 53, 6}, {24, 54, 68, 8},   {24, 69, 79, 6}, {25, 1, 80, 2},
};

// The tests reach the playfield in two ways: setUp() draws a level in one go, while those that
// change state midway call startLevel(), resetLevel(), seedMissiles() and drawPlayfield()
// themselves, in that order.
class Playfield : public GameFixture {
  protected:
    // A level as the level loop starts it, without the pause.
    void setUp(Integer level) { drawLevel(game, level); }
};

TEST_F(Playfield, PictureAfterSetUp) {
    struct Case {
        Integer level;
        const char* levelText;
        int netColour;
        Integer missiles;
    };
    for (const Case c : {Case{1, "         1", 1, 6}, Case{15, "        15", 8, 2}}) {
        SCOPED_TRACE(c.level);
        // A console of its own for each level, so the scroll count and the screen hold only this
        // set-up.
        Headless fresh;
        Game g(fresh.console, champs);
        g.state.level = c.level;
        g.state.stealthBombs = 3;
        g.startLevel();
        fresh.console.setColor(2, 0);
        g.resetLevel();
        g.seedMissiles();
        g.drawPlayfield();
        const Screen& scr = fresh.console.screen();

        const std::vector<std::string> want = freshPicture(c.levelText);
        for (int row = 1; row <= kRows; ++row) {
            EXPECT_EQ(seen(scr, row), want[static_cast<std::size_t>(row)])
                << "row " << row << dump(scr);
        }
        for (const Span& span : kColours) {
            const int colour = span.colour == kNet ? c.netColour : span.colour;
            for (int col = span.first; col <= span.last; ++col) {
                ASSERT_EQ(scr.cell(span.row, col).fg, colour) << span.row << "," << col;
            }
        }
        for (int row = 4; row <= 22; ++row) {
            // Column 80 belongs to the net on row 22 alone, as in the expected picture.
            for (int col = 1; col <= (row == 22 ? 80 : 79); ++col) {
                ASSERT_EQ(scr.cell(row, col).fg, c.netColour) << row << "," << col;
            }
        }
        for (int row = 1; row <= kRows; ++row) {
            for (int col = 1; col <= kCols; ++col) {
                ASSERT_EQ(scr.cell(row, col).bg, 0) << row << "," << col;
                ASSERT_FALSE(scr.cell(row, col).blink) << row << "," << col;
            }
        }
        EXPECT_EQ(scr.scrolls(), 0u) << "row 24 and 25 are written without line ends";
        EXPECT_FALSE(scr.cursorVisible());
        EXPECT_EQ(g.state.gunCol, 40);
        EXPECT_EQ(g.state.missileCount, c.missiles);
        // All six slots are seeded even at level 15, where missileCount lets only two fall.
        EXPECT_EQ(g.state.seedCount, 6);
        EXPECT_EQ(g.state.gunSpeed, 1);
    }
}

// The levels are picked around the changes: the missile count drops to 3 between 7 and 8 and to 2
// between 14 and 15. Levels 16 and 99 show that the last entry holds from 15 on.
TEST_F(Playfield, LevelTable) {
    struct Case {
        Integer level;
        int netColour;
        Integer missiles;
    };
    const Case cases[] = {{1, 1, 6},  {2, 5, 5},  {3, 14, 4}, {4, 8, 4}, {5, 2, 4},
                          {6, 3, 4},  {7, 12, 4}, {8, 6, 3},  {9, 9, 3}, {10, 4, 3},
                          {14, 4, 3}, {15, 8, 2}, {16, 8, 2}, {99, 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        setUp(c.level);
        // The first and last cells of the net, so a change of colour partway through the drawing
        // would show.
        EXPECT_EQ(screen().cell(4, 1).fg, c.netColour);
        EXPECT_EQ(screen().cell(22, 80).fg, c.netColour);
        EXPECT_EQ(screen().cell(1, 19).fg, c.netColour) << "the bar of row 1";
        EXPECT_EQ(s.missileCount, c.missiles);
    }
}

TEST_F(Playfield, HeaderFieldsFollowTheGame) {
    struct Case {
        Integer gunsLost;
        Integer bombs;
        double savedScore;
        const char* spares;    // columns 78..80 of row 2
        const char* bombText;  // columns 15..17 of row 1
        const char* scoreText; // columns 72..80 of row 1
    };
    // Spare guns are 3 - gunsLost, set to the right; with none left the field shows 0 instead of
    // staying blank. The score fills nine columns from the right, and 987654321 takes them all.
    const Case cases[] = {
        {0, 3, 0, "^^^", " 3 ", "        0"},
        {1, 2, 12345, " ^^", " 2 ", "    12345"},
        {2, 1, 987654321, "  ^", " 1 ", "987654321"},
        {3, 0, -1500, "  0", " 0 ", "    -1500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spares);
        s.gunsLost = c.gunsLost;
        s.savedScore = c.savedScore;
        s.score = 777; // left over from the level before: the set-up starts from savedScore
        s.level = 3;
        game.startLevel();
        s.stealthBombs = c.bombs;
        h.console.setColor(2, 0);
        game.resetLevel();
        game.seedMissiles();
        game.drawPlayfield();
        EXPECT_EQ(textAt(screen(), 2, 78, 3), c.spares) << dump(screen());
        EXPECT_EQ(textAt(screen(), 1, 15, 3), c.bombText) << dump(screen());
        EXPECT_EQ(textAt(screen(), 1, 72, 9), c.scoreText) << dump(screen());
        // The bar right after the bomb field: a number printed too wide would push or overwrite
        // it.
        EXPECT_EQ(textAt(screen(), 1, 18, 1), "\xBA");
        EXPECT_EQ(s.score, c.savedScore);
    }
}

TEST_F(Playfield, ResetSetsTheFlightsBackAndLeavesTheGameAlone) {
    // Every field gets a value that differs from its reset value, so one that resetLevel() skipped
    // can't pass by chance.
    s.milSatTimer = 7, s.reconTimer = 7, s.podTimer = 7, s.chopperTimer = 7;
    s.spySatTimer = 7, s.spyPlaneTimer = 7, s.ecmSatTimer = 7, s.cruiseTimer = 7;
    s.milSatCol = 9, s.chopperCol = 9, s.spySatCol = 9;
    s.spyPlaneCol = 9, s.ecmSatCol = 9, s.cruiseCol = 9;
    s.podCol1 = 9, s.podCol2 = 9, s.podCol3 = 9, s.podsLeft = 2, s.podsLaunched = 1;
    s.idleTicks = 33, s.refugeTicks = 44, s.shieldUses = 2, s.shieldTicks = 55, s.cruiseHoming = 1;
    s.reconCol = 5, s.cruiseRow = 19;
    game.resetLevel();
    for (const Integer timer : {s.milSatTimer, s.reconTimer, s.podTimer, s.chopperTimer,
                                s.spySatTimer, s.spyPlaneTimer, s.ecmSatTimer, s.cruiseTimer}) {
        EXPECT_EQ(timer, 0);
    }
    EXPECT_EQ(s.milSatCol, 1);
    EXPECT_EQ(s.chopperCol, 1);
    EXPECT_EQ(s.spySatCol, 1);
    EXPECT_EQ(s.spyPlaneCol, 80);
    EXPECT_EQ(s.ecmSatCol, 80);
    EXPECT_EQ(s.cruiseCol, 80);
    // These came in as 9 + 9 + 9 + 2 + 1 = 30, and each goes back to 0.
    EXPECT_EQ(s.podCol1 + s.podCol2 + s.podCol3 + s.podsLeft + s.podsLaunched, 0);
    // Counted over the game, or set back elsewhere.
    EXPECT_EQ(s.idleTicks, 33);
    EXPECT_EQ(s.refugeTicks, 44);
    EXPECT_EQ(s.shieldUses, 2);
    EXPECT_EQ(s.shieldTicks, 55);
    // resetLevel() alone doesn't call off a dive: the homing flag and cruiseRow both come through
    // unchanged.
    EXPECT_EQ(s.cruiseHoming, 1);
    EXPECT_EQ(s.reconCol, 5);
    EXPECT_EQ(s.cruiseRow, 19);
}

// The random numbers the console hands out from its start, for checking who drew which.
std::vector<float> randomStream(std::size_t n) {
    // Each fresh console starts the same sequence, so this one repeats what the game's console
    // gave. That holds only while the test counts every number drawn before the ones it checks.
    Headless ref;
    std::vector<float> out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(ref.console.randomUnit());
    }
    return out;
}

// Slot i takes two numbers in turn, r[2i - 2] for the row and r[2i - 1] for the column, so slot 6
// uses r[10] and r[11]. A number of 0.5 gives row -2.5, rounded to the even -2, and column 40.
TEST_F(Playfield, SeedsAllSixSlotsAboveTheScreenRowFirst) {
    setUp(15); // two missiles in play, six seeded all the same
    const std::vector<float> r = randomStream(12);
    for (std::size_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.missileRow[i], roundHalfEven(r[2 * i - 2] * -5.0));
        EXPECT_EQ(s.missileCol[i], roundHalfEven(r[2 * i - 1] * 78.0 + 1.0));
    }
    EXPECT_EQ(s.missileRow[0], 0) << "slot 0 is never used";
    EXPECT_EQ(s.missileRow[7], 0) << "slot 7 is never used";

    std::set<int> rows;
    std::set<int> cols;
    // The end values are the rare ones: column 1 or 79 comes up about once in 156 draws, as
    // rounding gives it half the share of the others. 2400 draws make that about 15 times, and the
    // fixed sequence gives the same result on each run.
    for (int level = 0; level < 400; ++level) {
        game.resetLevel();
        game.seedMissiles();
        for (std::size_t i = 1; i <= 6; ++i) {
            ASSERT_GE(s.missileRow[i], -5);
            ASSERT_LE(s.missileRow[i], 0);
            ASSERT_GE(s.missileCol[i], 1);
            ASSERT_LE(s.missileCol[i], 79);
            rows.insert(s.missileRow[i]);
            cols.insert(s.missileCol[i]);
        }
    }
    EXPECT_EQ(rows.size(), 6u) << "rows 0 to -5 all come up";
    EXPECT_EQ(cols.size(), 79u) << "columns 1 to 79 all come up";
}

// The generator steps state -> state * 16598013 + 12820163 (mod 2^24): the state one step
// before this one.
std::uint32_t previousState(std::uint32_t state) {
    std::uint32_t inverse = 1; // of 16598013 mod 2^24, by Newton's iteration
    for (int i = 0; i < 5; ++i) {
        // For an odd multiplier the start value 1 is right in at least the lowest bit, and each
        // round doubles the right bits: 1, 2, 4, 8, 16, 32. Five rounds therefore cover the 24
        // needed. Unsigned wrap-around is harmless, as 2^24 divides 2^32.
        inverse *= 2u - 16598013u * inverse;
    }
    // Undoes the step in reverse order: first the increment comes off, then the inverse cancels
    // the multiplier. The mask brings the result back to 24 bits.
    return ((state - 12820163u) * inverse) & 0xFFFFFFu;
}

// Spins the console on until the next number it hands out is state / 2^24.
void advanceUntilNext(Console& con, std::uint32_t state) {
    // Waits for the number before the wanted one, so the call after this function returns gives
    // state. A float holds any 24-bit integer exactly and dividing by 2^24 loses nothing, so
    // comparing with == is exact.
    const float wanted = static_cast<float>(previousState(state)) / 16777216.0f;
    // The generator has only 2^24 states, so a full turn of the loop passes through each state it
    // can reach.
    for (std::uint32_t n = 0; n <= (1u << 24); ++n) {
        if (con.randomUnit() == wanted) {
            return;
        }
    }
    FAIL() << "the generator never reached the state";
}

TEST_F(Playfield, ColumnIsRoundedFromTheExactProduct) {
    // 2473564 / 2^24 * 78 + 1 is 12.50000048: column 13. Worked in single precision the sum
    // comes out as 12.5 exactly, and its even neighbour would give 12.
    constexpr std::uint32_t k = 2473564;
    advanceUntilNext(h.console, previousState(k)); // the row draws first, the column draws k
    // With one slot to seed, exactly two numbers are drawn: the one before k for the row and k for
    // the column.
    s.seedCount = 1;
    game.seedMissiles();
    EXPECT_EQ(s.missileCol[1], 13);
}

// Leaving the champions table takes setUpLevel() back to its reset, not to the pause, so the
// missiles are seeded a second time. The first pass used r[0] to r[11]; slot 1 now gets r[12] and
// r[13], and slot 6 gets r[22] and r[23].
TEST_F(Playfield, SetUpRunsAgainFromItsResetAfterTheChampions) {
    s.level = 1;
    s.stealthBombs = 3;
    game.startLevel();
    h.keys.push('S'); // the champions table at the pause
    h.keys.push('x'); // a key to leave the table
    h.keys.push('x'); // the key that starts play
    game.setUpLevel();
    const std::vector<float> r = randomStream(24);
    for (std::size_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.missileRow[i], roundHalfEven(r[10 + 2 * i] * -5.0)) << "seeded again";
        EXPECT_EQ(s.missileCol[i], roundHalfEven(r[11 + 2 * i] * 78.0 + 1.0));
    }
    EXPECT_EQ(seen(screen(), 24), freshPicture("         1")[24]) << dump(screen());
    // The pause writes its text into these 45 cells of row 3, and they must be blank again once
    // play starts.
    EXPECT_EQ(textAt(screen(), 3, 19, 45), std::string(45, ' ')) << dump(screen());
    EXPECT_EQ(screen().cell(25, 1).fg, 2);
    // All three keys were read, so the pause came up twice: once for S and once for the key that
    // starts play.
    EXPECT_EQ(h.keys.left(), 0u);
}

} // namespace
} // namespace zendrak::test
