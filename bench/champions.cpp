// What entering a score costs: the whole record-only call on the real file (open, lock, read,
// write, fdatasync), the same on a file in memory, and a record written with and without the
// fdatasync that puts it on the disk.

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "game/ChampsFile.h"
#include "game/Game.h"
#include "headless/HeadlessGame.h"
#include "platform/DiskChampsFile.h"

namespace {

std::string tempDir() {
    std::string dir = (std::filesystem::temp_directory_path() / "champs-benchXXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        std::abort();
    }
    return dir;
}

// Rising scores, so that every call writes a place.
void enterScores(benchmark::State& state, zendrak::ChampsFile& file) {
    zendrak::HeadlessConsole<> h;
    zendrak::Game game(h.console, file);
    game.state.playerName = "Bench";
    double score = 1;
    for (auto _ : state) {
        game.state.score = score++;
        game.state.recordOnly = 1;
        game.runChampions();
    }
}

void BM_EnterScoreOnDisk(benchmark::State& state) {
    const std::string dir = tempDir();
    {
        zendrak::DiskChampsFile file(dir + "/CHAMPS");
        enterScores(state, file);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EnterScoreOnDisk)->Unit(benchmark::kMicrosecond);

void BM_EnterScoreInMemory(benchmark::State& state) {
    zendrak::MemoryChampsFile file;
    enterScores(state, file);
}
BENCHMARK(BM_EnterScoreInMemory)->Unit(benchmark::kMicrosecond);

void writeRecords(benchmark::State& state, bool sync) {
    const std::string dir = tempDir();
    const int fd = ::open((dir + "/CHAMPS").c_str(), O_RDWR | O_CREAT, 0666);
    const char record[15] = "Bench   123456";
    for (auto _ : state) {
        benchmark::DoNotOptimize(::pwrite(fd, record, sizeof record, 75));
        if (sync) {
            ::fdatasync(fd);
        }
    }
    ::close(fd);
    std::filesystem::remove_all(dir);
}

void BM_RecordWrite(benchmark::State& state) {
    writeRecords(state, false);
}
BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMicrosecond);

void BM_RecordWriteAndSync(benchmark::State& state) {
    writeRecords(state, true);
}
BENCHMARK(BM_RecordWriteAndSync)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
