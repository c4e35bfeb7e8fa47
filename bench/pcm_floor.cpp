// The least a sound device costs, with no speaker and no audio thread: the ALSA device opened
// as the game opens it, driven from the main thread in the simplest way, and the processor time
// of the whole process (the sound server's client library's threads among it) printed with each
// thread's share and wake-ups (voluntary context switches).
//
//   pcm_floor <ALSA device> [idle|bursts|silence] [seconds]
//   pcm_floor libpulse [idle|bursts|dry|fresh|silence] [seconds]
//
// idle     the device open and nothing written.
// bursts   the sound of play: a burst of 1, 3, 1, 5 or 2 square tones of a tick at 45 Hz every
//          0.77 s (1.3 a second), each written whole at once with 15 ms of silence after it,
//          played out, and the stream dropped: the fewest calls a burst can take, one stream a
//          burst as the game's audio thread makes it where no silence can be taken back.
// silence  one stream kept going: silence written as played, 15 ms ahead, for the whole time.
//
// libpulse, where the bench was built with PulseAudio's own client library, drives the server
// the environment names through it (a threaded main loop, no timing updates asked for), not
// through ALSA's pulse plugin, with the same bursts:
// bursts   one stream made once and corked between bursts: a burst is written while corked, the
//          stream uncorked, and corked and flushed 5 ms before its silence has played (later,
//          the server has run it dry: its sink plays ahead of the clock).
// dry      one stream made once and left to run dry after each burst: the server holds it until
//          its prebuffer (15 ms) is there again, and reports one underflow a burst.
// fresh    a stream of its own for each burst, made, written, played and deleted.
// The underflows the server reported are printed with the figures.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#ifdef ZENDRAK_BENCH_LIBPULSE
#include <pulse/pulseaudio.h>
#endif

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

// The bursts of play until the time given: each rendered whole and given to start (false: the
// device failed), and given to stop after its last frame's time plus stopAfter.
template <typename Start, typename Stop>
bool playBursts(SystemClock& clock, Nanos until, Start start, Nanos stopAfter, Stop stop) {
    constexpr int kTicks[] = {1, 3, 1, 5, 2};
    constexpr Nanos kEvery = 770 * kMs;
    SquareSynth synth;
    std::vector<std::int16_t> frames;
    for (int i = 0; clock.now() < until; ++i) {
        const Nanos began = clock.now();
        const std::int64_t tone = framesAt(static_cast<Nanos>(kTicks[i % 5] * 1e9 / 18.2));
        synth.add(45, synth.position(), synth.position() + tone);
        frames.resize(static_cast<std::size_t>(tone + kSampleRate * 15 / 1000));
        synth.render(frames.data(), frames.size());
        if (!start(frames)) {
            return false;
        }
        clock.sleepUntil(began + static_cast<Nanos>(frames.size()) * 1'000'000'000 / kSampleRate +
                         stopAfter);
        stop();
        clock.sleepUntil(began + kEvery);
    }
    return true;
}

// Silence given to write a chunk at a time, kept latency frames ahead of the clock, until the
// time given.
template <typename Write>
bool streamSilence(SystemClock& clock, Nanos until, std::size_t chunkFrames, std::int64_t latency,
                   Write write) {
    const std::vector<std::int16_t> chunk(chunkFrames, 0);
    const Nanos start = clock.now();
    std::int64_t written = 0;
    while (clock.now() < until) {
        const std::int64_t played = framesAt(clock.now() - start);
        if (written - played > latency) {
            clock.sleepUntil(start + (written - latency) * 1'000'000'000 / kSampleRate);
            continue;
        }
        if (!write(chunk)) {
            return false;
        }
        written += static_cast<std::int64_t>(chunk.size());
    }
    return true;
}

bool bursts(PcmDevice& device, SystemClock& clock, Nanos until) {
    return playBursts(
        clock, until,
        [&](const std::vector<std::int16_t>& frames) { return writeAll(device, frames); }, 20 * kMs,
        [&] { device.drop(); });
}

bool silence(PcmDevice& device, SystemClock& clock, Nanos until) {
    return streamSilence(
        clock, until, device.chunkFrames(), static_cast<std::int64_t>(device.latencyFrames()),
        [&](const std::vector<std::int16_t>& chunk) { return writeAll(device, chunk); });
}

#ifdef ZENDRAK_BENCH_LIBPULSE
// The server through libpulse: a context on a threaded main loop and at most one stream.
class NativePulse {
  public:
    NativePulse() : loop_(pa_threaded_mainloop_new()) {
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "pcm_floor");
        pa_context_set_state_callback(context_, &NativePulse::signal, this);
        pa_threaded_mainloop_lock(loop_);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
            pa_threaded_mainloop_start(loop_) >= 0) {
            while (pa_context_get_state(context_) != PA_CONTEXT_READY &&
                   PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
                pa_threaded_mainloop_wait(loop_);
            }
            ready_ = pa_context_get_state(context_) == PA_CONTEXT_READY;
        }
        pa_threaded_mainloop_unlock(loop_);
    }
    ~NativePulse() {
        pa_threaded_mainloop_lock(loop_);
        endStream();
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    NativePulse(const NativePulse&) = delete;
    NativePulse& operator=(const NativePulse&) = delete;

    bool ready() const { return ready_; }
    int underflows() const { return underflows_; }

    // A stream of 48 kHz mono 16-bit frames with 15 ms of target latency and prebuffer, the
    // server asking for more once 15 ms have played (every 3 ms made twice its wake-ups).
    bool makeStream(bool corked) {
        pa_threaded_mainloop_lock(loop_);
        const pa_sample_spec format{PA_SAMPLE_S16LE, kSampleRate, 1};
        stream_ = pa_stream_new(context_, "floor", &format, nullptr);
        pa_stream_set_state_callback(stream_, &NativePulse::signal, this);
        pa_stream_set_underflow_callback(stream_, &NativePulse::underflow, this);
        const auto bytes = [](int ms) {
            return static_cast<std::uint32_t>(kSampleRate * ms / 500);
        };
        const pa_buffer_attr attr{bytes(200), bytes(15), bytes(15), bytes(15), UINT32_MAX};
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                          (corked ? PA_STREAM_START_CORKED : 0));
        bool ok = pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) >= 0;
        while (ok && pa_stream_get_state(stream_) != PA_STREAM_READY) {
            ok = PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
            if (ok) {
                pa_threaded_mainloop_wait(loop_);
            }
        }
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }
    void deleteStream() {
        pa_threaded_mainloop_lock(loop_);
        endStream();
        pa_threaded_mainloop_unlock(loop_);
    }
    bool write(const std::vector<std::int16_t>& frames) {
        pa_threaded_mainloop_lock(loop_);
        const bool ok = pa_stream_write(stream_, frames.data(), frames.size() * 2, nullptr, 0,
                                        PA_SEEK_RELATIVE) >= 0;
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }
    // Room in the stream's buffer, in frames.
    std::int64_t room() {
        pa_threaded_mainloop_lock(loop_);
        const std::size_t bytes = pa_stream_writable_size(stream_);
        pa_threaded_mainloop_unlock(loop_);
        return bytes == static_cast<std::size_t>(-1) ? -1 : static_cast<std::int64_t>(bytes / 2);
    }
    void cork(bool on) {
        pa_threaded_mainloop_lock(loop_);
        if (pa_operation* op = pa_stream_cork(stream_, on ? 1 : 0, nullptr, nullptr)) {
            pa_operation_unref(op);
        }
        if (on) {
            if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) {
                pa_operation_unref(op);
            }
        }
        pa_threaded_mainloop_unlock(loop_);
    }

  private:
    static void signal(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<NativePulse*>(self)->loop_, 0);
    }
    static void signal(pa_stream*, void* self) {
        pa_threaded_mainloop_signal(static_cast<NativePulse*>(self)->loop_, 0);
    }
    static void underflow(pa_stream*, void* self) {
        ++static_cast<NativePulse*>(self)->underflows_;
    }
    void endStream() {
        if (stream_ != nullptr) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }

    pa_threaded_mainloop* loop_;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool ready_ = false;
    int underflows_ = 0;
};

// The bursts through libpulse: corked between them, left to run dry, or a stream each.
bool nativeBursts(NativePulse& pulse, const std::string& how, SystemClock& clock, Nanos until) {
    const bool corks = how == "bursts";
    const bool fresh = how == "fresh";
    if (!fresh && !pulse.makeStream(corks)) {
        return false;
    }
    const auto start = [&](const std::vector<std::int16_t>& frames) {
        if ((fresh && !pulse.makeStream(false)) || !pulse.write(frames)) {
            return false;
        }
        if (corks) {
            pulse.cork(false);
        }
        return true;
    };
    const auto stop = [&] {
        if (corks) {
            pulse.cork(true);
        } else if (fresh) {
            pulse.deleteStream();
        }
    };
    return playBursts(clock, until, start, (corks ? -5 : 20) * kMs, stop);
}

bool nativeSilence(NativePulse& pulse, SystemClock& clock, Nanos until) {
    return pulse.makeStream(false) && streamSilence(clock, until, 120, kSampleRate * 15 / 1000,
                                                    [&](const std::vector<std::int16_t>& chunk) {
                                                        return pulse.room() >= 0 &&
                                                               pulse.write(chunk);
                                                    });
}
#endif

} // namespace
} // namespace zendrak

namespace zendrak {
namespace {

// Runs one mode on the device named and prints the process's time and each thread's.
int measure(const char* name, const std::string& mode, double runSeconds) {
    SystemClock clock;
    std::unique_ptr<PcmDevice> device;
#ifdef ZENDRAK_BENCH_LIBPULSE
    std::unique_ptr<NativePulse> native;
#endif
    if (std::string(name) == "libpulse") {
#ifdef ZENDRAK_BENCH_LIBPULSE
        native = std::make_unique<NativePulse>();
        if (!native->ready()) {
            std::fprintf(stderr, "pcm_floor: no PulseAudio server answers\n");
            return 1;
        }
#else
        std::fprintf(stderr, "pcm_floor: built without libpulse (apt-get install libpulse-dev)\n");
        return 2;
#endif
    } else if (!(device = openAlsaDevice(name))) {
        std::fprintf(stderr, "pcm_floor: %s does not open\n", name);
        return 1;
    }
    const std::vector<ThreadUse> before = threads();
    const Nanos cpu0 = processCpu();
    const Nanos start = clock.now();
    const Nanos until = start + static_cast<Nanos>(runSeconds * 1e9);
    bool ok = true;
    if (mode == "idle") {
        clock.sleepUntil(until);
    } else if (device && mode == "bursts") {
        ok = bursts(*device, clock, until);
    } else if (device && mode == "silence") {
        ok = silence(*device, clock, until);
#ifdef ZENDRAK_BENCH_LIBPULSE
    } else if (native && (mode == "bursts" || mode == "dry" || mode == "fresh")) {
        ok = nativeBursts(*native, mode, clock, until);
    } else if (native && mode == "silence") {
        ok = nativeSilence(*native, clock, until);
#endif
    } else {
        std::fprintf(stderr, "pcm_floor: no mode %s on %s\n", mode.c_str(), name);
        return 2;
    }
    const double spent = static_cast<double>(clock.now() - start) / 1e9;
    const double cpu = static_cast<double>(processCpu() - cpu0) / 1e9;
    std::printf("%s, %s, %.1f s%s: process CPU %.3f %% of a core", name, mode.c_str(), spent,
                ok ? "" : " (the device failed)", cpu / spent * 100);
#ifdef ZENDRAK_BENCH_LIBPULSE
    if (native) {
        std::printf(", %d underflows", native->underflows());
    }
#endif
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

} // namespace
} // namespace zendrak

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: pcm_floor <ALSA device> [idle|bursts|silence] [seconds]\n"
                     "       pcm_floor libpulse [idle|bursts|dry|fresh|silence] [seconds]\n");
        return 2;
    }
    return zendrak::measure(argv[1], argc > 2 ? argv[2] : "bursts",
                            argc > 3 ? std::atof(argv[3]) : 10.0);
}
