// What a frame costs in the window and the web page: the rasteriser drawing a whole screen,
// one changed cell, and a screen where nothing changed.

#include <benchmark/benchmark.h>

#include <random>

#include "console/Screen.h"
#include "frontends/pixels/Rasteriser.h"
#include "support/Headless.h"

namespace {

using zendrak::Phases;
using zendrak::Rasteriser;
using zendrak::Screen;

void fullFrame(benchmark::State& state) {
    std::mt19937 random(1);
    const Screen screen = zendrak::test::randomScreen(random);
    Rasteriser r;
    for (auto _ : state) {
        r.invalidate();
        benchmark::DoNotOptimize(r.draw(screen, Phases{}));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(fullFrame);

// One cell changes between frames, as when the gun steps or a missile falls one row.
void oneCellChanged(benchmark::State& state) {
    std::mt19937 random(2);
    Screen screen = zendrak::test::randomScreen(random);
    Rasteriser r;
    r.draw(screen, Phases{});
    std::uint8_t code = 0;
    for (auto _ : state) {
        screen.cell(12, 40).code = ++code;
        benchmark::DoNotOptimize(r.draw(screen, Phases{}));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(oneCellChanged);

// Nothing changed: the cost of finding that out, paid on every show.
void unchanged(benchmark::State& state) {
    std::mt19937 random(3);
    const Screen screen = zendrak::test::randomScreen(random);
    Rasteriser r;
    r.draw(screen, Phases{});
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.draw(screen, Phases{}));
    }
}
BENCHMARK(unchanged);

} // namespace

BENCHMARK_MAIN();
