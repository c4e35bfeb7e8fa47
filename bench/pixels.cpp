// What a frame costs in the window and the web page: the rasteriser drawing a whole screen,
// one changed cell, and a screen where nothing changed; the window's enlarging of its pixels.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "console/Screen.h"
#include "frontends/pixels/Enlarge.h"
#include "frontends/pixels/Rasteriser.h"
#include "headless/HeadlessGame.h"

namespace {

using zendrak::Phases;
using zendrak::Rasteriser;
using zendrak::Screen;

void fullFrame(benchmark::State& state) {
    std::mt19937 random(1);
    const Screen screen = zendrak::randomScreen(random);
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
    Screen screen = zendrak::randomScreen(random);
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
    const Screen screen = zendrak::randomScreen(random);
    Rasteriser r;
    r.draw(screen, Phases{});
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.draw(screen, Phases{}));
    }
}
BENCHMARK(unchanged);

// The window's part of a frame at scale 2: one changed cell, and the whole picture, written into
// a display's 32-bit pixels as squares of 2 x 2.
void enlargeAtTwice(benchmark::State& state) {
    std::mt19937 random(4);
    const Screen screen = zendrak::randomScreen(random);
    Rasteriser r;
    r.draw(screen, Phases{});
    std::vector<std::uint32_t> display(static_cast<std::size_t>(1440) * 800);
    const zendrak::Destination to{reinterpret_cast<std::uint8_t*>(display.data()),
                                  1440 * 4,
                                  0,
                                  0,
                                  2,
                                  zendrak::PixelLayout{16, 8, 0, 0}};
    const zendrak::PixelRect part = state.range(0) == 0 ? zendrak::PixelRect{39 * 9, 11 * 16, 9, 16}
                                                        : zendrak::PixelRect{0, 0, 720, 400};
    for (auto _ : state) {
        zendrak::enlarge(r.pixels(), part, to);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(enlargeAtTwice)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
