// A recording cut short by a file-size limit, at every byte it could be cut at: what is left on
// disk is always a replay the reader takes, a prefix of the whole recording, ending on the last
// whole line or write; and the failure names the file with its control codes written out.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/Replay.h"
#include "platform/ReplayFile.h"

namespace zendrak {
namespace {

// The pieces a recorder appends: a header comment, keys of one and several digits, extended
// keys and runs, a level's comment, each taken as the recorder flushes.
std::vector<std::string> recordedPieces() {
    ReplayWriter writer;
    std::vector<std::string> pieces;
    writer.comment("zendrak 1.0.0, recorded 2027-01-04 09:00 UTC");
    const Key keys[] = {kSpaceKey, Key::character('a'), Key::character('A'), kEnterKey};
    for (const Key key : keys) {
        pieces.push_back(writer.take());
        writer.key(key);
    }
    writer.comment("level 1");
    for (int i = 0; i < 30; ++i) {
        writer.key(Key::extended(80));
        for (int j = 0; j < i * 37; ++j) {
            writer.noKey();
        }
        writer.key(Key::character(static_cast<std::uint8_t>(100 + i)));
        pieces.push_back(writer.take());
    }
    writer.end(-1250, 1);
    pieces.push_back(writer.take());
    return pieces;
}

// The recording made by a child under a file-size limit of limit bytes, SIGXFSZ ignored, as the
// game runs; the child's exit status says whether the sink said it failed.
int recordUnderLimit(const std::string& path, const std::vector<std::string>& pieces, rlim_t limit,
                     const std::string& failure) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit bound{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) {
            ::_exit(3);
        }
        ReplayFileSink sink(path);
        for (const std::string& piece : pieces) {
            sink.append(piece);
        }
        ::_exit(sink.failure() == failure ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ReplayFile, ACutRecordingEndsOnAWholeLineOrWriteAtEveryLimit) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zendrak-replay-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "cut\x1b[2J.zr").string();
    const std::string failure =
        (dir / "cut\\x1b[2J.zr").string() + ": File too large (the recording stops there)";
    const std::vector<std::string> pieces = recordedPieces();
    std::string whole;
    for (const std::string& piece : pieces) {
        whole += piece;
    }
    ASSERT_TRUE(std::holds_alternative<Replay>(parseReplay(whole)));
    for (rlim_t limit = kReplayFirstLine.size() + 1; limit < whole.size(); ++limit) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        ASSERT_EQ(recordUnderLimit(path, pieces, limit, failure), 0);
        std::ifstream in(path, std::ios::binary);
        std::stringstream kept;
        kept << in.rdbuf();
        const std::string text = kept.str();
        EXPECT_LE(text.size(), limit);
        EXPECT_EQ(whole.substr(0, text.size()), text);
        const auto parsed = parseReplay(text);
        ASSERT_TRUE(std::holds_alternative<Replay>(parsed))
            << replayErrorText("cut.zr", std::get<ReplayError>(parsed)) << "\n"
            << text;
        // Whole lines are kept: nothing is lost back past the last line end under the limit.
        const std::size_t lastLine = whole.substr(0, limit).rfind('\n') + 1;
        EXPECT_GE(text.size(), lastLine);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace zendrak
