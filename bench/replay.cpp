// Replays: --verify's work on a 10-level game (the file read, parsed and played headless), and
// what the recorder adds to a tick of play.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "console/Replay.h"
#include "game/Game.h"
#include "headless/HeadlessGame.h"
#include "headless/PlayReplay.h"

namespace zendrak {
namespace {

std::string tenLevels() {
    std::ifstream file(ZENDRAK_TEN_LEVELS);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// --verify of tests/replays/ten-levels.zr without the process: parse, then play to its end.
void BM_VerifyTenLevels(benchmark::State& state) {
    const std::string text = tenLevels();
    ReplayPlay play;
    std::uint64_t reads = 0;
    for (auto _ : state) {
        const ReplayResult& result = play.text(text, "ten-levels.zr");
        reads = result.keys;
        benchmark::DoNotOptimize(result.score);
    }
    state.counters["reads"] = static_cast<double>(reads);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_VerifyTenLevels)->Unit(benchmark::kMillisecond);

// A sink that keeps nothing: the recorder's text building and flushing, not the disk's.
class DroppingSink : public ReplaySink {
  public:
    void append(std::string_view text) override { bytes += text.size(); }
    std::size_t bytes = 0;
};

// A player who presses an arrow every 7th tick and fires every 11th, and C at every pause.
class Player : public KeySource {
  public:
    Key nextKey() override {
        ++polls_;
        if (polls_ % 7 == 0) {
            return Key::extended(polls_ % 14 == 0 ? 77 : 75);
        }
        if (polls_ % 11 == 0) {
            return kSpaceKey;
        }
        return Key();
    }
    Key waitKey() override { return Key::character('c'); }
    void dropWaiting() override {}

  private:
    long polls_ = 0;
};

// Ticks of play (speed A, headless), with the recorder on (arg 1) or off (arg 0): the
// difference per tick is the recorder's cost.
void BM_TickRecorded(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    HeadlessGame<Player> rig;
    Console& console = rig.console;
    Game& game = rig.game;
    DroppingSink sink;
    ReplayTap tap(ReplayTap::Mode::record, nullptr, "bench.zr", rig.keys, rig.clock, &sink);
    if (recording) {
        console.setKeyTap(&tap);
    }
    game.state.delayCount = 0;
    game.state.cpuMhz = 4;
    game.state.level = 1;
    game.state.stealthBombs = 3;
    game.startLevel();
    game.setUpLevel();
    for (auto _ : state) {
        if (game.runTick() != TickResult::nextTick) {
            game.state.level = 1;
            game.startLevel();
            game.setUpLevel();
        }
    }
    state.counters["bytes/tick"] =
        benchmark::Counter(static_cast<double>(sink.bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickRecorded)->Arg(0)->Arg(1);

} // namespace
} // namespace zendrak

BENCHMARK_MAIN();
