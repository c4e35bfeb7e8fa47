// Sound figures, printed: the opening sweep's length through the silent speaker and through
// ALSA's file device (which takes frames as fast as they come, so the speaker has to keep real
// time itself), the delay from a background tone's call to its first sample on a card that
// plays in real time, and the processor time the speaker takes over 10 s of sound and of
// silence, with the audio thread's wake-ups a second meanwhile (its voluntary context
// switches, from /proc/self/task/TID/status).
//
//   bench_sound [seconds] [ALSA device...]
//
// seconds: the length of each processor-time run (default 10); the devices: the PCMs to stream
// to (default null, ALSA's null device; "default" reaches a sound server, as the game does).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "console/ToneQueue.h"
#include "platform/Speaker.h"
#include "platform/SquareSynth.h"
#include "platform/StreamSpeaker.h"
#include "platform/SystemClock.h"
#ifdef ZENDRAK_HAVE_ALSA
#include "platform/AlsaDevice.h"
#endif

namespace zendrak {
namespace {

constexpr Nanos kMs = 1'000'000;

double seconds(Nanos n) {
    return static_cast<double>(n) / 1e9;
}

Nanos processCpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The voluntary context switches so far of the speaker's audio thread (mine) or of every thread
// but the main one (the audio thread and those a sound server's client library started): each
// is a wait the thread went into, so each is a wake-up.
long wakeUps(bool mine) {
    long sum = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return -1;
    }
    while (const dirent* task = readdir(tasks)) {
        const std::string folder = std::string("/proc/self/task/") + task->d_name;
        std::ifstream comm(folder + "/comm");
        std::string name;
        const bool main = std::atol(task->d_name) == static_cast<long>(getpid());
        if (task->d_name[0] == '.' || !std::getline(comm, name) || main ||
            (mine && name != kSoundThreadName)) {
            continue;
        }
        std::ifstream status(folder + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                sum += std::atol(line.c_str() + line.find(':') + 1);
            }
        }
    }
    closedir(tasks);
    return sum;
}

// The 522 tones of the opening sweep in the foreground, and the wait for the last to end.
Nanos sweep(Clock& clock, Speaker& speaker) {
    SystemClock mono;
    ToneQueue queue(clock, speaker, nullptr);
    const Nanos start = mono.now();
    for (int f = 140; f <= 400; ++f) {
        queue.play(f, 0.05);
        queue.play(f + 60, 0.05);
    }
    clock.sleepUntil(queue.end());
    return mono.now() - start;
}

// A made-up card: it plays from its first frame at 48 kHz and holds 960 frames, so it takes
// frames as it has room. It notes when the first frame that is not silent is heard.
class PacedCard final : public PcmDevice {
  public:
    std::size_t bufferFrames() const override { return 960; }
    std::size_t chunkFrames() const override { return 240; }
    std::int64_t waitForRoom(int timeoutMs) override {
        if (room() < 240) {
            const Nanos full = started_ + (streamed_ - 960 + 240) * 1'000'000'000 / kSampleRate;
            mono_.sleepUntil(std::min(full, mono_.now() + timeoutMs * kMs));
        }
        return room();
    }
    std::int64_t write(const std::int16_t* frames, std::size_t count) override {
        if (streamed_ == 0) {
            started_ = mono_.now();
            quiet_ = kOnset;
        }
        const auto n = std::min<std::int64_t>(room(), static_cast<std::int64_t>(count));
        for (std::int64_t i = 0; i < n; ++i) {
            // A tone begins where sound follows 10 ms of silence or the start of a stream.
            if (frames[i] != 0 && quiet_ >= kOnset) {
                std::lock_guard lock(mutex_);
                heard_.push_back(started_ + (streamed_ + i) * 1'000'000'000 / kSampleRate);
            }
            quiet_ = frames[i] == 0 ? quiet_ + 1 : 0;
        }
        streamed_ += n;
        return n;
    }
    void drop() override { streamed_ = 0; }
    std::vector<Nanos> heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }

  private:
    std::int64_t room() const {
        if (streamed_ == 0) {
            return 960;
        }
        const std::int64_t played = (mono_.now() - started_) * kSampleRate / 1'000'000'000;
        return 960 - std::clamp<std::int64_t>(streamed_ - played, 0, 960);
    }

    mutable SystemClock mono_;
    std::int64_t streamed_ = 0;
    Nanos started_ = 0;
    static constexpr std::int64_t kOnset = kSampleRate / 100;
    std::int64_t quiet_ = 0;
    std::mutex mutex_;
    std::vector<Nanos> heard_;
};

void backgroundDelay() {
    auto owned = std::make_unique<PacedCard>();
    PacedCard& card = *owned;
    StreamSpeaker speaker(std::move(owned));
    speaker.waitOpened(1'000'000'000);
    SystemClock mono;
    Clock* clock = &mono;
    ToneQueue queue(*clock, speaker, nullptr);
    queue.setBackground();
    std::vector<Nanos> called;
    // Tones of 1 tick, each given 0.5 s after the one before (from a stopped stream) or 100 ms
    // after (the stream still running).
    for (int i = 0; i < 40; ++i) {
        const Nanos gap = i % 2 ? 500 * kMs : 100 * kMs;
        clock->sleepUntil(clock->now() + gap);
        called.push_back(mono.now());
        queue.play(1000, 1);
    }
    clock->sleepUntil(clock->now() + 500 * kMs);
    const std::vector<Nanos> heard = card.heard();
    if (heard.size() != called.size()) {
        std::printf("background delay: %zu tones heard of %zu\n", heard.size(), called.size());
        return;
    }
    double most = 0;
    double least = 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const double d = static_cast<double>(heard[i] - called[i]) / 1e6;
        most = std::max(most, d);
        least = std::min(least, d);
        sum += d;
    }
    std::printf("background playTone to first sample heard (card of 960 frames, %zu tones): "
                "min %.2f ms, mean %.2f ms, max %.2f ms (lead %.2f ms)\n",
                heard.size(), least, sum / static_cast<double>(heard.size()), most,
                static_cast<double>(speaker.lead()) / 1e6);
}

// Processor time the synthesiser alone takes for one second of a square tone.
void synthesis() {
    SquareSynth synth;
    constexpr int kSeconds = 20;
    synth.add(440, 0, std::int64_t{kSampleRate} * kSeconds);
    std::vector<std::int16_t> frames(240);
    const Nanos start = processCpu();
    for (int i = 0; i < kSampleRate / 240 * kSeconds; ++i) {
        synth.render(frames.data(), frames.size());
    }
    std::printf("synthesis: %.3f ms of processor time per second of sound\n",
                static_cast<double>(processCpu() - start) / 1e6 / kSeconds);
}

void cpu(Clock& clock, Speaker& speaker, const char* what, double runSeconds) {
    ToneQueue queue(clock, speaker, nullptr);
    queue.setBackground();
    const Nanos length = static_cast<Nanos>(runSeconds * 1e9);
    const Nanos start = clock.now();
    const Nanos cpu0 = processCpu();
    const long wakes0 = wakeUps(true);
    const long all0 = wakeUps(false);
    // Sound: tones of 5 ticks given as the queue has room, like a burst of the game's sounds.
    while (queue.end() - start < length) {
        queue.play(440, 5);
        queue.play(660, 5);
    }
    clock.sleepUntil(queue.end());
    const Nanos cpu1 = processCpu();
    const long wakes1 = wakeUps(true);
    const long all1 = wakeUps(false);
    const double streamed = seconds(clock.now() - start);
    clock.sleepUntil(clock.now() + length);
    const Nanos cpu2 = processCpu();
    const long wakes2 = wakeUps(true);
    const long all2 = wakeUps(false);
    std::printf("%s: processor time over %.0f s of sound %.1f ms, over %.0f s of silence %.1f ms; "
                "wake-ups a second of the audio thread %.1f in sound, %.1f in silence, of all "
                "the sound's threads %.1f and %.1f\n",
                what, runSeconds, static_cast<double>(cpu1 - cpu0) / 1e6, runSeconds,
                static_cast<double>(cpu2 - cpu1) / 1e6,
                static_cast<double>(wakes1 - wakes0) / streamed,
                static_cast<double>(wakes2 - wakes1) / seconds(length),
                static_cast<double>(all1 - all0) / streamed,
                static_cast<double>(all2 - all1) / seconds(length));
}

} // namespace
} // namespace zendrak

int main(int argc, char** argv) {
    using namespace zendrak;
    const double runSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    {
        NoSpeaker silent;
        SystemClock mono;
        std::printf("opening sweep, silent speaker: %.4f s (522 tones of 0.05 tick: %.4f s)\n",
                    seconds(sweep(mono, silent)), 522 * 0.05 / kTicksPerSecond);
    }
    synthesis();
    backgroundDelay();
#ifdef ZENDRAK_HAVE_ALSA
    const std::string wav = "/tmp/zendrak-bench-sound.wav";
    const std::string name = "file:FILE=" + wav + ",FORMAT=wav";
    if (auto device = openAlsaDevice(name.c_str())) {
        {
            StreamSpeaker speaker(std::move(device));
            speaker.waitOpened(1'000'000'000);
            SystemClock clock;
            const Nanos took = sweep(clock, speaker);
            // The end of the sweep sounds one lead later: let it reach the file.
            clock.sleepUntil(clock.now() + speaker.lead() + 200 * kMs);
            std::printf("opening sweep through ALSA's file device: %.4f s of calls", seconds(took));
        }
        std::ifstream in(wav, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::size_t first = 0;
        std::size_t last = 0;
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
            const auto s =
                static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (s != 0) {
                first = first ? first : i;
                last = i + 2;
            }
        }
        std::printf(", %.4f s of sound in the file\n",
                    static_cast<double>(last - first) / 2.0 / kSampleRate);
        std::remove(wav.c_str());
    } else {
        std::printf("ALSA's file device would not open\n");
    }
    std::vector<std::string> devices(argv + std::min(argc, 2), argv + argc);
    if (devices.empty()) {
        devices.emplace_back("null");
    }
    for (const std::string& pcm : devices) {
        const std::string what = "ALSA device " + pcm;
        // Opened on the audio thread, as the game opens it.
        StreamSpeaker speaker([&pcm] { return openAlsaDevice(pcm.c_str()); });
        if (speaker.waitOpened(2'000'000'000) != StreamSpeaker::State::playing) {
            std::printf("%s would not open\n", what.c_str());
            continue;
        }
        SystemClock clock;
        cpu(clock, speaker, what.c_str(), runSeconds);
        if (speaker.state() != StreamSpeaker::State::playing) {
            std::printf("%s: the device failed, the speaker went silent\n", what.c_str());
        }
    }
#else
    std::printf("built without ALSA: no figures for the sound card\n");
#endif
    {
        NoSpeaker silent;
        SystemClock mono;
        cpu(mono, silent, "silent speaker", runSeconds);
    }
    return 0;
}
