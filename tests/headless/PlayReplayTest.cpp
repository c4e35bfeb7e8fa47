// Replays played by the kit as a hall of fame would play them: the committed recordings give the
// scores of their end lines and the games over their comments and keys name; a broken replay
// says what --verify says, with its line and token.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "headless/PlayReplay.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string replayFile(const std::string& name) {
    return fileText(std::string(ZENDRAK_REPLAYS) + "/" + name);
}

struct ExpectedRun {
    const char* name;
    char speed;
    int level; // the last "# level N" comment before the loss
};

TEST(PlayReplay, TheCommittedReplaysGiveTheirEndLinesAndTheirGamesOver) {
    struct Case {
        std::string file;
        std::int64_t score, level; // the file's end line
        std::vector<ExpectedRun> runs;
        bool endsAtGameOver; // the recording stopped at its last game's "<C>ontinue"
    };
    // Names and speeds from the keys of each file's first line (the speed's letter, then the
    // name up to Enter), levels from the recorder's comments.
    const Case cases[] = {
        {"whole-game-a.zr", -50, 1, {{"Ann", 'A', 2}}, true},
        {"whole-game-shields-i.zr", -20450, 1, {{"Bo", 'I', 21}}, true},
        {"two-games-c.zr", -9500, 1, {{"Cy", 'C', 6}, {"Cy", 'C', 7}}, true},
        {"ten-levels.zr", -13500, 11, {}, false},
        {std::string(ZENDRAK_DEMO), 4500, 4, {}, false},
    };
    ReplayPlay play;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = c.file.front() == '/' ? fileText(c.file) : replayFile(c.file);
        ASSERT_FALSE(text.empty());
        const ReplayResult& result = play.text(text, c.file);
        EXPECT_FALSE(result.problem.has_value()) << result.problem->message;
        EXPECT_EQ(result.score, c.score);
        EXPECT_EQ(result.level, c.level);
        ASSERT_EQ(result.runs.size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            const GameOverRun& run = result.runs[i];
            EXPECT_EQ(run.name, c.runs[i].name);
            EXPECT_EQ(run.speed, c.runs[i].speed);
            EXPECT_EQ(run.level, c.runs[i].level);
            EXPECT_GT(run.played, i == 0 ? 0 : result.runs[i - 1].played);
            EXPECT_LE(run.played, result.played);
        }
        if (c.endsAtGameOver) {
            // The last game ends the file: its score is the end line's, and its one key after
            // the loss is the Esc at "<C>ontinue" that ends the file.
            EXPECT_EQ(result.runs.back().score, c.score);
            EXPECT_EQ(result.runs.back().keys + 1, result.keys);
        }
    }
}

// The demo shows the game at its best: at the speed a present-day computer takes, it clears
// levels past the second without losing the game, ends above zero, and raises a shield (S, code
// 115) and drops a stealth bomb (B, code 98) on the way.
TEST(PlayReplay, TheDemoClearsLevelsWithAScoreAndUsesTheShieldAndTheBomb) {
    const std::string text = fileText(ZENDRAK_DEMO);
    ReplayPlay play;
    const ReplayResult& result = play.text(text, "demo.zr");
    ASSERT_FALSE(result.problem.has_value()) << result.problem->message;
    EXPECT_GT(result.score, 0);
    EXPECT_GT(result.level, 2);
    EXPECT_TRUE(result.runs.empty()) << "the demo loses its game";
    // The keys of play, after the name's line, each token between spaces.
    const std::size_t levelOne = text.find("# level 1");
    ASSERT_NE(levelOne, std::string::npos);
    std::string inPlay(1, ' ');
    inPlay.append(text, levelOne).push_back(' ');
    std::replace(inPlay.begin(), inPlay.end(), '\n', ' ');
    EXPECT_NE(inPlay.find(" 115 "), std::string::npos) << "no shield";
    EXPECT_NE(inPlay.find(" 98 "), std::string::npos) << "no stealth bomb";
    EXPECT_NE(text.find("# speed I,"), std::string::npos);
}

TEST(PlayReplay, ThePacedTimeIsTheStepClocksTheOpeningSweepAlone) {
    // No key: the replay ends at the first read, the opening notice's "Any key", after the
    // rising sweep of 522 tones of 0.05 clock tick (18.2 ticks a second) in the foreground.
    ReplayPlay play;
    const ReplayResult& result = play.text("zendrak replay 1\n", "none.zr");
    EXPECT_FALSE(result.problem.has_value());
    EXPECT_EQ(result.keys, 0u);
    EXPECT_TRUE(result.runs.empty());
    const double seconds = static_cast<double>(result.played) / 1e9;
    EXPECT_GE(seconds, 521 * 0.05 / 18.2 - 1e-3);
    EXPECT_LE(seconds, 522 * 0.05 / 18.2 + 1e-3);
    EXPECT_EQ(textAt(play.screen(), 25, 1, 7), "Any key") << dump(play.screen());
}

TEST(PlayReplay, ABrokenReplayNamesItsFaultLineAndToken) {
    const std::string start = "zendrak replay 1\n32 97 65 13\n"; // to the level pause
    struct Case {
        std::string text;
        ReplayFault fault;
        std::uint32_t line;
        std::string token;
        std::string message;
    };
    const Case cases[] = {
        {"zendrak replay 1\n32\n0:x\n", ReplayFault::parse, 3, "0:x",
         "best.zr line 3: '0:x' is not a key"},
        {"zendrak replay 1\n32 97\n-5 65\n", ReplayFault::outOfStep, 3, "-5",
         "best.zr line 3: key 3 ('-5') is out of step: the game waits for a key there"},
        {start + "27 32\n", ReplayFault::endedEarly, 0, "",
         "best.zr: the program ended at key 5, before the replay's last key"},
        {start + "27\n# Esc at the pause\nend 50 1\n", ReplayFault::endDiffers, 5, "end",
         "best.zr line 5: the end line says score 50 level 1, the game ends with score 0 level "
         "1"},
    };
    ReplayPlay play;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ReplayResult& result = play.text(c.text, "best.zr");
        ASSERT_TRUE(result.problem.has_value());
        EXPECT_EQ(result.problem->fault, c.fault);
        EXPECT_EQ(result.problem->line, c.line);
        EXPECT_EQ(result.problem->token, c.token);
        EXPECT_EQ(result.problem->message, c.message);
    }
}

TEST(PlayReplay, AGivenTableIsTheOneTheGameShowsAndItKeepsNoEntryOfNothing) {
    // One place: "Queen" with 500000. S at the first level pause shows the table, where the
    // score carried into level 1 (0) is entered nowhere.
    const std::string table = "Queen    500000";
    ReplayPlay play;
    const ReplayResult& result =
        play.text("zendrak replay 1\n32 97 65 110 110 13 115\n", "s.zr", MemoryChampsFile(table));
    EXPECT_FALSE(result.problem.has_value());
    const Screen& screen = play.screen();
    EXPECT_EQ(textAt(screen, 1, 35, 10), "Champs Row") << dump(screen);
    EXPECT_EQ(textAt(screen, 4, 25, 5), "Queen") << dump(screen);
    EXPECT_EQ(textAt(screen, 4, 35, 8), "  500000") << dump(screen);
    EXPECT_EQ(textAt(screen, 5, 25, 10), std::string(10, ' ')) << dump(screen);
    EXPECT_EQ(play.champs().bytes(), table);
}

} // namespace
} // namespace zendrak::test
