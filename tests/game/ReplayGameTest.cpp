// A game recorded and played back: the same screen at every key read and the same tones, and a
// replay handing over to the player, ending at the player's Esc, and found out of step.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "console/Console.h"
#include "console/PcKeys.h"
#include "console/Replay.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

// Thrown from a key source to get out of runProgram() in the middle of a game, when the test has
// no more keys to give.
struct Stop {};

// FNV-1a over every cell and the cursor.
std::uint64_t screenHash(const Screen& screen) {
    std::uint64_t h = 1469598103934665603ull;
    const auto add = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const Cell& c = screen.cell(row, col);
            // Each field gets bits of its own, so a changed colour can't cancel out a changed
            // glyph.
            add(static_cast<std::uint64_t>(c.code) | std::uint64_t{c.fg} << 8 |
                std::uint64_t{c.bg} << 16 | std::uint64_t{c.blink} << 24);
        }
    }
    // Columns stay below 100, so row * 100 + column is different for each position: row 3, column
    // 19 gives 319. The visible flag goes in bit 32, clear of it.
    add(static_cast<std::uint64_t>(screen.cursorRow() * 100 + screen.cursorCol()) |
        std::uint64_t{screen.cursorVisible()} << 32);
    return h;
}

// Keeps one hash for each frame shown, in order. Two runs match only if they showed the same
// screens the same number of times.
class HashingDisplay : public Display {
  public:
    void show(const Screen& screen) override { shown.push_back(screenHash(screen)); }
    std::vector<std::uint64_t> shown;
};

// Keys at random in play and at every wait, never Esc or a break; stops after a number of reads.
class RandomKeys : public KeySource {
  public:
    RandomKeys(unsigned seed, long limit) : random_(seed), limit_(limit) {}
    Key nextKey() override {
        // Counted before a key is drawn: the reads up to the limit are answered, and the one after
        // it throws.
        count();
        // Seven polls in eight find no key, so the game's ticks run on between key presses.
        if (random_() % 8 != 0) {
            return Key();
        }
        const Key play[] = {Key::extended(75),   Key::extended(77),   Key::extended(80),  kSpaceKey,
                            Key::character('s'), Key::character('b'), Key::character('q')};
        // The divisor has to match the length of the list above, as does the 9 in waitKey().
        return play[random_() % 7];
    }
    Key waitKey() override {
        count();
        const Key wait[] = {kSpaceKey,           kEnterKey,           Key::character('c'),
                            Key::character('s'), Key::character('e'), Key::character('x'),
                            kBackspaceKey,       Key::extended(59),   Key::extended(77)};
        return wait[random_() % 9];
    }
    void dropWaiting() override {}

  private:
    void count() {
        if (++reads_ > limit_) {
            throw Stop{};
        }
    }
    std::mt19937 random_;
    long limit_;
    long reads_ = 0;
};

// Keys the player presses while a replay runs, one between each two reads of the game: the
// player's keys give the next of pressed and then none; the player's waits give waited.
class PlayerKeys : public KeySource {
  public:
    Key nextKey() override {
        ++polls;
        // between_ starts true and flips at each poll while keys are left, so keys come at polls
        // 1, 3, 5 and so on, with an empty poll after each. Once pressed is empty the flag is left
        // alone.
        if (pressed.empty() || (between_ = !between_)) {
            return Key();
        }
        const Key key = pressed.front();
        pressed.erase(pressed.begin());
        return key;
    }
    Key waitKey() override {
        // An empty script ends the run, and the throw comes before the count, so waits holds only
        // the waits that got a key.
        if (waited.empty()) {
            throw Stop{};
        }
        ++waits;
        const Key key = waited.front();
        waited.erase(waited.begin());
        return key;
    }
    void dropWaiting() override {}
    std::vector<Key> pressed, waited;
    int polls = 0, waits = 0;

  private:
    bool between_ = true;
};

class TextSink : public ReplaySink {
  public:
    void append(std::string_view more) override { text += more; }
    std::string text;
};

// A text that doesn't parse fails the test but doesn't stop it: the caller goes on with an empty
// replay.
Replay parsed(const std::string& text) {
    auto result = parseReplay(text);
    if (const auto* error = std::get_if<ReplayError>(&result)) {
        ADD_FAILURE() << replayErrorText("replay", *error);
        return {};
    }
    return std::get<Replay>(result);
}

// A game whose every frame is hashed and every tone recorded, on the keys of Keys.
template <typename Keys>
using Hashed = zendrak::HeadlessGame<Keys, HashingDisplay, RecordingSpeaker, FakeClock>;

TEST(ReplayGame, ARandomGameReplaysToTheSameScreenAtEveryReadAndTheSameTones) {
    for (const unsigned seed : {1u, 2u}) {
        Hashed<RandomKeys> recorded(seed, 15000);
        TextSink sink;
        ReplayTap recorder(ReplayTap::Mode::record, nullptr, "r.zr", recorded.keys, recorded.clock,
                           &sink);
        recorded.console.setKeyTap(&recorder);
        EXPECT_THROW(recorded.game.runProgram(), Stop);
        recorder.finish(static_cast<std::int64_t>(recorded.game.state.score),
                        recorded.game.state.level);

        const Replay replay = parsed(sink.text);
        EXPECT_EQ(replay.reads(), 15000u);
        ASSERT_TRUE(replay.end.has_value());
        Hashed<PlayerKeys> played;
        ReplayTap player(ReplayTap::Mode::verify, &replay, "r.zr", played.keys, played.clock,
                         nullptr);
        played.console.setKeyTap(&player);
        EXPECT_THROW(played.game.runProgram(), ReplayDone);

        EXPECT_EQ(played.display.shown.size(), recorded.display.shown.size());
        EXPECT_TRUE(played.display.shown == recorded.display.shown) << "seed " << seed;
        ASSERT_EQ(played.speaker.tones.size(), recorded.speaker.tones.size());
        for (std::size_t i = 0; i < played.speaker.tones.size(); ++i) {
            EXPECT_EQ(played.speaker.tones[i].frequency, recorded.speaker.tones[i].frequency);
            EXPECT_EQ(played.speaker.tones[i].start, recorded.speaker.tones[i].start);
        }
        EXPECT_EQ(played.champs.bytes(), recorded.champs.bytes());
        EXPECT_EQ(replay.end->score, static_cast<std::int64_t>(played.game.state.score));
        EXPECT_EQ(played.keys.waits, 0); // the player was never asked
    }
}

TEST(ReplayGame, AGameEndedBeforeItsFirstLevelIsRecordedAsAReplay) {
    Hashed<PlayerKeys> g;
    g.keys.waited = {kSpaceKey, kEscKey}; // Esc at the speed screen
    TextSink sink;
    ReplayTap tap(ReplayTap::Mode::record, nullptr, "r.zr", g.keys, g.clock, &sink);
    g.console.setKeyTap(&tap);
    EXPECT_THROW(g.game.runProgram(), ProgramEnd);
    tap.finish(static_cast<std::int64_t>(g.game.state.score), g.game.state.level);
    EXPECT_EQ(sink.text, "zendrak replay 1\n32 27\nend 0 0\n");
    const Replay replay = parsed(sink.text);
    ASSERT_TRUE(replay.end.has_value());
    EXPECT_EQ(replay.end->level, 0);
}

// The opening notice, speed E, the name "Ann", Enter: the replay ends at the first level pause.
constexpr const char* kToThePause = "zendrak replay 1\n32 101 65 110 110 13\n";

// A game played from a replay, with the player's keys beside it.
struct FromReplay {
    FromReplay(const std::string& text, ReplayTap::Mode mode) : mode_(mode), replay(parsed(text)) {
        g.console.setKeyTap(&tap);
    }
    ReplayTap::Mode mode_;
    Replay replay;
    zendrak::HeadlessGame<PlayerKeys, KeepingDisplay, RecordingSpeaker, FakeClock> g;
    PlayerKeys& player = g.keys;
    ReplayTap tap{mode_, &replay, "t.zr", player, g.clock, nullptr};
    Game& game = g.game;
};

// In watch mode the end of the keys hands control to the player. The replay gives 6 keys and the
// player's s is the seventh read; the next wait finds the script empty and throws Stop.
TEST(ReplayGame, WhereTheKeysRunOutThePlayerTakesOverAtTheLevelPause) {
    FromReplay r(kToThePause, ReplayTap::Mode::watch);
    // Ignored while the replay runs; at the pause, the champions table.
    r.player.pressed = {Key::character('x'), Key::character('q'), Key::extended(77), kEnterKey};
    r.player.waited = {Key::character('s')};
    EXPECT_THROW(r.game.runProgram(), Stop); // at the table's "Any key"
    EXPECT_EQ(r.game.state.playerName, "Ann");
    EXPECT_EQ(r.game.state.cpuMhz, 12);
    EXPECT_EQ(r.player.waits, 1);
    EXPECT_TRUE(r.player.pressed.empty());
    EXPECT_EQ(r.tap.reads(), 7u);
    ASSERT_FALSE(r.g.display.shown.empty());
    const Screen& last = r.g.display.shown.back();
    EXPECT_EQ(textAt(last, 25, 2, 7), "Any key") << dump(last);
}

// In watch mode x and y are passed over and Esc ends the program before the third read, so 2 reads
// were made. A demo ends at the first key pressed, before any read.
TEST(ReplayGame, ThePlayersEscEndsAReplayAndADemoEndsAtAnyKey) {
    struct Case {
        ReplayTap::Mode mode;
        std::vector<Key> pressed;
        std::uint64_t readsBeforeTheEnd;
    };
    const Case cases[] = {
        {ReplayTap::Mode::watch, {Key::character('x'), Key::character('y'), kEscKey}, 2},
        {ReplayTap::Mode::demo, {Key::character('x')}, 0},
    };
    for (const Case& c : cases) {
        FromReplay r(kToThePause, c.mode);
        r.player.pressed = c.pressed;
        // Caught by hand and not with EXPECT_THROW, because the exit status is checked too.
        try {
            r.game.runProgram();
            ADD_FAILURE() << "the program went on";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, 0);
        }
        EXPECT_EQ(r.tap.reads(), c.readsBeforeTheEnd);
    }
}

// A demo doesn't hand over to the player as watch mode does: running out of keys throws
// ReplayDone, and restart() clears the done state so that the tap can play again.
TEST(ReplayGame, ADemoStartsAgainWhenItsKeysRunOut) {
    FromReplay r(kToThePause, ReplayTap::Mode::demo);
    EXPECT_THROW(r.game.runProgram(), ReplayDone);
    EXPECT_TRUE(r.tap.replayDone());
    r.tap.restart();
    EXPECT_FALSE(r.tap.replayDone());
}

TEST(ReplayGame, ARunOfNoKeysWhereTheGameWaitsIsOutOfStep) {
    FromReplay r("zendrak replay 1\n32 101\n-3 65\n", ReplayTap::Mode::verify);
    try {
        r.game.runProgram();
        ADD_FAILURE() << "no out of step";
    } catch (const ReplayOutOfStep& e) {
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.message,
                  "t.zr line 3: key 3 ('-3') is out of step: the game waits for a key there");
    }
}

} // namespace
} // namespace zendrak::test
