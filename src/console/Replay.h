#pragma once
// Replays: the keys a game read, in the order it read them, as a text file that other programs
// write and read too (docs/replays.md and the manual page give the format). A game is a pure
// function of its keys, so the keys are the whole game:
//
//   zendrak replay 1
//   # level 1
//   32 0:77 -12 120 27
//   end 1050 2
//
// This file holds the pure parts: the reader with its exact errors, the writer of the text, and
// the console's tap that plays a replay's keys and records the keys read.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/Key.h"
#include "console/Ports.h"
#include "console/ProgramEnd.h"

namespace zendrak {

constexpr std::string_view kReplayFirstLine = "zendrak replay 1";

// The most reads in a row a replay may make without a key, in one run or in several in a row.
// Nothing in the rules ends a game that goes on without a key (no missile falls in the refuge,
// where a gun may stand for ever), so the bound is the reader's: 16777216 reads are about 46
// minutes without a key at the fastest pace a terminal plays (speed A, some 6000 reads a
// second), and --verify plays them in about 3.5 s. A recording stops where a game goes on
// longer without a key.
constexpr std::uint32_t kMostReadsWithoutKey = 1u << 24;

// One token of a replay: a key, or a run of reads that found no key.
struct ReplayStep {
    std::uint32_t idle = 0; // reads that found no key; 0 for a key
    std::uint32_t line = 0; // the line of the file it stands on, 1..
    std::uint8_t code = 0;  // 1..255: the character, or the scan code of an extended key
    bool extended = false;  // the key is 0 and then code

    bool isKey() const { return idle == 0; }
    // The key as the console reads it.
    Key key() const { return extended ? Key::extended(code) : Key::character(code); }
};

// The score and level the game stood at when the recording ended.
struct ReplayEnd {
    std::int64_t score = 0; // whole points, may be negative
    std::int64_t level = 0; // 0..32767; 0 before the first level
    std::uint32_t line = 0; // the line of the end token
};

struct Replay {
    std::vector<ReplayStep> steps;
    std::optional<ReplayEnd> end;
    // Every read the steps stand for: a key counts 1, a run of N empty reads N.
    std::uint64_t reads() const;
};

// What is wrong with a file: the line (1..), the token as written, and why.
struct ReplayError {
    std::uint32_t line = 1;
    std::string token;
    std::string why;
};

std::variant<Replay, ReplayError> parseReplay(std::string_view text);

// "best.zr line 3: '0:x' is not a key": one line, the file's name whole and the token cut at 40
// characters, both made printable, so no file reaches a terminal as codes.
std::string replayErrorText(std::string_view fileName, const ReplayError& error);
// Any text from a file, a file name or a player made safe to print in one line, cut nowhere:
// control codes (C0, DEL, C1 as a byte or in UTF-8) and bytes that are not UTF-8 text written
// out as \xNN; printable ASCII and the letters of other scripts as they are. Every message of
// the program about a file goes through it.
std::string printableText(std::string_view text);
// A token of a replay for an error: printable, and cut at 40 characters.
std::string printableToken(std::string_view token);

// Builds the text of a replay as the game reads its keys. take() hands over what was built
// since the last call, with any run of empty reads counted so far written out, so that every
// piece taken ends a valid replay.
class ReplayWriter {
  public:
    ReplayWriter();           // starts with the first line
    void key(Key key);        // a key read (none: a read that found none)
    void noKey() { ++idle_; } // a read that found none
    void comment(std::string_view text);
    void end(std::int64_t score, std::int64_t level);
    std::string take();
    bool empty() const { return text_.empty() && idle_ == 0; }

  private:
    void token(std::string_view text);
    void flushIdle();

    std::string text_;
    std::uint64_t idle_ = 0;     // empty reads not yet written
    std::size_t lineLength_ = 0; // characters on the line being written
};

// The console asks its tap at every key read. How a read is made: the tick's own read, which may
// find no key; a wait for one key; a wait for a key of the line being typed.
enum class KeyRead { poll, wait, line };

class KeyTap {
  public:
    virtual ~KeyTap() = default;
    // Before the read, once the screen is shown: the key to use instead of the player's (no
    // key for a poll that finds none), or nothing to read the player's keys. screen: the
    // version of the screen on view (Screen::version), which moves with every change.
    virtual std::optional<Key> replace(KeyRead read, std::uint64_t screen) = 0;
    // After it: the key the game read, whoever gave it.
    virtual void read(Key key, KeyRead read) = 0;
    // Where the game stands ("level 3"), for a recording's comments.
    virtual void note(std::string_view text) = 0;
};

// Where a recording goes: text appended as the game goes, and flushed to its file.
class ReplaySink {
  public:
    virtual ~ReplaySink() = default;
    virtual void append(std::string_view text) = 0;
};

// Thrown by the tap when the replay's keys have run out and nobody takes over: a verify has
// played them all, a demo starts again.
struct ReplayDone {};

// A token that does not fit the read the game makes (a run of no keys where it waits for one):
// the program ends with status 1 and the message names the file, the line and the key.
struct ReplayOutOfStep : ProgramEnd {
    std::uint32_t line = 0; // the token's line
    std::string token;      // as written: "-N"
};

// The tap of --replay, --verify, --demo and --record: plays a replay's keys (if it has one) and
// records every key read (if it has a sink).
class ReplayTap : public KeyTap {
  public:
    enum class Mode {
        record, // only records: the player's keys are the game's
        watch,  // the replay's keys, paced; the player's Esc ends it; then the player's keys
        verify, // the replay's keys as fast as they go; ReplayDone when they run out
        demo,   // as watch, but any key of the player ends it, and ReplayDone when they run out
    };
    // keys: the player's, looked at during a replay for Esc (any key for a demo); clock: the
    // holds at a replayed wait and the recording's flush every second. name: the file, for the
    // message of a replay out of step.
    ReplayTap(Mode mode, const Replay* replay, std::string name, KeySource& keys, Clock& clock,
              ReplaySink* sink);

    std::optional<Key> replace(KeyRead read, std::uint64_t screen) override;
    void read(Key key, KeyRead read) override;
    void note(std::string_view text) override;

    // The recording's trailer and last flush.
    void finish(std::int64_t score, std::int64_t level);
    // Reads made so far.
    std::uint64_t reads() const { return reads_; }
    // Why the recording stopped before the game's end ("" while it goes on): a game that went
    // on longer without a key than a replay holds.
    const std::string& stopped() const { return stopped_; }
    // Whether every key of the replay has been read.
    bool replayDone() const;
    void restart(); // the demo's next loop, from the first key

    // How long a replayed wait stands on screen before its key: the player sees each pause and
    // screen; a key of a typed line comes at a typist's pace.
    static constexpr Nanos kWaitHold = 1'200'000'000;
    static constexpr Nanos kLineHold = 150'000'000;
    static constexpr Nanos kFlushEvery = 1'000'000'000;

  private:
    bool playing() const { return mode_ != Mode::record && !replayDone(); }
    bool recording() const { return sink_ != nullptr && stopped_.empty(); }
    void lookAtPlayer(); // the player's keys while a replay plays
    [[noreturn]] void outOfStep(const ReplayStep& step);
    void flush();

    Mode mode_;
    const Replay* replay_;
    std::string name_;
    KeySource& keys_;
    Clock& clock_;
    ReplaySink* sink_;
    ReplayWriter writer_;
    std::size_t next_ = 0;       // the step to play
    std::uint32_t idleUsed_ = 0; // reads of that step's run already played
    std::uint64_t reads_ = 0;
    Nanos lastFlush_ = 0;
    std::uint64_t heldScreen_ = ~std::uint64_t{0}; // the screen the last replayed wait held on
    std::uint64_t idleInRow_ = 0;                  // reads recorded without a key since the last
    std::string stopped_;
};

// A watched replay's tap that says, once, when the replay's keys have run out and the player's
// take over (at the first read after its last key): a front end's title or label says so.
class HandOverTap : public KeyTap {
  public:
    HandOverTap(ReplayTap& tap, std::function<void()> handedOver)
        : tap_(tap), handedOver_(std::move(handedOver)) {}
    std::optional<Key> replace(KeyRead read, std::uint64_t screen) override;
    void read(Key key, KeyRead read) override { tap_.read(key, read); }
    void note(std::string_view text) override { tap_.note(text); }

  private:
    ReplayTap& tap_;
    std::function<void()> handedOver_; // empty once said
};

} // namespace zendrak
