#include <vector>

#include <gtest/gtest.h>

#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Ending.h"
#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

constexpr int kGunCol = 30;

class GunLoss : public ::testing::Test, protected HeadlessGame {
  protected:
    GunLoss() {
        console.setSoundBackground(); // as in play: the tones are queued
        console.setColor(4, 0);
        // Row 3 as play leaves it: two warning lights and something in the last cells.
        console.moveCursor(3, 21);
        console.putText("\xDB\xDB");
        console.moveCursor(3, 57);
        console.putText("zz");
        console.moveCursor(3, 62);
        console.putText("y");
        console.setColor(7);
        console.moveCursor(23, kGunCol);
        console.putText("^");
        console.setColor(4);
        game.state.gunCol = kGunCol;
        game.state.tickStartCol = kGunCol + 1;
        game.state.gunStep = 1;
        game.state.idleTicks = 321;
        game.state.playerName = "Ace";
    }
    const Screen& screen() { return console.screen(); }
    // What the player saw while the game waited for the key that ended the pause.
    const Screen& duringPause() { return display.shown.back(); }
    std::vector<int> frequencies() {
        std::vector<int> f;
        for (const PlayedTone& t : speaker.tones) {
            f.push_back(t.frequency);
        }
        return f;
    }
};

TEST_F(GunLoss, SpareLossPausesForCThenPutsTheGunInTheRefuge) {
    const struct {
        Integer lostBefore;
        const char* spares;
    } cases[] = {{0, " ^^"}, {1, "  ^"}, {2, "  0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spares);
        game.state.gunsLost = c.lostBefore;
        speaker.tones.clear();
        keys.push('c');
        game.loseGun();

        EXPECT_EQ(textAt(duringPause(), 3, 20, 43), "Hit!  Press <C> to continue                ")
            << dump(duringPause());
        EXPECT_EQ(duringPause().cell(3, 20).fg, 7);
        const Screen& s = screen();
        EXPECT_EQ(textAt(s, 3, 20, 43), std::string(43, ' ')) << dump(s);
        EXPECT_EQ(textAt(s, 2, 78, 3), c.spares) << dump(s);
        EXPECT_EQ(s.cell(23, kGunCol).code, ' ') << dump(s);
        EXPECT_EQ(s.cell(23, 80).code, '^') << dump(s);
        EXPECT_EQ(s.cell(23, 80).fg, 7);
        EXPECT_EQ(s.cursorRow(), 23); // no line end after the gun in the refuge
        EXPECT_EQ(s.blankCell().fg, 4);
        EXPECT_EQ(game.state.gunsLost, c.lostBefore + 1);
        EXPECT_EQ(game.state.gunCol, 80);
        EXPECT_EQ(game.state.gunStep, 0);
        EXPECT_EQ(game.state.idleTicks, 0);
        EXPECT_EQ(game.state.gameOver, 0);
        EXPECT_EQ(frequencies(), (std::vector<int>{1500, 678}));
        ASSERT_EQ(speaker.tones.size(), 2u);
        EXPECT_NEAR(static_cast<double>(speaker.tones[0].end - speaker.tones[0].start),
                    2 * kNanosPerTick, 1);
        // The next loss starts from the refuge, as play would leave it.
        console.setColor(7);
        console.moveCursor(23, kGunCol);
        console.putText("^");
        game.state.gunCol = kGunCol;
    }
    EXPECT_EQ(champs.opens, 0);
}

TEST_F(GunLoss, OnlyCGoesOnAndEscEndsTheProgramOnACleanScreen) {
    keys.push('\r');
    keys.push(kRight);
    keys.push(Key::extended(46)); // Alt+C
    keys.push('x');
    keys.push('C');
    keys.push('a');
    game.loseGun();
    EXPECT_EQ(keys.left(), 1u); // everything up to C was taken and thrown away
    EXPECT_EQ(game.state.gunCol, 80);

    for (const Integer lostBefore : {Integer{0}, Integer{3}}) {
        SCOPED_TRACE(lostBefore == 3 ? "end of the game" : "spare gun");
        Game other{console, champs};
        other.state.gunsLost = lostBefore;
        other.state.gunCol = kGunCol;
        other.state.score = 100;
        keys.push(kEsc);
        EXPECT_EQ(endOf([&] { other.loseGun(); }), "status 0");
        for (int row = 1; row <= kRows; ++row) {
            EXPECT_EQ(rowText(screen(), row), std::string(80, ' ')) << dump(screen());
        }
    }
}

TEST_F(GunLoss, CruiseMissileShowsOverTheGunDuringThePauseAndGoesAfter) {
    game.state.cruiseHoming = 1;
    keys.push('c');
    game.loseGun();
    EXPECT_EQ(duringPause().cell(22, kGunCol).code, '-') << dump(duringPause());
    EXPECT_EQ(duringPause().cell(22, kGunCol).fg, 4);
    EXPECT_EQ(screen().cell(22, kGunCol).code, ' ') << dump(screen());
    EXPECT_EQ(screen().cell(22, kGunCol + 1).code, ' ') << dump(screen());
    EXPECT_EQ(game.state.cruiseHoming, 1); // the caller ends the dive
}

// Row 3 is not cleared before the ranks: each message reached is written over the one before,
// and cells beyond the longest message written keep what they held ("zz" at 57 and 58).
TEST_F(GunLoss, FourthLossShowsTheHighestRankReached) {
    const struct {
        double score;
        std::string row3; // columns 20 to 58
    } cases[] = {
        {-5, "Qualified for gun loader.   <C>ontinuez"},
        {29999, "Qualified for gun loader.   <C>ontinuez"},
        {30000, "Gunner 2nd Class       <C>ontinue    zz"},
        {80000, "Gunner 1st Class       <C>ontinue    zz"},
        {160000, "    TOP GUNNER         <C>ontinue    zz"},
        {500000, " You're BAAAAAD dude! #1   <C>ont\x02   zz"},
        {2e6, " You're BAAAAAD dude! #1   <C>ont\x02   zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        Headless h;
        h.console.moveCursor(3, 57);
        h.console.putText("zz");
        MemoryChampsFile file;
        Game over{h.console, file};
        over.state.gunsLost = 3;
        over.state.gunCol = kGunCol;
        over.state.score = c.score;
        h.keys.push('c');
        over.loseGun();
        EXPECT_EQ(textAt(h.console.screen(), 3, 20, 39), c.row3) << dump(h.console.screen());
        EXPECT_EQ(h.console.screen().cell(3, 20).fg, 7);
    }
}

TEST_F(GunLoss, FourthLossEndsTheGameRecordsTheScoreAndResetsTheGame) {
    GameState& st = game.state;
    st.gunsLost = 3;
    st.score = 4321;
    st.savedScore = 4000;
    st.level = 7;
    st.stealthBombs = 1;
    st.bonusGunGiven = 1;
    st.refugeTicks = 12;
    st.shieldUses = 4;
    st.shieldUp = 1;
    st.shieldTicks = 99;
    st.shieldErase = 1;
    st.podCol1 = st.podCol2 = st.podCol3 = 9;
    st.podsLeft = 2;
    st.podsLaunched = 1;
    st.reconTimer = st.milSatTimer = st.chopperTimer = st.podTimer = 5;
    st.spyPlaneTimer = st.spySatTimer = st.ecmSatTimer = 5;
    st.spyPlaneCol = st.ecmSatCol = st.cruiseCol = st.spySatCol = st.chopperCol = 40;
    st.cruiseHoming = 1;
    st.cruiseTimer = 77;
    st.cruiseRow = 21;
    // The gun is drawn again where it was hit, whatever the strike left in its cell.
    console.moveCursor(23, kGunCol);
    console.putText("-");
    keys.push('x');
    keys.push('c');
    game.loseGun();

    // While it waits for C, the playfield and the rank stand; nothing of the table is drawn.
    const Screen& waiting = duringPause();
    EXPECT_EQ(textAt(waiting, 3, 20, 38), "Qualified for gun loader.   <C>ontinue")
        << dump(waiting);
    EXPECT_EQ(waiting.cell(23, kGunCol).code, '^') << dump(waiting);
    EXPECT_EQ(waiting.cell(23, kGunCol).fg, 7) << dump(waiting);
    EXPECT_EQ(waiting.cell(3, 62).code, 'y') << dump(waiting); // row 3 is not cleared
    EXPECT_EQ(champs.bytes().substr(75), std::string("Ace    ") + " 4321   ");
    EXPECT_EQ(screen().blankCell().fg, 7);

    const std::vector<int> f = frequencies();
    ASSERT_EQ(f.size(), 9u);
    EXPECT_EQ(std::vector<int>(f.begin(), f.begin() + 2), (std::vector<int>{1500, 678}));
    // 450 - 150 x the first random numbers of the run, to the nearest whole hertz.
    EXPECT_EQ(std::vector<int>(f.begin() + 2, f.begin() + 8),
              (std::vector<int>{344, 370, 363, 407, 405, 334}));
    EXPECT_GE(f[8], 300);
    EXPECT_LE(f[8], 450);
    for (std::size_t i = 2; i < speaker.tones.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(speaker.tones[i].end - speaker.tones[i].start),
                    kNanosPerTick, 1);
    }

    EXPECT_EQ(st.gameOver, 1);
    EXPECT_EQ(st.gunsLost, 0);
    EXPECT_EQ(st.level, 1);
    EXPECT_EQ(st.recordOnly, 0);
    EXPECT_EQ(st.score, 0);
    EXPECT_EQ(st.savedScore, 0);
    EXPECT_EQ(st.idleTicks, 0);
    EXPECT_EQ(st.refugeTicks, 0);
    EXPECT_EQ(st.bonusGunGiven, 0);
    EXPECT_EQ(st.shieldUses + st.shieldUp + st.shieldTicks + st.shieldErase, 0);
    EXPECT_EQ(st.podCol1 + st.podCol2 + st.podCol3 + st.podsLeft + st.podsLaunched, 0);
    EXPECT_EQ(st.reconTimer + st.milSatTimer + st.chopperTimer + st.podTimer + st.spyPlaneTimer +
                  st.spySatTimer + st.ecmSatTimer,
              0);
    EXPECT_EQ(st.spyPlaneCol, 80);
    EXPECT_EQ(st.ecmSatCol, 80);
    EXPECT_EQ(st.cruiseCol, 80);
    EXPECT_EQ(st.spySatCol, 1);
    EXPECT_EQ(st.chopperCol, 1);
    // Left for the level start and the dive to set back.
    EXPECT_EQ(st.cruiseHoming, 1);
    EXPECT_EQ(st.cruiseTimer, 77);
    EXPECT_EQ(st.cruiseRow, 21);
    EXPECT_EQ(st.stealthBombs, 1);
    EXPECT_EQ(st.gunCol, kGunCol);
}

} // namespace
} // namespace zendrak::test
