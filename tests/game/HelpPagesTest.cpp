/*
 * Checks the two help pages by drawing them once per test and reading back the screens recorded
 * while each page waited for its key. The fixture's constructor does all the driving, so a test
 * body only compares cells: text, character codes and foreground and background colours. The
 * expected layouts are tables of screen positions, counted from 1, which loops walk with the cell
 * and row readers. The first recorded screen is the rules page and the second the legend, so both
 * the number and the order of the key waits matter.
 */
#include <vector>

#include <gtest/gtest.h>

#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

// Both pages as the player saw them while each waited for its key. Esc only turns a page.
class HelpPages : public ::testing::Test, public HeadlessGame {
  protected:
    // Both keys are queued before the call because the pages run to their end inside it. By the
    // time a test body starts, the console holds what the pages left behind and the pages
    // themselves survive only as recorded screens.
    HelpPages() {
        keys.push(kEsc);
        keys.push(kEsc);
        game.showHelpPages();
    }
    // The checked at() makes a page that never waited for a key fail the test with an exception
    // instead of reading past the end.
    const Screen& rules() { return display.shown.at(0); }
    const Screen& legend() { return display.shown.at(1); }
};

TEST_F(HelpPages, TwoKeysTurnBothPagesAndLeaveGreenOnBlack) {
    // One recorded screen per key wait: a third wait, or a page that did not stop, changes this
    // count. The empty key queue below shows that both keys were really taken.
    EXPECT_EQ(display.shown.size(), 2u);
    EXPECT_EQ(keys.left(), 0u);
    // The blank cell carries the standing colours, the ones that whatever is drawn after the help
    // pages inherits.
    EXPECT_EQ(console.screen().blankCell().fg, 2);
    EXPECT_EQ(console.screen().blankCell().bg, 0);
    EXPECT_EQ(console.screen().scrolls(), 0u); // nothing on rows 24 and 25 ended a line
}

TEST_F(HelpPages, RulesPageIsWhiteOnRed) {
    const Screen& s = rules();
    // Row 1 is left out of the table and checked after the loop, by its margin and the start of
    // its title only.
    const struct {
        int row;
        std::string text; // from column 1, all 80 columns
    } rows[] = {
        {2, ""},
        {3, std::string(33, ' ') + "Help & Legend"},
        {4, " The object of the game is to protect as much of your oil refinery as possible"},
        {5, " from the onslaught of the incoming missiles. If they hit your oil tanks after"},
        {6, " level 1 then you lose points .. so try to shoot all incoming missiles before"},
        {7, " they destroy your oil refinery. The lower the missile, the higher your points."},
        {8, " Press <S> for shields, this will not protect your refinery, only your AA guns."},
        {9, " How the game works !"},
        {10, " The first thing you see is the enemies defense net being dropped."},
        {11, " You cannot shoot this net, so don't get below it and try to shoot incoming"},
        {12, " missiles...you must have a clear line to shoot your AA gun."},
        {13, " If you stay in one place to long then you are penalized 1000 points."},
        {14, ""},
        {15, " You have three stealth bombs, these bombs are invisible and will destroy"},
        {16, " all the incoming missiles .. but this will not move you up a level."},
        {17, " You have one place for refuge, and that is in the right corner, but if you"},
        {18, " stay there to long you will be penalized 50 points .. Hint: just move out,"},
        {19, " and then move back in again every few seconds."},
        {20, " For a bonus gun, you must reach 100,000 points. You are only allowed one bonus"},
        {21, " gun .. and only if you have already lost one or more guns."},
        {22, ""},
        {23, " Watch out for the radar guided cruise missile .. this will seek you out and"},
        {24, " destroy you .. Hint: Move real fast or shoot it out of the sky."},
        {25, std::string(64, ' ') + "Legend next page"},
    };
    for (const auto& r : rows) {
        // The padding makes the comparison cover the whole row, so stray characters after the text
        // fail too. A text may have at most 80 characters, as the subtraction is unsigned; row 25
        // uses them all, 64 blanks and 16 letters, and gets no padding.
        EXPECT_EQ(rowText(s, r.row), r.text + std::string(80 - r.text.size(), ' ')) << dump(s);
    }
    EXPECT_EQ(textAt(s, 1, 1, 16), std::string(16, ' ')) << dump(s);
    EXPECT_NE(s.cell(1, 17).code, ' ') << dump(s); // the title starts at column 17
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const Cell& c = s.cell(row, col);
            ASSERT_EQ(c.bg, 4) << row << "," << col;
            // Only the prompt in the last 16 columns of row 25 is black; blanks are held to white
            // as well. ASSERT stops at the first wrong cell, where EXPECT could report one failure
            // for nearly every cell on the screen.
            ASSERT_EQ(c.fg, row == 25 && col >= 65 ? 0 : 15) << row << "," << col;
        }
    }
}

TEST_F(HelpPages, LegendPageShowsEveryEnemyInItsColours) {
    const Screen& s = legend();
    EXPECT_EQ(textAt(s, 1, 25, 6), "Legend") << dump(s);
    // An entry covers one run of a single colour, so a line that changes colour is split: the
    // shield on row 3 has its glyph at column 37 in colour 8 and its words from column 38 in
    // colour 7.
    const struct {
        int row;
        int col;
        std::uint8_t glyph;
        int fg;
        std::string text; // right after the glyph, in the same colour
    } rows[] = {
        {3, 7, 94, 7, "    Your AA Gun              "},
        {3, 37, 240, 8, ""},
        {3, 38, ' ', 7, "   Your Shield"},
        {5, 7, 157, 4, "    Incoming Missile              Up to   1800"},
        {7, 7, 233, 5, "    Military Satellite            Points  1000"},
        {9, 7, 4, 11, "    Reconnaissance Plane          Points  3000"},
        {11, 6, 249, 5, ""},
        {11, 7, 249, 4, ""},
        {11, 8, 249, 9, "   Escape Pods                   Points  1500"},
        {13, 7, 224, 6, "    Spy Plane                     Points  500"},
        {15, 7, 126, 8, "    Battle Chopper                Points  850"},
        {17, 7, 232, 14, "    Spy Satellite                 Points  5000"},
        {19, 7, 248, 2, "    ECM Satellite                 Points  500"},
        {21, 7, 45, 4, "    Radar guided cruise missile   Points  1750"},
        {4, 60, 219, 4, "\xDB Cruise Missile"},
        {6, 60, 219, 5, "\xDB Last AA Gun"},
        {8, 60, 219, 14, "\xDB Sitting to long"},
        {10, 60, 219, 9, "\xDB Safety to long"},
        {12, 60, 219, 8, "\xDB Shield drained"},
        {17, 60, 27, 7, " Moves AA to left"},
        {18, 60, 26, 7, " Moves AA to right"},
        {19, 60, 25, 7, " Stops AA gun"},
        {20, 60, 'S', 7, "pacebar  fires AA"},
        {2, 62, 'W', 7, "arning lights"},
        {15, 63, 'K', 7, "eys to use"},
        {24, 67, 196, 8, "\xC4\xC4\xC4\xC4\xC4\xC4"},
        {25, 67, 'A', 8, "ny key"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.row) + "," + std::to_string(r.col));
        EXPECT_EQ(s.cell(r.row, r.col).code, r.glyph) << dump(s);
        EXPECT_EQ(textAt(s, r.row, r.col + 1, static_cast<int>(r.text.size())), r.text) << dump(s);
        // The bound is inclusive because cell 0 is the glyph and the text follows it. An empty
        // text, as at row 11, column 6, still gets its glyph's colour checked.
        for (int i = 0; i <= static_cast<int>(r.text.size()); ++i) {
            EXPECT_EQ(s.cell(r.row, r.col + i).fg, r.fg) << "column " << r.col + i;
        }
    }
    EXPECT_EQ(s.cell(25, 14).fg, 8); // the credit line starts in dark grey ...
    EXPECT_NE(s.cell(25, 14).code, ' ');
    bool restInGrey = false;
    // Stops before column 67, where the key prompt begins in dark grey. One non-blank light grey
    // cell is enough, so the wording of the line is not fixed here.
    for (int col = 15; col < 67; ++col) {
        restInGrey = restInGrey || (s.cell(25, col).code != ' ' && s.cell(25, col).fg == 7);
    }
    EXPECT_TRUE(restInGrey) << dump(s); // ... and goes on in light grey
}

TEST_F(HelpPages, LegendBoxesAreFramedAndTheGapsStayBlank) {
    const Screen& s = legend();
    // Each box: top, left, bottom, right.
    const struct {
        int top, left, bottom, right;
    } boxes[] = {{2, 3, 22, 55}, {3, 58, 13, 79}, {16, 58, 21, 79}};
    // The codes are the double-line frame characters of code page 437. Corners are checked apart
    // from the edges, so the edge loops start one cell after a corner and stop one before the
    // next.
    for (const auto& b : boxes) {
        SCOPED_TRACE(std::to_string(b.top) + "," + std::to_string(b.left));
        EXPECT_EQ(s.cell(b.top, b.left).code, 201);
        EXPECT_EQ(s.cell(b.top, b.right).code, 187);
        EXPECT_EQ(s.cell(b.bottom, b.left).code, 200);
        EXPECT_EQ(s.cell(b.bottom, b.right).code, 188);
        for (int col = b.left + 1; col < b.right; ++col) {
            EXPECT_EQ(s.cell(b.top, col).code, 205) << col;
            EXPECT_EQ(s.cell(b.bottom, col).code, 205) << col;
        }
        for (int row = b.top + 1; row < b.bottom; ++row) {
            EXPECT_EQ(s.cell(row, b.left).code, 186) << row;
            EXPECT_EQ(s.cell(row, b.right).code, 186) << row;
            EXPECT_EQ(s.cell(row, b.right).fg, 4) << row;
        }
    }
    for (int row = 1; row <= kRows; ++row) {
        // The columns outside the boxes: left of 3, between 55 and 58, and right of 79. They must
        // be blank on every row, so text above and below the boxes has to keep off them too.
        for (const int col : {1, 2, 56, 57, 80}) {
            EXPECT_EQ(s.cell(row, col).code, ' ') << row << "," << col << dump(s);
        }
        for (int col = 1; col <= kCols; ++col) {
            ASSERT_EQ(s.cell(row, col).bg, 0) << row << "," << col;
        }
    }
}

} // namespace
} // namespace zendrak::test
