// The pace of a replay watched: each screen the game waits on stands a moment before the
// replayed key, and keys the wait refuses without a change on the screen take no time.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>

#include "console/Console.h"
#include "console/Replay.h"
#include "console/StepClock.h"
#include "game/ChampsFile.h"
#include "game/Game.h"

namespace zendrak {
namespace {

class NoPlayer : public KeySource {
  public:
    Key nextKey() override { return Key(); }
    Key waitKey() override { throw std::logic_error("the replay ran out"); }
    void dropWaiting() override {}
};

// The time the game takes on a step clock, from the start to the Esc that ends the replay.
Nanos timeTaken(const std::string& text, ReplayTap::Mode mode) {
    const Replay replay = std::get<Replay>(parseReplay(text));
    NoPlayer player;
    NoDisplay display;
    NoSpeaker speaker;
    StepClock clock;
    MemoryChampsFile champs;
    Console console(player, display, speaker, clock);
    ReplayTap tap(mode, &replay, "pace.zr", player, clock, nullptr);
    console.setKeyTap(&tap);
    Game game(console, champs);
    EXPECT_THROW(game.runProgram(), ProgramEnd);
    return clock.now();
}

TEST(WatchPace, AWaitStandsOnceAndTheKeysItRefusesTakeNoTime) {
    const std::string refusedAtSpeed = [] {
        std::string keys;
        for (int i = 0; i < 300; ++i) {
            keys += " 120"; // x is no speed: refused with a buzz, the screen as it was
        }
        return keys;
    }();
    struct Case {
        const char* what;
        std::string keys; // after the notice's key, to the level pause's Esc
        Nanos held;
    };
    constexpr Nanos kWait = 1'200'000'000;
    constexpr Nanos kLineKey = 150'000'000;
    const Case cases[] = {
        // The notice, the speed screen once, each of "Ann" and Enter, the level pause.
        {"300 refused speeds", refusedAtSpeed + " 101 65 110 110 13 27", 3 * kWait + 4 * kLineKey},
        // Backspace in an empty name is refused with a beep: the name line stands once.
        {"refused backspaces", " 101 8 8 8 65 13 27", 3 * kWait + 2 * kLineKey},
    };
    for (const Case& c : cases) {
        const std::string text = "zendrak replay 1\n32" + c.keys + "\n";
        const Nanos extra =
            timeTaken(text, ReplayTap::Mode::watch) - timeTaken(text, ReplayTap::Mode::verify);
        // A tone the game waits for sounds on during a hold instead of after it (the notice's
        // sweep): a few milliseconds less than the holds.
        EXPECT_LE(extra, c.held) << c.what;
        EXPECT_GE(extra, c.held - 10'000'000) << c.what;
    }
}

} // namespace
} // namespace zendrak
