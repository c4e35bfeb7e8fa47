// What a frame costs on the terminal: the bytes the renderer sends and the time it takes to
// make them, for a whole screen and for the few cells a tick changes.

#include <benchmark/benchmark.h>

#include <random>

#include "console/Screen.h"
#include "console/terminal/Renderer.h"
#include "game/Game.h"
#include "support/Headless.h"

namespace {

using zendrak::Cell;
using zendrak::kCols;
using zendrak::kRows;
using zendrak::Renderer;
using zendrak::Screen;
using zendrak::test::randomScreen;

// The first level's playfield as the game draws it.
Screen playfield() {
    zendrak::test::Headless h;
    zendrak::Game game(h.console);
    game.state.level = 1;
    game.resetLevel();
    game.seedMissiles();
    game.drawPlayfield();
    return h.console.screen();
}

void fullFrame(benchmark::State& state, const Screen& screen) {
    Renderer renderer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        renderer.invalidate();
        const std::string out = renderer.frame(screen, true);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void fullFrameRandom(benchmark::State& state) {
    std::mt19937 random(1);
    fullFrame(state, randomScreen(random));
}
BENCHMARK(fullFrameRandom);

void fullFramePlayfield(benchmark::State& state) {
    fullFrame(state, playfield());
}
BENCHMARK(fullFramePlayfield);

// A frame after n cells of a random screen changed (code and colours), as after a tick.
void changedCells(benchmark::State& state) {
    std::mt19937 random(2);
    Screen screen = randomScreen(random);
    Renderer renderer;
    renderer.frame(screen, true);
    const int n = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            Cell& cell = screen.cell(static_cast<int>(random() % kRows) + 1,
                                     static_cast<int>(random() % kCols) + 1);
            cell.code = static_cast<std::uint8_t>(cell.code + 1);
            cell.fg = static_cast<std::uint8_t>(random() % 16);
            cell.bg = static_cast<std::uint8_t>(random() % 8);
        }
        state.ResumeTiming();
        const std::string out = renderer.frame(screen, true);
        bytes += out.size();
        ++frames;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(changedCells)->Arg(1)->Arg(5)->Arg(20)->Arg(200);

// An unchanged screen: what every poll of a tick costs when nothing moved.
void unchangedFrame(benchmark::State& state) {
    const Screen screen = playfield();
    Renderer renderer;
    renderer.frame(screen, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.frame(screen, true).size());
    }
}
BENCHMARK(unchangedFrame);

} // namespace

BENCHMARK_MAIN();
