#include <vector>

#include <gtest/gtest.h>

#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Ending.h"
#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

const std::string kPrompt = "Any key           <S>core           F1=Help";

class LevelPause : public ::testing::Test, protected HeadlessGame {
  protected:
    LevelPause() {
        game.state.level = 1;
        game.state.stealthBombs = 3;
        game.state.playerName = "Ace";
    }
    // The screens shown while the game waited at its level pause, in order.
    std::vector<Screen> pauses() {
        std::vector<Screen> found;
        for (const Screen& s : display.shown) {
            if (textAt(s, 3, 20, 43) == kPrompt) {
                found.push_back(s);
            }
        }
        return found;
    }
};

TEST_F(LevelPause, PromptWaitsAndAnyOtherKeyErasesItAndStartsPlay) {
    const Key keysThatStart[] = {kSpace, Key::character('\r'), Key::character('x'), kRight, kF2};
    for (const Key key : keysThatStart) {
        SCOPED_TRACE(static_cast<int>(key.code()));
        console.setColor(7);
        console.moveCursor(3, 19);
        console.putText("[");
        console.moveCursor(3, 63);
        console.putText("]");
        display.shown.clear();
        keys.push(key);
        game.levelPause();
        ASSERT_EQ(pauses().size(), 1u);
        EXPECT_EQ(pauses()[0].cell(3, 20).fg, 4);
        EXPECT_EQ(pauses()[0].cell(3, 62).bg, 0);
        const Screen& s = console.screen();
        EXPECT_EQ(textAt(s, 3, 19, 45), "[" + std::string(43, ' ') + "]") << dump(s);
        EXPECT_EQ(s.cell(3, 40).fg, 4);
        EXPECT_EQ(s.blankCell().fg, 4);
        EXPECT_EQ(keys.left(), 0u);
        EXPECT_EQ(champs.opens, 0);
    }
}

TEST_F(LevelPause, EscEndsTheProgramWithThePlayfieldLeftAsItIs) {
    game.startLevel();
    keys.push(kEsc);
    EXPECT_EQ(endOf([&] { game.setUpLevel(); }), "status 0");
    EXPECT_EQ(textAt(console.screen(), 3, 20, 43), kPrompt) << dump(console.screen());
    EXPECT_EQ(console.screen().cell(23, 40).code, '^') << dump(console.screen());
    EXPECT_EQ(console.screen().cell(12, 40).code, 250) << dump(console.screen());
}

// After the help pages or the table the whole set-up runs again, so the prompt comes back on a
// playfield drawn anew, in green on black rather than the colours of the page before.
TEST_F(LevelPause, HelpAndChampionsComeBackToTheSetUp) {
    const struct {
        const char* what;
        std::vector<Key> script; // keys up to the one that starts play
        std::size_t pauses;
        std::size_t champsOpens;
    } cases[] = {
        {"F1", {kF1, Key::character('a'), Key::character('b'), kSpace}, 2, 0},
        {"semicolon",
         {Key::character(';'), Key::character('a'), Key::character('b'), kSpace},
         2,
         0},
        {"S, s and F1",
         {Key::character('S'), Key::character('a'), Key::character('s'), Key::character('a'), kF1,
          Key::character('a'), Key::character('b'), Key::character('\r')},
         4,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        display.shown.clear();
        for (const Key key : c.script) {
            keys.push(key);
        }
        game.startLevel();
        game.setUpLevel();
        EXPECT_EQ(keys.left(), 0u);
        EXPECT_EQ(pauses().size(), c.pauses);
        EXPECT_EQ(champs.opens, static_cast<int>(c.champsOpens));
        const Screen& s = console.screen();
        EXPECT_EQ(textAt(s, 3, 20, 43), std::string(43, ' ')) << dump(s);
        EXPECT_EQ(s.cell(12, 40).bg, 0) << dump(s);
        EXPECT_EQ(s.cell(25, 1).bg, 0) << dump(s);
        EXPECT_EQ(s.cell(25, 1).code, 176) << dump(s); // the playfield stands again
        EXPECT_EQ(s.cell(23, 40).code, '^') << dump(s);
        champs.opens = 0;
    }
}

// The score carried into the level goes into the table like any other; a second look at the
// same pause puts it into the same place again.
TEST_F(LevelPause, ScoreCarriedInIsEnteredEachTimeTheTableIsShown) {
    game.state.savedScore = 7500;
    game.state.score = 7500;
    for (const char key : {'s', 'k', 'S', 'k', ' '}) {
        keys.push(key);
    }
    game.startLevel();
    game.setUpLevel();
    EXPECT_EQ(champs.bytes().size(), 90u);
    EXPECT_EQ(champs.bytes().substr(75), std::string("Ace    ") + " 7500   ");
    EXPECT_EQ(champs.writes, 3); // the seed in one write, then place 6 twice
    bool tableShown = false;
    for (const Screen& s : display.shown) {
        tableShown = tableShown || textAt(s, 1, 35, 10) == "Champs Row";
    }
    EXPECT_TRUE(tableShown);
}

// Each pass of the set-up seeds the six missiles anew: two random numbers each.
TEST_F(LevelPause, EveryVisitSeedsTheMissilesAgain) {
    for (const char key : {'S', 'k', ';', 'a', 'b', ' '}) {
        keys.push(key);
    }
    game.startLevel();
    game.setUpLevel();
    Headless fresh;
    for (int i = 0; i < 3 * 6 * 2; ++i) {
        fresh.console.randomUnit();
    }
    EXPECT_EQ(console.randomUnit(), fresh.console.randomUnit());
    for (int i = 1; i <= 6; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_GE(game.state.missileRow[k], -5);
        EXPECT_LE(game.state.missileRow[k], 0);
    }
}

} // namespace
} // namespace zendrak::test
