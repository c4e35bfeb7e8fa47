// The console's cell writes and reads, which every tick makes by the hundred.

#include <benchmark/benchmark.h>

#include "console/KeyMap.h"
#include "console/PcKeys.h"
#include "headless/HeadlessGame.h"

namespace {

using Headless = zendrak::HeadlessConsole<zendrak::ScriptedKeys, zendrak::CountingDisplay>;

void putTextShort(benchmark::State& state) {
    Headless h;
    for (auto _ : state) {
        // Moved back on each pass, so the 15 characters land on the same cells instead of running
        // on from the last text.
        h.console.moveCursor(3, 20);
        h.console.putText("Shields drained");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(putTextShort);

void cellChar(benchmark::State& state) {
    Headless h;
    int row = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.console.cellChar(row, 40));
        // Rows count from 1, so 25 is followed by 1, not 0.
        row = row == 25 ? 1 : row + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(cellChar);

void putNumberUsingScore(benchmark::State& state) {
    Headless h;
    double score = 0;
    for (auto _ : state) {
        h.console.moveCursor(1, 72);
        h.console.putNumberUsing("#########", score);
        // The nine-digit field fills columns 72 to 80; steps of 50 outgrow it only after 20
        // million passes.
        score += 50;
    }
}
BENCHMARK(putNumberUsingScore);

void pollKeyEmpty(benchmark::State& state) {
    Headless h;
    // No key is queued, so each pass is an empty poll and counts towards this limit.
    h.keys.emptyPollLimit = 1 << 30;
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.console.pollKey());
    }
}
BENCHMARK(pollKeyEmpty);

// A player who holds D down: every poll finds it.
class HeldKey : public zendrak::KeySource {
  public:
    zendrak::Key nextKey() override { return zendrak::Key::character('d'); }
    zendrak::Key waitKey() override { return zendrak::Key::character('d'); }
    void dropWaiting() override {}
};

// A poll that reads a key, as the game reads it with no settings (arg 0) and with D remapped to
// Right (arg 1): the difference is the remapping's cost per key read.
void pollKeyRemapped(benchmark::State& state) {
    zendrak::HeadlessConsole<HeldKey, zendrak::NoDisplay> h;
    zendrak::KeyMap map;
    if (state.range(0) != 0) {
        map.bind(zendrak::Key::character('d'), zendrak::kRight.key(), zendrak::KeyPlace::kPlay);
        h.console.remapKeys(&map);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.console.pollKey());
    }
}
BENCHMARK(pollKeyRemapped)->Arg(0)->Arg(1);

// The lookup alone.
void keyMapLookup(benchmark::State& state) {
    zendrak::KeyMap map;
    map.bind(zendrak::Key::character('d'), zendrak::kRight.key(), zendrak::KeyPlace::kPlay);
    zendrak::Key key = zendrak::Key::character('d');
    for (auto _ : state) {
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(map.map(key, zendrak::Prompt::kPlay));
    }
}
BENCHMARK(keyMapLookup);

} // namespace

BENCHMARK_MAIN();
