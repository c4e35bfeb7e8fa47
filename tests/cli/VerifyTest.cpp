// --verify on replays written out by hand from the format, their scores worked out from the
// rules, and on files that are no replay.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/GameSession.h"
#include "cli/Options.h"

namespace zendrak {
namespace {

struct Verified {
    int status;
    std::string out, err;
};

Verified verify(const std::string& path) {
    Options options;
    options.action = Options::Action::verify;
    options.replay = path;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = verifyReplay(options);
    std::fflush(stdout);
    Verified v{status, testing::internal::GetCapturedStdout(),
               testing::internal::GetCapturedStderr()};
    return v;
}

class VerifyTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("zendrak-verify-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path dir_;
};

// The notice (space), speed A, the name "A" and Enter, then space at the level pause.
constexpr const char* kStart = "zendrak replay 1\n32 97 65 13\n# level 1\n32\n";

TEST_F(VerifyTest, HandWrittenReplaysGiveTheScoreTheRulesSay) {
    struct Case {
        const char* name;
        std::string keys;
        const char* expected;
    };
    const Case cases[] = {
        // Esc at the level pause: nothing scored, five keys read.
        {"pause", "zendrak replay 1\n32 97 65 13 27\n", "score 0 level 1 keys 5\n"},
        // Right in the first tick takes the gun from column 40 to the refuge in column 80 at
        // tick 40; its 700th tick there (tick 739) costs 50, and so does its 1400th (tick
        // 1439). No missile falls in column 80, so the gun is safe; Esc at tick 1441.
        {"refuge", std::string(kStart) + "0:77 -1439 27\n", "score -100 level 1 keys 1446\n"},
        // One tick short of the second penalty.
        {"refuge-short", std::string(kStart) + "0:77 -1437 27\n", "score -50 level 1 keys 1444\n"},
        // The same ticks as runs of any length, and comments anywhere.
        {"runs", std::string(kStart) + "0:77 -700 # half\n-739 27 # Esc\nend -100 1\n",
         "score -100 level 1 keys 1446\n"},
    };
    for (const Case& c : cases) {
        const Verified v = verify(write(std::string(c.name) + ".zr", c.keys));
        EXPECT_EQ(v.status, 0) << c.name << ": " << v.err;
        EXPECT_EQ(v.out, c.expected) << c.name;
        EXPECT_EQ(v.err, "") << c.name;
    }
}

TEST_F(VerifyTest, AnEndLineThatDiffersSaysHowAndFails) {
    const std::string path = write("best.zr", std::string(kStart) + "0:77 -1439 27\nend -50 2\n");
    const Verified v = verify(path);
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.out, "score -100 level 1 keys 1446\n");
    EXPECT_EQ(v.err, "zendrak: " + path +
                         " line 6: the end line says score -50 level 2, the game ends with score "
                         "-100 level 1\n");
}

TEST_F(VerifyTest, BadFilesAreOneLineAndStatusTwoOutOfStepIsOne) {
    const std::string missing = (dir_ / "missing.zr").string();
    const std::string empty = write("empty.zr", "");
    const std::string wrong = write("wrong.zr", "zendrak replay\n32\n");
    const std::string key0 = write("key0.zr", "zendrak replay 1\n32 97\n0\n");
    const std::string step = write("step.zr", "zendrak replay 1\n32 -1\n");
    const std::string after = write("after.zr", "zendrak replay 1\n32 97 65 13 27 32\n");
    // Half an hour of reads at --verify's pace in 29 bytes, and a bound passed by two runs.
    const std::string longRun = write("long.zr", "zendrak replay 1\n-4294967295\n");
    const std::string twoRuns =
        write("two.zr", std::string(kStart) + "0:77 -16777000\n-1000 27\nend -1198300 1\n");
    struct Case {
        std::string path;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {missing, 2, missing + ": No such file or directory"},
        {dir_.string(), 2, dir_.string() + ": is a directory, not a replay"},
        {empty, 2, empty + " line 1: '' is no replay: the file is empty"},
        {wrong, 2,
         wrong + " line 1: 'zendrak replay' is not a replay's first line 'zendrak replay 1'"},
        {key0, 2, key0 + " line 3: '0' is not a key (codes are 1 to 255)"},
        {step, 1, step + " line 2: key 2 ('-1') is out of step: the game waits for a key there"},
        {after, 1, after + ": the program ended at key 5, before the replay's last key"},
        {longRun, 2,
         longRun + " line 2: '-4294967295' runs too long: a replay has at most 16777216 reads in "
                   "a row without a key"},
        {twoRuns, 2,
         twoRuns + " line 6: '-1000' runs too long: a replay has at most 16777216 reads in a "
                   "row without a key"},
    };
    for (const Case& c : cases) {
        const Verified v = verify(c.path);
        EXPECT_EQ(v.status, c.status) << c.path;
        EXPECT_EQ(v.err, "zendrak: " + c.err + "\n");
    }
}

} // namespace
} // namespace zendrak
