// Where characters land: the fit rule, column 81, line ends and the scroll region.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>

#include "console/ShownScreen.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

// Writes through a console and checks which cells changed, where the cursor stands and whether
// rows 1 to 24 scrolled. The fixture gives each test a new Headless, and fillRows marks the rows
// so that a scroll can be seen. The ScreenChanges tests use Screen directly and watch its stamps:
// version for the whole screen, rowVersion for a row. A follower compares such stamps, so a copy
// is up to date only after follow has been called again.
class ScreenTest : public ::testing::Test {
  protected:
    Headless h;
    // Refers into h, so h has to be declared before it.
    Console& con = h.console;
    const Screen& screen() { return con.screen(); }
    // Leaves the cursor on row 25 behind the last letter, so a test has to move it before writing.
    void fillRows() {
        // Each row r holds the letter 'a' + r - 1 in column 1, so moves are visible.
        for (int row = 1; row <= kRows; ++row) {
            con.moveCursor(row, 1);
            con.putText(std::string(1, static_cast<char>('a' + row - 1)));
        }
    }
    // Column 81 is a valid expectation: the row is full and the wrap waits for the next character.
    void expectCursor(int row, int col) {
        EXPECT_EQ(screen().cursorRow(), row) << dump(screen());
        EXPECT_EQ(screen().cursorCol(), col) << dump(screen());
    }
};

TEST_F(ScreenTest, LineOfEightyCharactersMovesTheCursorOnce) {
    con.moveCursor(2, 1);
    con.putLine(std::string(80, 'x'));
    // The line end uses up the waiting wrap; if both counted, the cursor would be on row 4.
    expectCursor(3, 1);
    EXPECT_EQ(rowText(screen(), 2), std::string(80, 'x'));
}

TEST_F(ScreenTest, FullBottomRowWaitsInColumn81ThenScrollsOnTheNextCharacter) {
    fillRows();
    con.moveCursor(25, 1);
    con.putText(std::string(80, 'z'));
    expectCursor(25, 81);
    EXPECT_EQ(textAt(screen(), 1, 1, 1), "a") << "nothing may scroll yet" << dump(screen());

    con.putText("x");
    expectCursor(24, 2);
    EXPECT_EQ(textAt(screen(), 1, 1, 1), "b") << dump(screen());
    // This x is the letter fillRows gave row 24 ('a' + 23), not the one just written, which is
    // checked on the next line.
    EXPECT_EQ(textAt(screen(), 23, 1, 1), "x") << "old row 24 moved up" << dump(screen());
    EXPECT_EQ(textAt(screen(), 24, 1, 2), "x ") << dump(screen());
    EXPECT_EQ(rowText(screen(), 25), std::string(80, 'z')) << "row 25 never moves";
}

TEST_F(ScreenTest, FitRule) {
    con.moveCursor(5, 78);
    // Columns 78 to 80 hold exactly three characters, so the text fits and only the cursor passes
    // the edge.
    con.putText("abc");
    expectCursor(5, 81);
    EXPECT_EQ(textAt(screen(), 5, 78, 3), "abc");

    con.moveCursor(7, 78);
    con.putText("abcdef");
    EXPECT_EQ(textAt(screen(), 7, 78, 3), "   ") << "a text that does not fit starts below";
    EXPECT_EQ(textAt(screen(), 8, 1, 7), "abcdef ");
    expectCursor(8, 7);

    con.moveCursor(10, 1);
    // A text already in column 1 gains nothing by starting a row lower, so it is written at once
    // and its last five characters go below.
    con.putText(std::string(85, 'q'));
    EXPECT_EQ(rowText(screen(), 10), std::string(80, 'q')) << "from column 1 a long text splits";
    EXPECT_EQ(textAt(screen(), 11, 1, 6), "qqqqq ");

    con.moveCursor(12, 40);
    con.putText("");
    expectCursor(12, 40);
}

TEST_F(ScreenTest, LineEndOnEachRow) {
    struct Case {
        int row;
        bool scrolls;
        int cursorRow;
    };
    // A line end on row 25 goes up to row 24, which is emptied by the scroll; the cursor never
    // lands on row 25 this way.
    for (const Case c :
         {Case{23, false, 24}, Case{24, true, 24}, Case{25, true, 24}, Case{1, false, 2}}) {
        SCOPED_TRACE(c.row);
        Headless fresh;
        Console& f = fresh.console;
        for (int row = 1; row <= kRows; ++row) {
            f.moveCursor(row, 1);
            f.putText(std::string(1, static_cast<char>('a' + row - 1)));
        }
        // Set after the letters are written, so background 1 on row 24 can only come from the
        // scroll.
        f.setColor(7, 1);
        f.moveCursor(c.row, 5);
        f.putLine("");
        EXPECT_EQ(f.screen().cursorRow(), c.cursorRow) << dump(f.screen());
        EXPECT_EQ(f.screen().cursorCol(), 1);
        EXPECT_EQ(textAt(f.screen(), 1, 1, 1), c.scrolls ? "b" : "a") << dump(f.screen());
        EXPECT_EQ(textAt(f.screen(), 25, 1, 1), "y") << "row 25 keeps its content";
        if (c.scrolls) {
            EXPECT_EQ(rowText(f.screen(), 24), std::string(80, ' '));
            EXPECT_EQ(f.screen().cell(24, 1).bg, 1) << "the new row takes the current colour";
            EXPECT_EQ(textAt(f.screen(), 23, 1, 1), "x");
        }
    }
}

TEST_F(ScreenTest, ColoursAndBlinkStayWithTheCellsWritten) {
    // 24 is 16 + 8: the 16 makes the text blink and the rest is colour 8.
    con.setColor(24);
    con.moveCursor(3, 3);
    con.putText("b");
    con.setColor(4);
    con.putText("r");
    const Cell& blinking = screen().cell(3, 3);
    EXPECT_EQ(blinking.fg, 8);
    EXPECT_TRUE(blinking.blink);
    EXPECT_FALSE(screen().cell(3, 4).blink);
    EXPECT_EQ(screen().cell(3, 4).fg, 4);

    // 12 - 8 = 4, so the cell keeps the background as it is shown, not as it was given.
    con.setColor(15, 12);
    con.putText("w");
    EXPECT_EQ(screen().cell(3, 5).bg, 4) << "backgrounds 8..15 show as n - 8";
}

TEST_F(ScreenTest, ClearScreenTakesTheCurrentColourEverywhere) {
    con.moveCursor(9, 9);
    con.setColor(14, 1, 0);
    con.clearScreen();
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            // ASSERT ends the test at the first wrong cell; EXPECT could print a screen dump for
            // each of 2000 cells.
            ASSERT_EQ(screen().cell(row, col), (Cell{32, 14, 1, false}))
                << row << "," << col << dump(screen());
        }
    }
    expectCursor(1, 1);
}

TEST_F(ScreenTest, CellCharReadsBackCodesAndZeroAsSpace) {
    con.moveCursor(4, 10);
    con.setColor(3);
    // The length is given because a plain C string would end at the 0 and lose the second
    // character.
    con.putText(std::string("\xfa\0", 2));
    // Codes above 127 must come back positive: 250, not the -6 of a signed char.
    EXPECT_EQ(con.cellChar(4, 10), 250);
    EXPECT_EQ(con.cellChar(4, 11), 32);
    EXPECT_EQ(screen().cell(4, 11).code, 0) << "the cell itself keeps the 0";
}

// A display redraws the rows whose stamps moved, so a read that moved one would make it redo
// rows that never changed: the game reads row 22 every tick, and a stealth bomb reads 1,659
// cells.
TEST_F(ScreenTest, AReadLeavesEveryStampAsItWas) {
    con.moveCursor(22, 1);
    con.putText("row 22");
    const std::uint64_t version = screen().version();
    std::array<std::uint64_t, kRows> rows{};
    for (int row = 1; row <= kRows; ++row) {
        rows[static_cast<std::size_t>(row - 1)] = screen().rowVersion(row);
    }
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            // The result is not needed; only what the read does to the stamps counts.
            con.cellChar(row, col);
        }
    }
    EXPECT_EQ(screen().version(), version);
    for (int row = 1; row <= kRows; ++row) {
        EXPECT_EQ(screen().rowVersion(row), rows[static_cast<std::size_t>(row - 1)])
            << "row " << row;
    }
}

TEST_F(ScreenTest, PutSpacesWrapsWithoutFitRule) {
    con.moveCursor(6, 70);
    con.putText("x");
    con.moveCursor(6, 75);
    // Six blanks fill columns 75 to 80 and two go on to row 7. A text of eight would have started
    // below as a whole.
    con.putSpaces(8);
    expectCursor(7, 3);
    con.moveCursor(8, 1);
    // Only the remainder is written: 3 blanks from column 1 leave the cursor in column 4 of the
    // same row.
    con.putSpaces(83); // 83 mod 80
    expectCursor(8, 4);
    con.putSpaces(-4);
    expectCursor(8, 4);
}

// What a display reads to draw in proportion to change: the rows whose cells changed, whether
// anything changed at all, and whether any cell blinks.
TEST(ScreenChanges, RowStampsMoveWithTheRowsWritten) {
    Screen screen;
    auto stamps = [&] {
        std::array<std::uint64_t, kRows> all{};
        for (int row = 1; row <= kRows; ++row) {
            all[static_cast<std::size_t>(row - 1)] = screen.rowVersion(row);
        }
        return all;
    };
    // Lists changed rows from top to bottom, whatever order they were written in.
    auto changedRows = [&](const std::array<std::uint64_t, kRows>& before) {
        std::string rows;
        for (int row = 1; row <= kRows; ++row) {
            if (screen.rowVersion(row) != before[static_cast<std::size_t>(row - 1)]) {
                rows += std::to_string(row) + " ";
            }
        }
        return rows;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* rows; // the rows that count as changed
        bool version;     // whether the screen's version moves
    };
    // The cases run in this order on one screen, and some build on the one before: the second move
    // to 3,3 changes nothing only because the cursor is already there. A colour alone alters no
    // cell, so it moves no stamp. A scroll counts for all of rows 1 to 24, blank ones too, while a
    // clear also reaches row 25.
    const Case cases[] = {
        {"a missile step",
         [&] {
             screen.moveCursor(10, 30);
             screen.putChar(157);
             screen.moveCursor(9, 30);
             screen.putChar(' ');
         },
         "9 10 ", true},
        {"a character past column 80",
         [&] {
             screen.moveCursor(5, 80);
             screen.putText("a");
             screen.putChar(0x62);
         },
         "5 6 ", true},
        {"a cursor move", [&] { screen.moveCursor(3, 3); }, "", true},
        {"the same place again", [&] { screen.moveCursor(3, 3); }, "", false},
        {"the cursor shown", [&] { screen.setCursorVisible(true); }, "", true},
        {"a colour set",
         [&] {
             screen.setForeground(14);
             screen.setBackground(1);
         },
         "", false},
        {"a write through cell()", [&] { screen.cell(20, 1).code = 'x'; }, "20 ", true},
        {"a scroll",
         [&] {
             screen.moveCursor(24, 1);
             screen.lineEnd();
         },
         "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 ", true},
        {"a clear", [&] { screen.clear(); },
         "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken again before each change, so a case answers only for its own writes.
        const auto before = stamps();
        const std::uint64_t version = screen.version();
        c.change();
        EXPECT_EQ(changedRows(before), c.rows);
        EXPECT_EQ(screen.version() != version, c.version);
    }
}

// A display's copy knows which of its rows blink, through every kind of write to the screen it
// follows.
TEST(ScreenChanges, AShownCopyKnowsItsBlinkingRowsThroughEveryKindOfWrite) {
    Screen screen;
    ShownScreen shown;
    shown.follow(screen);
    EXPECT_FALSE(shown.anyBlinking());
    // Adding 16 to a foreground makes it blink, here colour 4.
    screen.setForeground(16 + 4);
    screen.moveCursor(24, 80);
    screen.putChar('!'); // blinking, on the last row that scrolls
    shown.follow(screen);
    EXPECT_TRUE(shown.rowBlinks(24));
    EXPECT_TRUE(shown.anyBlinking());
    // Has to come before the line end, because the new row 24 takes the current colour and would
    // blink as well.
    screen.setForeground(7);
    screen.lineEnd(); // row 24 moves up to 23
    shown.follow(screen);
    EXPECT_TRUE(shown.rowBlinks(23));
    EXPECT_FALSE(shown.rowBlinks(24));
    // The scroll moved the only blinking cell to row 23, column 80; writing over it must clear the
    // row's mark.
    screen.moveCursor(23, 80);
    screen.putChar(' '); // written over in a steady colour
    shown.follow(screen);
    EXPECT_FALSE(shown.anyBlinking());
    // Sets the flag without any character being written, so the copy must notice changes made
    // straight to a cell.
    screen.cell(25, 5).blink = true;
    shown.follow(screen);
    EXPECT_TRUE(shown.rowBlinks(25));
    screen.setForeground(16 + 2);
    // Blanks blink too when cleared in such a colour, so even an empty screen can have blinking
    // rows.
    screen.clear(); // the whole screen in a blinking colour
    shown.follow(screen);
    EXPECT_TRUE(shown.rowBlinks(1));
    screen.setForeground(2);
    screen.clear();
    shown.follow(screen);
    EXPECT_FALSE(shown.anyBlinking());
}

TEST(ScreenChanges, AFollowerBecomesACopy) {
    std::mt19937 random(11);
    Screen a = randomScreen(random, 4);
    Screen copy;
    // Brings the copy level with a first, so the later follow has to find the changes by their
    // stamps.
    copy.follow(a);
    a.moveCursor(7, 7);
    a.setForeground(16 + 9);
    a.putText("changed");
    a.setCursorVisible(true);
    Screen b = a; // a copy has the same stamps, and diverges from here
    b.putText("only in b");
    // Text written to b must not show up here, although b began with a's stamps.
    copy.follow(a);
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            ASSERT_EQ(copy.cell(row, col), a.cell(row, col)) << row << ", " << col;
        }
    }
    EXPECT_EQ(copy.cursorRow(), 7);
    // Seven characters from column 7 end in column 13, so the cursor follows in 14, where b's text
    // begins.
    EXPECT_EQ(copy.cursorCol(), 14);
    EXPECT_TRUE(copy.cursorVisible());
    // Both screens changed row 7 after the split, so their stamps for it must differ; equal ones
    // would leave a's row in the copy.
    copy.follow(b);
    EXPECT_EQ(copy.cell(7, 14).code, 'o') << "b's change reached the copy";
}

} // namespace
} // namespace zendrak::test
