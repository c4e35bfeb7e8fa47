// What one tick of level 1 costs: the game's own work without pacing (speed A), and the whole
// tick paced on the real clock at speeds C, G and I, headless (no terminal).

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "console/PcKeys.h"
#include "frontends/terminal/Renderer.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "headless/HeadlessGame.h"
#include "platform/SystemClock.h"

namespace zendrak {
namespace {

// A player who sweeps the gun from side to side, changing direction every 50 ticks, fires every
// fireEvery-th tick (never at 0) and presses C at every pause.
class Sweeper : public KeySource {
  public:
    explicit Sweeper(long fireEvery) : fireEvery_(fireEvery) {}
    Key nextKey() override {
        ++polls_;
        if (polls_ % 50 == 0) {
            right_ = !right_;
            return right_ ? kRight.key() : kLeft.key();
        }
        if (fireEvery_ > 0 && polls_ % fireEvery_ == 0) {
            return kSpaceKey;
        }
        return {};
    }
    Key waitKey() override { return Key::character('c'); }
    void dropWaiting() override {}

  private:
    long fireEvery_;
    long polls_ = 0;
    bool right_ = false;
};

// Shows each frame as the terminal back end would, and counts the bytes it would send.
class CountingTerminal : public Display {
  public:
    void show(const Screen& screen) override {
        bytes += static_cast<long>(renderer_.frame(screen, true).size());
        ++frames;
    }
    long bytes = 0;
    long frames = 0;

  private:
    Renderer renderer_;
};

// Level 1 on the headless kit, on the clock Time.
template <typename Time> struct Rig : HeadlessGame<Sweeper, CountingDisplay, NoSpeaker, Time> {
    Rig(double delayCount, long fireEvery)
        : HeadlessGame<Sweeper, CountingDisplay, NoSpeaker, Time>(fireEvery) {
        this->game.state.delayCount = delayCount;
        this->game.state.level = 1;
        this->game.state.stealthBombs = 3;
        beginLevel();
    }
    void beginLevel() {
        this->game.startLevel();
        this->game.setUpLevel();
        this->console.setSoundBackground();
        this->console.setColor(4, 0);
    }
    // One tick of play; a cleared level or a lost game starts level 1 again.
    void tick() {
        if (this->game.runTick() != TickResult::nextTick) {
            ++restarts;
            this->game.state.level = 1;
            this->game.state.stealthBombs = 3;
            beginLevel();
        }
    }
    int restarts = 0;
};

// The game's own work in a tick: keys, gun, penalties, flights, six falling missiles.
void BM_TickLevel1Unpaced(benchmark::State& st) {
    Rig<StepClock> rig(0, 7);
    for (auto _ : st) {
        rig.tick();
    }
    st.counters["restarts"] = rig.restarts;
}
BENCHMARK(BM_TickLevel1Unpaced);

// The length of a tick as the player gets it, paced on the real clock: speeds C (8), G (35) and
// I (70), without shots (a shot adds its own delay of up to 137 passes). The screen is shown to
// a display that only counts, so the terminal's share is left out.
void BM_TickLevel1Paced(benchmark::State& st) {
    Rig<SystemClock> rig(static_cast<double>(st.range(0)), 0);
    long drawn = 0;
    for (auto _ : st) {
        const int before = rig.display.frames;
        rig.tick();
        drawn += rig.display.frames - before - 1; // one frame at the key poll, one per missile
    }
    st.counters["missiles_drawn"] =
        benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
}

// The bytes a tick sends to the terminal, drawn by its renderer: once a tick at speed A, once
// before every missile drawn at speed I. The time includes the renderer's diff of each frame.
void BM_TickLevel1Rendered(benchmark::State& st) {
    HeadlessGame<Sweeper, CountingTerminal> rig(7);
    CountingTerminal& terminal = rig.display;
    Console& console = rig.console;
    Game& game = rig.game;
    GameState& s = game.state;
    s.delayCount = static_cast<double>(st.range(0));
    auto begin = [&] {
        s.level = 1;
        s.stealthBombs = 3;
        game.startLevel();
        game.setUpLevel();
        console.setSoundBackground();
        console.setColor(4, 0);
    };
    begin();
    const long bytesBefore = terminal.bytes;
    const long framesBefore = terminal.frames;
    long setUpBytes = 0; // a new level draws the whole playfield: not a typical tick
    for (auto _ : st) {
        if (game.runTick() != TickResult::nextTick) {
            const long before = terminal.bytes;
            begin();
            setUpBytes += terminal.bytes - before;
        }
    }
    st.counters["bytes_per_tick"] =
        benchmark::Counter(static_cast<double>(terminal.bytes - bytesBefore - setUpBytes),
                           benchmark::Counter::kAvgIterations);
    st.counters["frames_per_tick"] = benchmark::Counter(
        static_cast<double>(terminal.frames - framesBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickLevel1Rendered)->Arg(0)->Arg(70);

BENCHMARK(BM_TickLevel1Paced)
    ->Arg(8)
    ->Arg(35)
    ->Arg(70)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace
} // namespace zendrak

BENCHMARK_MAIN();
