// What the stealth bomb's sweep of the sky and a tick's flights cost on this machine.

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "game/ChampsFile.h"
#include "game/Game.h"
#include "headless/HeadlessGame.h"

namespace zendrak {
namespace {

struct Rig : HeadlessGame<ScriptedKeys, CountingDisplay> {
    GameState& s = game.state;

    Rig() {
        s.level = 5;
        s.missileCount = 4;
        s.gunCol = 40;
        console.setColor(4, 0);
        console.setSoundBackground();
    }
    void put(int row, int col, int code) {
        console.moveCursor(row, col);
        console.putText(std::string(1, static_cast<char>(code)));
    }
};

// The sweep reads 21 rows of 79 cells; with nothing to clear that is all it does.
void BM_StealthBombSweepEmptySky(benchmark::State& st) {
    Rig rig;
    for (int row = 4; row <= 22; ++row) {
        for (int col = 1; col <= 79; ++col) {
            rig.put(row, col, 250);
        }
    }
    for (auto _ : st) {
        rig.s.stealthBombs = 3;
        rig.game.dropStealthBomb();
        benchmark::DoNotOptimize(rig.s.score);
    }
    st.counters["cells"] = benchmark::Counter(1659.0 * static_cast<double>(st.iterations()),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StealthBombSweepEmptySky);

// A row of 79 missiles cleared at once: a tone and a score rewrite for each.
void BM_StealthBombSweepRowOfMissiles(benchmark::State& st) {
    Rig rig;
    for (auto _ : st) {
        st.PauseTiming();
        for (int col = 1; col <= 79; ++col) {
            rig.put(12, col, 157);
        }
        rig.s.stealthBombs = 3;
        st.ResumeTiming();
        rig.game.dropStealthBomb();
        benchmark::DoNotOptimize(rig.s.score);
    }
}
BENCHMARK(BM_StealthBombSweepRowOfMissiles);

// One tick's flight steps with all ten objects inside their windows (the plane beside its
// pods, which play never shows, to take the worst case) and both lights drawn or put out.
void BM_FlightsAllInTheAir(benchmark::State& st) {
    Rig rig;
    GameState& s = rig.s;
    s.gunsLost = 3;
    s.podsLeft = 3;
    s.podsLaunched = 0;
    for (auto _ : st) {
        // Mid-window every tick, so nothing ever runs out of its flight.
        s.milSatTimer = 140;
        s.reconTimer = 440;
        s.podTimer = 440;
        s.spyPlaneTimer = 540;
        s.ecmSatTimer = 650;
        s.chopperTimer = 840; // in flight, so the last-gun light is put out every tick
        s.spySatTimer = 1940;
        s.cruiseTimer = 940;
        s.milSatCol = s.reconCol = s.podCol1 = s.podCol2 = s.podCol3 = 40;
        s.chopperCol = s.spySatCol = 40;
        s.spyPlaneCol = s.ecmSatCol = s.cruiseCol = 40;
        rig.game.advanceFlightTimers();
        rig.game.moveFlyingObjects();
        benchmark::DoNotOptimize(s.cruiseCol);
    }
}
BENCHMARK(BM_FlightsAllInTheAir);

// A whole tick on a drawn level 5 with the same sky, four missiles falling on screen and the
// gun in the refuge, at speed A (no pacing).
void BM_TickAllInTheAir(benchmark::State& st) {
    Rig rig;
    GameState& s = rig.s;
    s.stealthBombs = 3;
    rig.game.drawPlayfield();
    rig.console.setColor(4, 0);
    s.gunCol = s.prevGunCol = 80;
    s.gunsLost = 3;
    s.podsLeft = 3;
    constexpr std::array<Integer, 4> kCols{10, 25, 55, 70};
    for (auto _ : st) {
        s.milSatTimer = 140;
        s.reconTimer = 440;
        s.podTimer = 440;
        s.spyPlaneTimer = 540;
        s.ecmSatTimer = 650;
        s.chopperTimer = 840;
        s.spySatTimer = 1940;
        s.cruiseTimer = 940;
        s.milSatCol = s.reconCol = s.podCol1 = s.podCol2 = s.podCol3 = 40;
        s.chopperCol = s.spySatCol = 40;
        s.spyPlaneCol = s.ecmSatCol = s.cruiseCol = 40;
        for (std::size_t i = 1; i <= 4; ++i) {
            s.missileRow[i] = 12;
            s.missileCol[i] = kCols[i - 1];
        }
        rig.keys.idle(1); // the tick polls once and finds no key
        benchmark::DoNotOptimize(rig.game.runTick());
    }
}
BENCHMARK(BM_TickAllInTheAir);

} // namespace
} // namespace zendrak

BENCHMARK_MAIN();
