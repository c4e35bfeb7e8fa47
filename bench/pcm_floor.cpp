// The least a sound device costs, with no speaker and no audio thread: the ALSA device opened
// as the game opens it, driven from the main thread in the simplest way, and the processor time
// of the whole process (the sound server's client library's threads among it) printed with each
// thread's share and wake-ups (voluntary context switches).
//
//   pcm_floor <ALSA device> [idle|bursts|silence] [seconds]
//
// idle     the device open and nothing written.
// bursts   the sound of play: a burst of 1, 3, 1, 5 or 2 square tones of a tick at 45 Hz every
//          0.77 s (1.3 a second), each written whole at once with 15 ms of silence after it,
//          played out, and the stream dropped: the fewest calls a burst can take, one stream a
//          burst as the game's audio thread makes it where no silence can be taken back.
// silence  one stream kept going: silence written as played, 15 ms ahead, for the whole time.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "platform/AlsaDevice.h"
#include "platform/SquareSynth.h"
#include "platform/SystemClock.h"

namespace zendrak {
namespace {

constexpr Nanos kMs = 1'000'000;

Nanos processCpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct ThreadUse {
    std::string name;
    long long cpuNanos = 0;
    long wakeUps = 0;
};

std::vector<ThreadUse> threads() {
    std::vector<ThreadUse> all;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return all;
    }
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        const std::string folder = std::string("/proc/self/task/") + task->d_name;
        ThreadUse use;
        std::ifstream(folder + "/comm") >> use.name;
        std::ifstream(folder + "/schedstat") >> use.cpuNanos;
        if (std::atol(task->d_name) == static_cast<long>(gettid())) {
            // A running thread's own figure there lags until it next sleeps.
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            use.cpuNanos = static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
        }
        std::ifstream status(folder + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                use.wakeUps = std::atol(line.c_str() + line.find(':') + 1);
            }
        }
        all.push_back(use);
    }
    closedir(tasks);
    return all;
}

// Writes every frame, waiting for room as the audio thread does; false when the device failed.
bool writeAll(PcmDevice& device, const std::vector<std::int16_t>& frames) {
    for (std::size_t at = 0; at < frames.size();) {
        if (device.waitForRoom(10) < 0) {
            return false;
        }
        const std::int64_t taken = device.write(frames.data() + at, frames.size() - at);
        if (taken < 0) {
            return false;
        }
        at += static_cast<std::size_t>(taken);
    }
    return true;
}

bool bursts(PcmDevice& device, SystemClock& clock, Nanos until) {
    constexpr int kTicks[] = {1, 3, 1, 5, 2};
    constexpr Nanos kEvery = 770 * kMs;
    SquareSynth synth;
    std::vector<std::int16_t> frames;
    for (int i = 0; clock.now() < until; ++i) {
        const Nanos start = clock.now();
        const std::int64_t tone = framesAt(static_cast<Nanos>(kTicks[i % 5] * 1e9 / 18.2));
        synth.add(45, synth.position(), synth.position() + tone);
        frames.resize(static_cast<std::size_t>(tone + kSampleRate * 15 / 1000));
        synth.render(frames.data(), frames.size());
        if (!writeAll(device, frames)) {
            return false;
        }
        clock.sleepUntil(start + static_cast<Nanos>(frames.size()) * 1'000'000'000 / kSampleRate +
                         20 * kMs);
        device.drop();
        clock.sleepUntil(start + kEvery);
    }
    return true;
}

bool silence(PcmDevice& device, SystemClock& clock, Nanos until) {
    const std::vector<std::int16_t> chunk(device.chunkFrames(), 0);
    const auto latency = static_cast<std::int64_t>(device.latencyFrames());
    const Nanos start = clock.now();
    std::int64_t written = 0;
    while (clock.now() < until) {
        const std::int64_t played = framesAt(clock.now() - start);
        if (written - played > latency) {
            clock.sleepUntil(start + (written - latency) * 1'000'000'000 / kSampleRate);
            continue;
        }
        if (!writeAll(device, chunk)) {
            return false;
        }
        written += static_cast<std::int64_t>(chunk.size());
    }
    return true;
}

} // namespace
} // namespace zendrak

int main(int argc, char** argv) {
    using namespace zendrak;
    if (argc < 2) {
        std::fprintf(stderr, "usage: pcm_floor <ALSA device> [idle|bursts|silence] [seconds]\n");
        return 2;
    }
    const std::string mode = argc > 2 ? argv[2] : "bursts";
    const double runSeconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    auto device = openAlsaDevice(argv[1]);
    if (!device) {
        std::fprintf(stderr, "pcm_floor: %s does not open\n", argv[1]);
        return 1;
    }
    SystemClock clock;
    const std::vector<ThreadUse> before = threads();
    const Nanos cpu0 = processCpu();
    const Nanos start = clock.now();
    const Nanos until = start + static_cast<Nanos>(runSeconds * 1e9);
    bool ok = true;
    if (mode == "idle") {
        clock.sleepUntil(until);
    } else if (mode == "bursts") {
        ok = bursts(*device, clock, until);
    } else if (mode == "silence") {
        ok = silence(*device, clock, until);
    } else {
        std::fprintf(stderr, "pcm_floor: no mode %s\n", mode.c_str());
        return 2;
    }
    const double spent = static_cast<double>(clock.now() - start) / 1e9;
    const double cpu = static_cast<double>(processCpu() - cpu0) / 1e9;
    std::printf("%s, %s, %.1f s%s: process CPU %.3f %% of a core", argv[1], mode.c_str(), spent,
                ok ? "" : " (the device failed)", cpu / spent * 100);
    for (const ThreadUse& after : threads()) {
        ThreadUse was;
        for (const ThreadUse& t : before) {
            if (t.name == after.name) {
                was = t;
            }
        }
        std::printf("; %s %.3f %%, %.1f wake-ups a second", after.name.c_str(),
                    static_cast<double>(after.cpuNanos - was.cpuNanos) / 1e9 / spent * 100,
                    static_cast<double>(after.wakeUps - was.wakeUps) / spent);
    }
    std::printf("\n");
    return ok ? 0 : 1;
}
