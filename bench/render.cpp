// What a frame costs on the terminal: the bytes the renderer sends and the time it takes to
// make them, for a whole screen, for the few cells a tick changes, and over a level of play, in
// the terminal's own sixteen colours and in exact colours.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "console/PcKeys.h"
#include "console/Screen.h"
#include "frontends/terminal/Renderer.h"
#include "frontends/terminal/Terminal.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "headless/HeadlessGame.h"

// Every heap allocation of the process is counted, so a stretch of play can say how many it
// made.
std::atomic<long> gAllocations{0};

// The allocator's own pair: GCC cannot see that this delete frees what this new returned.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace zendrak {
namespace {

ColourMode modeOf(const benchmark::State& state) {
    return state.range(0) == 24 ? ColourMode::rgb : ColourMode::sixteen;
}

// The first level's playfield as the game draws it.
Screen playfield() {
    HeadlessGame<> h;
    drawLevel(h.game, 1);
    return h.console.screen();
}

void fullFrame(benchmark::State& state, const Screen& screen) {
    Renderer renderer(false, modeOf(state));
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
BENCHMARK(fullFrameRandom)->Arg(16)->Arg(24);

void fullFramePlayfield(benchmark::State& state) {
    fullFrame(state, playfield());
}
BENCHMARK(fullFramePlayfield)->Arg(16)->Arg(24);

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

// Renders the screens the game shows as the terminal would send them, and counts the bytes and
// the cells whose look changed from one frame to the next: every screen shown is a frame, as
// on the terminal.
class RenderingDisplay : public Display {
  public:
    explicit RenderingDisplay(ColourMode mode) : renderer_(false, mode) {}
    void show(const Screen& screen) override {
        last_ = &screen;
        draw();
    }

    const ScriptedKeys* keys = nullptr; // play begins with its first poll
    double bytes = 0;
    double frames = 0;
    double drawnCells = 0;   // cells whose look changed from one frame to the next
    double writtenCells = 0; // cells the game wrote, changed or not
    double rowsScanned = 0;  // rows the renderer looked at, in the frames of play

  private:
    void draw() {
        const Screen& screen = *last_;
        out_.clear();
        renderer_.frame(screen, true, out_);
        const double rows = static_cast<double>(renderer_.rowsScanned()) - rowsBefore_;
        rowsBefore_ = static_cast<double>(renderer_.rowsScanned());
        const double written = static_cast<double>(screen.cellsWritten()) - writtenBefore_;
        writtenBefore_ = static_cast<double>(screen.cellsWritten());
        if (keys == nullptr || keys->polls == 0) {
            before_ = screen; // the start screens: not play
            return;
        }
        bytes += static_cast<double>(out_.size());
        rowsScanned += rows;
        writtenCells += written;
        ++frames;
        for (int row = 1; row <= kRows; ++row) {
            for (int col = 1; col <= kCols; ++col) {
                const Cell& now = screen.cell(row, col);
                const Cell& was = before_.cell(row, col);
                const bool blank =
                    (now.code == 32 || now.code == 0) && (was.code == 32 || was.code == 0);
                if (now.bg != was.bg || (!blank && (now.code != was.code || now.fg != was.fg))) {
                    ++drawnCells;
                }
            }
        }
        before_ = screen;
    }

    Renderer renderer_;
    const Screen* last_ = nullptr;
    std::string out_;
    Screen before_;
    double writtenBefore_ = 0;
    double rowsBefore_ = 0;
};

// The player of a recorded level: past the start screens at the given speed, then sweeping the
// gun from side to side every 50 ticks and firing every 7th, C after a lost gun, a key at each
// level pause.
void record(ScriptedKeys& keys, char speed, int ticks) {
    keys.type(std::string(" ") + speed + "Bench\r");
    keys.push('x');
    bool right = true;
    for (int tick = 1; tick <= ticks; ++tick) {
        if (tick % 50 == 0) {
            keys.push(right ? kRight.key() : kLeft.key());
            right = !right;
        } else if (tick % 7 == 0) {
            keys.push(' ');
        } else {
            keys.idle(1);
        }
        if (tick % 500 == 0) {
            keys.push('c');
        }
    }
}

struct RecordedGame {
    RecordedGame(ColourMode mode, char speed, int ticks) : display(mode) {
        record(keys, speed, ticks);
        keys.emptyPollLimit = 0;
        display.keys = &keys;
    }
    void play() {
        try {
            game.runProgram();
        } catch (const OutOfKeys&) {
        }
    }
    StepClock clock;
    ScriptedKeys keys;
    RenderingDisplay display;
    NoSpeaker speaker;
    Console console{keys, display, speaker, clock};
    MemoryChampsFile champs;
    Game game{console, champs};
};

// Bytes of one level-1 tick at speed A (one frame a tick), over its first 300 ticks.
void levelOneTick(benchmark::State& state) {
    double bytes = 0, frames = 0;
    for (auto _ : state) {
        RecordedGame run(modeOf(state), 'A', 300);
        run.play();
        bytes += run.display.bytes;
        frames += run.display.frames;
    }
    state.counters["bytes_per_tick"] = bytes / frames;
}
BENCHMARK(levelOneTick)->Arg(16)->Arg(24)->Iterations(5);

// Bytes per cell over a recorded stretch of play at speed A (a show a tick) and speed I (a show
// before each missile drawn), every screen shown drawn.
// Per drawn cell: per cell the game wrote; per changed cell: per cell whose look changed
// between frames.
void recordedPlay(benchmark::State& state) {
    const char speed = static_cast<char>(state.range(1));
    double bytes = 0, cells = 0, written = 0, frames = 0, rows = 0, ticks = 0;
    for (auto _ : state) {
        RecordedGame run(modeOf(state), speed, 3000);
        run.play();
        bytes += run.display.bytes;
        rows += run.display.rowsScanned;
        ticks += run.keys.polls; // a tick polls once
        cells += run.display.drawnCells;
        written += run.display.writtenCells;
        frames += run.display.frames;
    }
    state.counters["bytes_per_drawn_cell"] = bytes / written;
    state.counters["bytes_per_changed_cell"] = bytes / cells;
    state.counters["bytes_per_frame"] = bytes / frames;
    state.counters["rows_scanned_per_tick"] = rows / ticks;
}
BENCHMARK(recordedPlay)
    ->ArgsProduct({{16, 24}, {'A', 'I'}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The game's terminal on a pseudo-terminal whose other end is read and thrown away, as a fast
// terminal would.
struct PtyTerminal {
    PtyTerminal() {
        winsize size{};
        size.ws_row = kRows;
        size.ws_col = kCols;
        openpty(&master, &slave, nullptr, nullptr, &size);
        drain = std::thread([this] {
            char buffer[65536];
            pollfd p{master, POLLIN, 0};
            while (!stop) {
                if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) {
                    return;
                }
            }
        });
        terminal.emplace(slave, slave, true, ColourMode::sixteen);
    }
    ~PtyTerminal() {
        terminal.reset();
        stop = true;
        drain.join();
        close(master);
        close(slave);
    }
    int master = -1, slave = -1;
    std::atomic<bool> stop{false};
    std::thread drain;
    std::optional<Terminal> terminal;
};

// Terminal::show of a screen that did not change since the last show: every poll of a tick
// that moved nothing.
void showUnchanged(benchmark::State& state) {
    PtyTerminal pty;
    const Screen screen = playfield();
    pty.terminal->show(screen);
    for (auto _ : state) {
        pty.terminal->show(screen);
    }
}
BENCHMARK(showUnchanged);

// Terminal::show after one missile fell a row (its old cell blanked), each step drawn at once
// and written to the terminal.
void showMissileStep(benchmark::State& state) {
    PtyTerminal pty;
    Screen screen = playfield();
    screen.setForeground(4);
    pty.terminal->show(screen);
    int row = 4;
    for (auto _ : state) {
        screen.moveCursor(row + 1, 30);
        screen.putChar(157);
        screen.moveCursor(row, 30);
        screen.putChar(' ');
        pty.terminal->show(screen);
        row = row == 21 ? 4 : row + 1;
    }
}
BENCHMARK(showMissileStep);

// A player for steady play: the gun sweeps from side to side, changing direction every 50 polls,
// and fires every 7th; C after a lost gun.
class SteadyPlayer : public KeySource {
  public:
    Key nextKey() override {
        ++polls_;
        if (polls_ % 50 == 0) {
            return (polls_ / 50) % 2 == 0 ? kRight.key() : kLeft.key();
        }
        return polls_ % 7 == 0 ? kSpaceKey : Key();
    }
    Key waitKey() override { return Key::character('c'); }
    void dropWaiting() override {}

  private:
    long polls_ = 0;
};

// Level-1 ticks at speed A shown on the terminal: per tick, the time, and the heap allocations
// in steady play (after the first thousand ticks).
void tickOnTerminal(benchmark::State& state) {
    PtyTerminal pty;
    StepClock clock;
    SteadyPlayer keys;
    NoSpeaker speaker;
    Console console{keys, *pty.terminal, speaker, clock};
    MemoryChampsFile champs;
    Game game{console, champs};
    auto begin = [&] {
        drawLevel(game, 1);
        console.setSoundBackground();
        console.setColor(4, 0);
    };
    begin();
    auto tick = [&] {
        if (game.runTick() != TickResult::nextTick) {
            begin();
        }
    };
    for (int i = 0; i < 1000; ++i) {
        tick();
    }
    const long before = gAllocations.load();
    long ticks = 0;
    for (auto _ : state) {
        tick();
        ++ticks;
    }
    state.counters["allocations_per_tick"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(ticks);
}
BENCHMARK(tickOnTerminal);

} // namespace
} // namespace zendrak

BENCHMARK_MAIN();
