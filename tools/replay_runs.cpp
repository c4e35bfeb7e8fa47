// A replay's result as the headless kit plays it, for the test that compares the native game,
// the sanitizer build, the WebAssembly module (this same file built with emscripten, run by
// node) and the hall of fame's server:
//
//   zendrak_replay_runs FILE
//
// prints `end SCORE LEVEL KEYS` (the line --verify prints) and, for each game over on the way,
// `run SCORE LEVEL SPEED KEYS PACED_MS NAME`, the name (last: it may hold spaces) with its
// control bytes escaped. Exit 1 with the reason when the replay is refused, 2 when the file cannot
// be read.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "console/Replay.h"
#include "headless/PlayReplay.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zendrak_replay_runs FILE\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    if (!file && !file.eof()) {
        std::fprintf(stderr, "zendrak_replay_runs: cannot read %s\n",
                     zendrak::printableText(argv[1]).c_str());
        return 2;
    }
    zendrak::ReplayPlay play;
    const zendrak::ReplayResult& result = play.text(text, argv[1]);
    if (result.problem) {
        std::fprintf(stderr, "zendrak_replay_runs: %s\n", result.problem->message.c_str());
        return 1;
    }
    std::printf("end %lld %lld %llu\n", static_cast<long long>(result.score),
                static_cast<long long>(result.level), static_cast<unsigned long long>(result.keys));
    for (const zendrak::GameOverRun& run : result.runs) {
        std::printf("run %lld %lld %c %llu %lld %s\n", static_cast<long long>(run.score),
                    static_cast<long long>(run.level), run.speed,
                    static_cast<unsigned long long>(run.keys),
                    static_cast<long long>(run.played / 1'000'000),
                    zendrak::printableText(run.name).c_str());
    }
    return 0;
}
