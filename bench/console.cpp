// The console's cell writes and reads, which every tick makes by the hundred.

#include <benchmark/benchmark.h>

#include "headless/HeadlessGame.h"

namespace {

using Headless = zendrak::HeadlessConsole<zendrak::ScriptedKeys, zendrak::CountingDisplay>;

void putTextShort(benchmark::State& state) {
    Headless h;
    for (auto _ : state) {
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
        score += 50;
    }
}
BENCHMARK(putNumberUsingScore);

void pollKeyEmpty(benchmark::State& state) {
    Headless h;
    h.keys.emptyPollLimit = 1 << 30;
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.console.pollKey());
    }
}
BENCHMARK(pollKeyEmpty);

} // namespace

BENCHMARK_MAIN();
