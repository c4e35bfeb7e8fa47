// The replay format as the documentation gives it: what a file says, and the one line a bad
// file gets.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "console/Replay.h"
#include "console/StepClock.h"

namespace zendrak {
namespace {

// Checks the text form of a recorded game from both sides: strings go through parseReplay, which
// gives back either a Replay or a ReplayError, and recordings made by ReplayWriter or ReplayTap
// are compared as text, measured, or parsed again. The alternative held is asserted before
// std::get takes it out, since std::get throws on the wrong one. The last test joins the two
// sides: the tap appends to a sink in memory, and the reader must accept what was gathered there.
// One limit runs through both, 16777216 reads in a row without a key.
TEST(ReplayFormat, ReadsKeysExtendedKeysRunsCommentsAndTheEndLine) {
    const auto parsed = parseReplay("zendrak replay 1\n"
                                    "# zendrak 1.0.0, speed E\n"
                                    "120 27\t13 3 # Ctrl+C\n"
                                    "   0:77 0:59 -12 255\r\n"
                                    "end -1250 4\n"
                                    "# after the end, only comments\n");
    ASSERT_TRUE(std::holds_alternative<Replay>(parsed));
    const Replay& replay = std::get<Replay>(parsed);
    const Key keys[] = {Key::character('x'), kEscKey,           kEnterKey,
                        kCtrlCKey,           Key::extended(77), Key::extended(59)};
    ASSERT_EQ(replay.steps.size(), 8u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(replay.steps[i].key(), keys[i]) << i;
    }
    EXPECT_EQ(replay.steps[2].line, 3u);
    EXPECT_EQ(replay.steps[4].line, 4u);
    EXPECT_FALSE(replay.steps[6].isKey());
    EXPECT_EQ(replay.steps[6].idle, 12u);
    EXPECT_EQ(replay.steps[7].key(), Key::character(255));
    // Seven keys count as one read each and the step -12 as twelve, so eight steps make 19 reads.
    EXPECT_EQ(replay.reads(), 7u + 12u);
    ASSERT_TRUE(replay.end.has_value());
    EXPECT_EQ(replay.end->score, -1250);
    EXPECT_EQ(replay.end->level, 4);
}

TEST(ReplayFormat, AFirstLineAloneIsAReplayOfNoKeys) {
    // The last line may lack its line end, and a carriage return before the line feed is not part
    // of the line; otherwise the third text would fail the exact match on the first line.
    for (const char* text : {"zendrak replay 1", "zendrak replay 1\n", "zendrak replay 1\r\n"}) {
        const auto parsed = parseReplay(text);
        ASSERT_TRUE(std::holds_alternative<Replay>(parsed)) << text;
        EXPECT_TRUE(std::get<Replay>(parsed).steps.empty());
        EXPECT_FALSE(std::get<Replay>(parsed).end.has_value());
    }
}

TEST(ReplayFormat, ABadFileGetsOneLineNamingTheFileTheLineAndTheToken) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "best.zr line 1: '' is no replay: the file is empty"},
        {"zendrak replay 2\n32\n",
         "best.zr line 1: 'zendrak replay 2' is not a replay's first line 'zendrak replay 1'"},
        {" zendrak replay 1\n", "best.zr line 1: ' zendrak replay 1' is not a replay's first "
                                "line 'zendrak replay 1'"},
        {"zendrak replay 1\n32\n# x\n0:x\n", "best.zr line 4: '0:x' is not a key"},
        {"zendrak replay 1\nfire\n", "best.zr line 2: 'fire' is not a key"},
        {"zendrak replay 1\n0\n", "best.zr line 2: '0' is not a key (codes are 1 to 255)"},
        {"zendrak replay 1\n256\n", "best.zr line 2: '256' is not a key (codes are 1 to 255)"},
        {"zendrak replay 1\n0:0\n", "best.zr line 2: '0:0' is not a key (codes are 1 to 255)"},
        {"zendrak replay 1\n0:256\n", "best.zr line 2: '0:256' is not a key (codes are 1 to 255)"},
        {"zendrak replay 1\n032\n", "best.zr line 2: '032' is not a key"},
        {"zendrak replay 1\n+32\n", "best.zr line 2: '+32' is not a key"},
        {"zendrak replay 1\n-0\n",
         "best.zr line 2: '-0' is no run: a run of reads without a key is at least -1"},
        {"zendrak replay 1\n--3\n",
         "best.zr line 2: '--3' is not a key or a run of reads without one"},
        // Out of range, however many digits: one message for each kind of token.
        {"zendrak replay 1\n99999999999999999999\n",
         "best.zr line 2: '99999999999999999999' is not a key (codes are 1 to 255)"},
        {"zendrak replay 1\n0:99999999999999999999\n",
         "best.zr line 2: '0:99999999999999999999' is not a key (codes are 1 to 255)"},
        {"zendrak replay 1\n-16777217\n", "best.zr line 2: '-16777217' runs too long: a replay "
                                          "has at most 16777216 reads in a row without a key"},
        {"zendrak replay 1\n-4294967296\n", "best.zr line 2: '-4294967296' runs too long: a "
                                            "replay has at most 16777216 reads in a row without "
                                            "a key"},
        {"zendrak replay 1\n-99999999999999999999\n",
         "best.zr line 2: '-99999999999999999999' runs too long: a replay has at most 16777216 "
         "reads in a row without a key"},
        // Runs in a row add up; a key between them starts the count again.
        {"zendrak replay 1\n32 97 65 13 32 -16777215 120 -16777216\n-1\n",
         "best.zr line 3: '-1' runs too long: a replay has at most 16777216 reads in a row "
         "without a key"},
        {"zendrak replay 1\nend 99999999999999999999 1\n",
         "best.zr line 2: '99999999999999999999' is not a score (scores are "
         "-9223372036854775807 to 9223372036854775807)"},
        {"zendrak replay 1\nend 10 99999999999999999999\n",
         "best.zr line 2: '99999999999999999999' is not a level (levels are 0 to 32767)"},
        {"zendrak replay 1\n32\nend 10 1\n32\n", "best.zr line 4: '32' stands after the end line"},
        {"zendrak replay 1\nend\n", "best.zr line 2: 'end' needs a score and a level"},
        {"zendrak replay 1\nend 10\n", "best.zr line 2: 'end' needs a level after the score"},
        {"zendrak replay 1\nend ten 1\n", "best.zr line 2: 'ten' is not a score"},
        {"zendrak replay 1\nend 10 32768\n",
         "best.zr line 2: '32768' is not a level (levels are 0 to 32767)"},
        {"zendrak replay 1\nend 10 -1\n", "best.zr line 2: '-1' is not a level"},
        {"zendrak replay 1\nend 10 1 end 10 1\n",
         "best.zr line 2: 'end' stands after the end line"},
        {"zendrak replay 1\n32\r32\n", "best.zr line 2: '32\\x0d32' is not a key"},
        {"zendrak replay 1\n32\f\n", "best.zr line 2: '32\\x0c' is not a key"},
        // Bytes that would reach the terminal as codes are shown as their values.
        {"zendrak replay 1\n\x1b[2J\n", "best.zr line 2: '\\x1b[2J' is not a key"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseReplay(c.text);
        // A text wrongly accepted ends the whole test here, so the cases after it are not tried; a
        // wrong message below lets the loop go on.
        ASSERT_TRUE(std::holds_alternative<ReplayError>(parsed)) << c.text;
        // The error itself holds no file name; the caller gives it when the text is made.
        EXPECT_EQ(replayErrorText("best.zr", std::get<ReplayError>(parsed)), c.message);
    }
}

TEST(ReplayFormat, AnErrorNamesTheWholeFileWithItsControlBytesWrittenOut) {
    // Long enough that a message which shortened the path would fail the comparison.
    const std::string folder = "/home/ann/games/zendrak/replays/2027-01-04/evening/";
    const auto parsed = parseReplay("zendrak replay 1\nfire\n");
    ASSERT_TRUE(std::holds_alternative<ReplayError>(parsed));
    const ReplayError& error = std::get<ReplayError>(parsed);
    EXPECT_EQ(replayErrorText(folder + "best.zr", error),
              folder + "best.zr line 2: 'fire' is not a key");
    // An escape sequence, a line end, DEL, and C1 codes as a byte and in UTF-8 are written
    // out; a letter of another script stays as it is.
    EXPECT_EQ(replayErrorText(folder + "\x1b[2J\n\x7f\x9b\xc2\x9b caf\xc3\xa9.zr", error),
              folder +
                  "\\x1b[2J\\x0a\\x7f\\x9b\\xc2\\x9b caf\xc3\xa9.zr line 2: 'fire' is not a key");
    // 0xe9 opens a sequence of three bytes, but 0xff can't continue one, so the 0x9b between them
    // is no part of a character either.
    EXPECT_EQ(printableText("\xe9\x9b\xff"), "\\xe9\\x9b\\xff"); // not UTF-8: each byte
}

TEST(ReplayFormat, TheWriterWritesWhatTheReaderReadsBack) {
    ReplayWriter writer;
    // A comment keeps to printable ASCII: the bytes 0x01, 0xe9 and 0xe9 each come out as one
    // question mark, and the t between them stays.
    writer.comment("speed E, name \x01\xe9t\xe9");
    for (int i = 0; i < 3; ++i) {
        writer.noKey();
    }
    writer.key(Key::character('x'));
    writer.key(Key::extended(75));
    // take hands over what was written since the last take, so the pieces joined in order make the
    // file. The writer still remembers its place in the line: the next piece goes on after 0:75
    // with a space, and the first line is not written again.
    std::string text = writer.take();
    writer.noKey(); // a run cut by a flush goes on as a second run
    // The open run is closed and written as -1 here. The empty key that follows starts a new run,
    // which is why the text has -1 -1 and not -2; the reader adds such runs up.
    text += writer.take();
    writer.key(Key()); // no key, as noKey
    writer.key(kEscKey);
    writer.key(kCtrlBreakKey); // no token of its own: as Ctrl+C
    writer.end(-50, 2);
    text += writer.take();
    EXPECT_EQ(text, "zendrak replay 1\n# speed E, name ?\?t?\n-3 120 0:75 -1 -1 27 3\nend -50 2\n");
}

TEST(ReplayFormat, ARecordingsLinesStayShort) {
    ReplayWriter writer;
    for (int i = 0; i < 1000; ++i) {
        writer.key(Key::extended(77));
    }
    const std::string text = writer.take();
    std::size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        // Without a line feed at the end, find gives npos, and the minimum turns that into the
        // text's end: the last piece is measured too and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        EXPECT_LE(end - start, 80u);
        start = end + 1;
        ++lines;
    }
    // With spaces between them, 16 tokens fill 79 characters, so 1000 tokens need at least 63
    // lines. Fewer than that within the width would mean that tokens were lost.
    EXPECT_GT(lines, 50); // 1000 tokens of 4 characters
}

// Answers at once with the empty key, even when asked to wait, so a tap built on it can't block
// the test.
class NoKeys : public KeySource {
  public:
    Key nextKey() override { return Key(); }
    Key waitKey() override { return Key(); }
    void dropWaiting() override {}
};

// Joins the pieces in the order they come, so that the text can be parsed as one file afterwards.
class TextSink : public ReplaySink {
  public:
    void append(std::string_view more) override { text += more; }
    std::string text;
};

// A game that goes on without a key for longer than a replay may hold is recorded up to the
// bound: the file stays a replay the reader takes, and the tap says why it stopped.
TEST(ReplayFormat, ARecordingStopsWhereTheGameGoesOnTooLongWithoutAKey) {
    // These three are declared before the tap that is given them, so they are destroyed after it.
    NoKeys keys;
    StepClock clock;
    TextSink sink;
    ReplayTap tap(ReplayTap::Mode::record, nullptr, "r.zr", keys, clock, &sink);
    tap.read(kSpaceKey, KeyRead::wait);
    // Goes two reads past the limit, so the tap is also used after the read at which it has to
    // stop.
    for (std::uint64_t i = 0; i < std::uint64_t{kMostReadsWithoutKey} + 2; ++i) {
        tap.replace(KeyRead::poll, 0);
        tap.read(Key(), KeyRead::poll);
    }
    // None of these three calls may add to the recording: a recorded x would raise the count of
    // reads by one, and a recorded finish would give the replay an end.
    tap.read(Key::character('x'), KeyRead::poll);
    tap.note("level 2");
    tap.finish(-50, 1);
    const auto parsed = parseReplay(sink.text);
    // The message is built only if the check fails, when the variant does hold a ReplayError;
    // built on success, its std::get would throw.
    ASSERT_TRUE(std::holds_alternative<Replay>(parsed))
        << replayErrorText("r.zr", std::get<ReplayError>(parsed));
    const Replay& replay = std::get<Replay>(parsed);
    // The space key is one read and the full run 16777216, together 16777217: the run is cut
    // exactly at the limit, not before it.
    EXPECT_EQ(replay.reads(), 1u + kMostReadsWithoutKey);
    EXPECT_FALSE(replay.end.has_value());
    EXPECT_EQ(tap.stopped(), "16777216 reads in a row without a key, the most a replay holds");
}

} // namespace
} // namespace zendrak
