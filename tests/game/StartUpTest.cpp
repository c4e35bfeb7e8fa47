// The opening notice, the speed screen, the name question and the way into the first level.

#include <gtest/gtest.h>

#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

// Plays the real program from its first key read and checks the screen, tones and game state at
// the point where it stops. A test pushes its whole script of keys first and then calls run(),
// which turns the exception that stops the program into a status. Running out of keys leaves the
// console as the game drew it for the wait, so the checks see what a player would see there. Tones
// pile up in one list from the opening sweep onwards, so later sounds are found by skipping that
// sweep. Tests that need another speaker, or a new game for each case, build their own rig instead
// of the fixture's.
class StartUp : public ::testing::Test {
  protected:
    Headless h;
    MemoryChampsFile champs;
    Game game{h.console, champs};
    const Screen& screen() { return h.console.screen(); }

    // Runs the program until it ends or waits for a key the script does not have.
    ProgramEnd run() {
        try {
            game.runProgram();
        } catch (const ProgramEnd& end) {
            return end;
        } catch (const OutOfKeys&) {
        }
        // Status -1 tells a program still waiting for a key from one that ended by itself, which
        // gives 0 in these tests.
        return ProgramEnd{-1, "waiting for a key"};
    }
    // Passing from = 522 leaves out the opening sweep, so the list begins with the first tone
    // after it.
    std::vector<int> frequencies(std::size_t from = 0) {
        std::vector<int> out;
        for (std::size_t i = from; i < h.speaker.tones.size(); ++i) {
            out.push_back(h.speaker.tones[i].frequency);
        }
        return out;
    }
};

TEST_F(StartUp, OpeningNoticeOnBlueAfterTheSweep) {
    // The notice text must not show before the sweep has played: watch the screen at each tone.
    struct Watching : Speaker {
        const Console* con = nullptr;
        int tonesBeforeText = 0;
        bool textSeen = false;
        void play(int, Nanos, Nanos) override {
            // Cell (3, 19) is where the first notice line starts. Once a glyph is seen there
            // textSeen stays true, so tones played after the text appeared are not counted.
            textSeen = textSeen || con->screen().cell(3, 19).code != 32;
            tonesBeforeText += textSeen ? 0 : 1;
        }
        void silence() override {}
    };
    zendrak::HeadlessGame<ScriptedKeys, CountingDisplay, Watching, FakeClock> rig;
    const Watching& speaker = rig.speaker;
    FakeClock& clock = rig.clock;
    const Console& con = rig.console;
    // The rig makes the speaker itself, so the pointer is set afterwards, but before runProgram,
    // because play() follows it at the first tone.
    rig.speaker.con = &con;
    EXPECT_THROW(rig.game.runProgram(), OutOfKeys);
    EXPECT_EQ(speaker.tonesBeforeText, 522);
    // Each tone lasts 0.05/18.2 s, so 521 of them take about 1.43 s on the fake clock. Had the
    // program waited for the last tone too, the time would be about 2.7 ms longer, outside the
    // tolerance.
    EXPECT_NEAR(static_cast<double>(clock.now()) / 1e9, 521 * 0.05 / 18.2, 1e-3)
        << "foreground tones: the program waited for all but the last";

    const Screen& s = con.screen();
    EXPECT_NE(rowText(s, 3).find("Zendrak"), std::string::npos) << dump(s);
    EXPECT_EQ(textAt(s, 3, 1, 18), std::string(18, ' ')) << "notice lines start at column 19";
    for (const int row : {6, 8, 9, 11, 13, 15, 16, 17, 20}) {
        EXPECT_NE(s.cell(row, 19).code, 32) << "row " << row << dump(s);
        EXPECT_EQ(textAt(s, row, 1, 18), std::string(18, ' ')) << "row " << row;
    }
    EXPECT_EQ(textAt(s, 25, 1, 8), "Any key ") << dump(s);
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            ASSERT_EQ(s.cell(row, col).bg, 1) << row << "," << col;
            // A blank shows no foreground, so yellow is required only where there is a glyph,
            // while the blue background must fill the whole screen.
            if (s.cell(row, col).code != 32) {
                ASSERT_EQ(s.cell(row, col).fg, 14) << row << "," << col;
            }
        }
    }
}

TEST_F(StartUp, SweepRisesInPairsSixtyHertzApart) {
    run();
    const std::vector<int> f = frequencies();
    ASSERT_EQ(f.size(), 522u);
    // 261 pairs make the 522 tones: 140 and 200 first, 400 and 460 last.
    for (int i = 0; i < 261; ++i) {
        ASSERT_EQ(f[2 * static_cast<std::size_t>(i)], 140 + i);
        ASSERT_EQ(f[2 * static_cast<std::size_t>(i) + 1], 200 + i);
    }
}

TEST_F(StartUp, SpeedScreen) {
    h.keys.push(kEsc); // Esc on the notice is just the awaited key
    EXPECT_EQ(run().status, -1);
    const Screen& s = screen();
    EXPECT_EQ(textAt(s, 6, 24, 32), "Enter the speed of your computer") << dump(s);
    EXPECT_EQ(s.cell(6, 24).fg, 14);
    const char* lines[] = {
        "(A)   4  Mhz....PC\\XT   -   to slow",
        "(B)   6  Mhz....PC\\XT",
        "(C)   8  Mhz....XT\\AT",
        "(D)  10  Mhz....XT\\AT\\",
        "(E)  12  Mhz....AT",
        "(F)  16  Mhz....AT\\386SX",
        "(G)  20  Mhz....AT\\386SX\\386",
        "(H)  25  Mhz....386\\486",
        "(I)  33  Mhz....386\\486",
    };
    for (int i = 0; i < 9; ++i) {
        const std::string line = lines[i];
        // One column more than the line is compared, so stray text straight after it fails the
        // test.
        EXPECT_EQ(textAt(s, 8 + i, 25, static_cast<int>(line.size()) + 1), line + " ") << dump(s);
        EXPECT_EQ(s.cell(8 + i, 25).fg, 15);
        EXPECT_EQ(s.cell(8 + i, 25).bg, 1);
    }
    EXPECT_EQ(textAt(s, 24, 25, 26), "If you're not sure, guess.");
    // Row 20 stays empty until a speed is chosen; the "Computer selected" text goes there.
    EXPECT_EQ(textAt(s, 20, 1, 80), std::string(80, ' '));
}

TEST_F(StartUp, WrongKeysOnTheSpeedScreenBuzzAndChangeNothing) {
    h.keys.push('x');
    // Up is scan code 72.
    const std::vector<Key> wrong = {Key::character('j'),  Key::character('J'), Key::character('5'),
                                    Key::character('\r'), Key::extended(72),   kSpace};
    for (const Key k : wrong) {
        h.keys.push(k);
    }
    run();
    const std::size_t sweep = 522;
    ASSERT_EQ(h.speaker.tones.size(), sweep + wrong.size()) << "one buzz for each wrong key";
    for (std::size_t i = sweep; i < h.speaker.tones.size(); ++i) {
        const PlayedTone& t = h.speaker.tones[i];
        EXPECT_EQ(t.frequency, 55);
        // Times are in nanoseconds: 5/18.2 s is about 274.7 ms, a hundred times the length of a
        // sweep tone.
        EXPECT_NEAR(static_cast<double>(t.end - t.start), 5e9 / 18.2, 1);
    }
    EXPECT_EQ(textAt(screen(), 24, 25, 26), "If you're not sure, guess.");
    // 0 means that no speed has been chosen yet.
    EXPECT_EQ(game.state.cpuMhz, 0);
}

TEST_F(StartUp, EveryLetterInEitherCaseChoosesItsRow) {
    struct Case {
        char key;
        int mhz;
        double delay;
    };
    // The letters alternate between lower and upper case down the rows; the first and last rows, A
    // and I, are tried in both.
    const Case cases[] = {{'a', 4, 0},   {'B', 6, 3},   {'c', 8, 8},   {'D', 10, 12},
                          {'e', 12, 16}, {'F', 16, 25}, {'g', 20, 35}, {'H', 25, 50},
                          {'i', 33, 70}, {'I', 33, 70}, {'A', 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Headless fresh;
        MemoryChampsFile table;
        Game g(fresh.console, table);
        // The first key answers the opening notice; the second is the choice.
        fresh.keys.push('x');
        fresh.keys.push(c.key);
        EXPECT_THROW(g.runProgram(), OutOfKeys);
        EXPECT_EQ(g.state.cpuMhz, c.mhz);
        EXPECT_EQ(g.state.delayCount, c.delay);
        const std::string mhz = " " + std::to_string(c.mhz) + " Mhz Computer selected";
        EXPECT_EQ(textAt(fresh.console.screen(), 20, 24, static_cast<int>(mhz.size())), mhz)
            << dump(fresh.console.screen());
    }
}

TEST_F(StartUp, ChoiceSweepsThenAsksTheNameOnTheGuessLine) {
    h.keys.push('x');
    h.keys.push('c');
    run();
    const std::vector<int> f = frequencies(522);
    // The short sweep follows the same pattern as the long one but stops at the pair 200 and 260.
    ASSERT_EQ(f.size(), 122u) << "the short sweep: 61 pairs";
    EXPECT_EQ(f.front(), 140);
    EXPECT_EQ(f[1], 200);
    EXPECT_EQ(f.back(), 260);
    const Screen& s = screen();
    EXPECT_EQ(textAt(s, 20, 24, 25), " 8 Mhz Computer selected ") << dump(s);
    // The prompt takes 18 of the 32 columns compared. The 14 blanks after it show that the rest of
    // the longer guess line, which ended at column 50, was wiped.
    EXPECT_EQ(textAt(s, 24, 25, 32), "Enter your name ? " + std::string(14, ' ')) << dump(s);
    EXPECT_EQ(s.cursorRow(), 24);
    // The prompt starts at column 25 and is 18 characters long, so typing begins at 25 + 18 = 43.
    EXPECT_EQ(s.cursorCol(), 43);
    EXPECT_TRUE(s.cursorVisible());
}

TEST_F(StartUp, EscOnTheSpeedScreenClearsToBlueAndEndsWithStatusZero) {
    h.keys.push('x');
    // The same key only dismisses the notice before this; here, as the second key, it ends the
    // program.
    h.keys.push(kEsc);
    const ProgramEnd end = run();
    EXPECT_EQ(end.status, 0);
    for (int row = 1; row <= kRows; ++row) {
        ASSERT_EQ(rowText(screen(), row), std::string(80, ' ')) << dump(screen());
        ASSERT_EQ(screen().cell(row, 1).bg, 1);
    }
}

TEST_F(StartUp, NameIsCutToTenCharacters) {
    // "Maximiliano Ortega" loses everything after its tenth character, and an empty name is
    // accepted as it is.
    for (const auto& [typed, stored] : std::vector<std::pair<std::string, std::string>>{
             {"Maximiliano Ortega", "Maximilian"}, {"", ""}, {"Ann", "Ann"}}) {
        SCOPED_TRACE(typed);
        Headless fresh;
        MemoryChampsFile table;
        Game g(fresh.console, table);
        fresh.keys.push('x');
        fresh.keys.push('c');
        fresh.keys.type(typed);
        fresh.keys.push('\r');
        // The script ends at the Enter after the name, so the game stops soon afterwards; either
        // way of stopping will do, since only the stored name is checked.
        try {
            g.runProgram();
        } catch (const OutOfKeys&) {
        } catch (const ProgramEnd&) {
        }
        EXPECT_EQ(g.state.playerName, stored);
    }
}

TEST_F(StartUp, FirstLevelStartsFromTheStartValues) {
    h.keys.push('x');
    h.keys.push('c');
    h.keys.type("Ann");
    h.keys.push('\r');
    h.keys.push(' '); // starts play at the level pause
    // The space has already been used up by the level pause, so this Esc is read in play.
    h.keys.push(kEsc);
    const ProgramEnd end = run();
    EXPECT_EQ(end.status, 0) << "Esc in play ends the program";
    const GameState& st = game.state;
    EXPECT_EQ(st.level, 1);
    EXPECT_EQ(st.stealthBombs, 3);
    EXPECT_EQ(st.playerName, "Ann");
    EXPECT_EQ(st.cruiseRow, 17);
    EXPECT_EQ(st.gameOver, 0);
    // The opening sweep made the program wait for its tones; by the time play starts, sound must
    // have been switched to the background.
    EXPECT_TRUE(h.console.tones().background());
    for (int row = 1; row <= kRows; ++row) {
        ASSERT_EQ(rowText(screen(), row), std::string(80, ' '))
            << "Esc in play clears first" << dump(screen());
        // Black here, unlike the blue left by Esc on the speed screen, shows that the clear used
        // the colours of play.
        ASSERT_EQ(screen().cell(row, 80).bg, 0) << "in the standing colour, red on black";
    }
}

} // namespace
} // namespace zendrak::test
