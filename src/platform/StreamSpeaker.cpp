#include "platform/StreamSpeaker.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <pthread.h>

#include "platform/SystemClock.h"

namespace zendrak {

namespace {

constexpr double kNanosPerFrame = 1e9 / kSampleRate;
// The longest one wait on the device lasts, so that a stop is seen soon.
constexpr int kWaitMs = 10;
// Sound this far behind where the clock says it should be is not played late: it is skipped,
// and the sound goes on from where the clock is. Short lapses of the audio thread on a loaded
// machine stay under it.
constexpr std::int64_t kSkipFrames = kSampleRate / 25; // 40 ms
// A device slow to open delays the first sound by at most this much instead of cutting it.
constexpr std::int64_t kCatchUpFrames = kSampleRate / 10; // 100 ms
// Silence kept streaming after the last tone, before the stream stops.
constexpr std::int64_t kHangoverFrames = kSampleRate / 10; // 100 ms

Nanos framesToNanos(std::int64_t frames) {
    return static_cast<Nanos>(static_cast<double>(frames) * kNanosPerFrame);
}

} // namespace

struct StreamSpeaker::Core {
    Core(PcmOpener opener, Nanos slackNanos) : open(std::move(opener)), slack(slackNanos) {}

    struct Tone {
        int frequency;
        Nanos start;
        Nanos end;
    };

    enum class Outcome {
        stopped, // the speaker is closing
        failed,  // the device is gone, or never took a frame
        stuck,   // the device took frames, then none for kStuck
    };

    void run();
    Outcome stream(PcmDevice& device);
    void takeGiven();

    PcmOpener open;
    std::unique_ptr<PcmDevice> opened; // or the device, already open
    const Nanos slack;

    std::mutex mutex;
    std::condition_variable wake; // tones given, silence, stop
    std::condition_variable told; // the device opened or given up; the thread ended
    std::deque<Tone> given;       // tones given and not yet handed to the synthesiser
    bool stop = false;
    bool dropRequested = false;
    bool finished = false;
    State state = State::opening;
    std::int64_t leadFrames = 0;
    bool firstStream = true; // the first stream may start late, for a device slow to open

    // The audio thread's alone.
    SquareSynth synth;
    Nanos origin = 0;            // the clock's time at stream frame 0
    std::int64_t streamLead = 0; // frames from a tone's time to its frame in this stream
};

void StreamSpeaker::Core::run() {
    std::unique_ptr<PcmDevice> device = open ? open() : std::move(opened);
    // Named once the device is open, so that a look at the process (top -H,
    // /proc/PID/task/*/comm) tells it apart from the threads of a sound server's client library
    // that the opening may have started.
    pthread_setname_np(pthread_self(), kSoundThreadName);
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (device) {
                leadFrames =
                    static_cast<std::int64_t>(device->bufferFrames() + device->chunkFrames()) +
                    framesAt(slack);
                state = State::playing;
            } else {
                state = State::silent;
                given.clear();
            }
        }
        told.notify_all();
        if (!device) {
            break;
        }
        const Outcome outcome = stream(*device);
        if (outcome == Outcome::failed || (outcome == Outcome::stuck && !open)) {
            std::lock_guard lock(mutex);
            state = State::silent; // from now on, with the same timing
            given.clear();
        }
        device.reset(); // a device gone bad may hold the thread here: the game does not wait
        if (outcome == Outcome::stopped) {
            break;
        }
        if (outcome == Outcome::stuck && open) {
            // It took frames before it stuck, and its close came back: it moves again, and a
            // fresh stream on it picks the sound up.
            device = open();
        }
    }
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    told.notify_all();
}

void StreamSpeaker::Core::takeGiven() {
    for (const Tone& tone : given) {
        synth.add(tone.frequency, framesAt(tone.start - origin) + streamLead,
                  framesAt(tone.end - origin) + streamLead);
    }
    given.clear();
}

StreamSpeaker::Core::Outcome StreamSpeaker::Core::stream(PcmDevice& device) {
    const auto chunk = static_cast<std::int64_t>(device.chunkFrames());
    const auto buffer = static_cast<std::int64_t>(device.bufferFrames());
    // Frames written ahead of real time, at most: a device that takes frames faster than it
    // could play them is fed at this pace.
    const std::int64_t aheadLimit = buffer + chunk;
    std::vector<std::int16_t> out(static_cast<std::size_t>(chunk));
    std::size_t outAt = out.size(); // frames of out not yet taken by the device
    bool streaming = false;
    bool moved = false; // the device took frames
    Nanos lastProgress = 0;

    std::unique_lock lock(mutex);
    const auto stopStream = [&] {
        lock.unlock();
        device.drop();
        lock.lock();
        streaming = false;
        outAt = out.size();
    };
    while (!stop) {
        if (dropRequested) {
            dropRequested = false;
            if (streaming) {
                stopStream();
            }
            continue;
        }
        if (!streaming) {
            if (given.empty()) {
                wake.wait(lock); // nothing sounds: sleep until a tone is given
                continue;
            }
            const Nanos now = monotonicNow();
            origin = now;
            streamLead = leadFrames;
            if (firstStream) {
                // The tones given while the device was opening are late, not lost.
                streamLead += std::clamp<std::int64_t>(framesAt(now - given.front().start), 0,
                                                       kCatchUpFrames);
                firstStream = false;
            }
            synth = SquareSynth{};
            streaming = true;
            lastProgress = now;
        }
        takeGiven();
        if (outAt == out.size()) {
            const std::int64_t realTime = framesAt(monotonicNow() - origin);
            if (synth.idle() && synth.position() >= synth.lastEnd() + kHangoverFrames) {
                // All sound is written: let the device play it out, then stop it.
                if (synth.position() > realTime) {
                    wake.wait_for(
                        lock, std::chrono::nanoseconds(framesToNanos(synth.position() - realTime)));
                    continue;
                }
                stopStream();
                continue;
            }
            const std::int64_t early = synth.position() + chunk - (realTime + aheadLimit);
            if (early > 0) {
                // A device that does not make us wait: keep to the clock.
                wake.wait_for(lock, std::chrono::nanoseconds(framesToNanos(early)));
                continue;
            }
        }

        lock.unlock();
        const std::int64_t room = device.waitForRoom(kWaitMs);
        lock.lock();
        if (room < 0) {
            return Outcome::failed;
        }
        const Nanos now = monotonicNow();
        const auto pending = static_cast<std::int64_t>(out.size() - outAt);
        if (room < (pending > 0 ? std::min(chunk, pending) : chunk)) {
            if (now - lastProgress > kStuck) {
                return moved ? Outcome::stuck : Outcome::failed;
            }
            continue;
        }
        // Frames the device still holds are heard before these: sound that would come that
        // much later than its time is skipped (the device stalled, or this thread was held up),
        // with what was rendered of it and not yet taken.
        const std::int64_t due =
            framesAt(now - origin) + std::clamp<std::int64_t>(buffer - room, 0, buffer);
        if (synth.position() - pending + kSkipFrames < due) {
            synth.skipTo(due);
            outAt = out.size();
        }
        if (outAt == out.size()) {
            takeGiven();
            synth.render(out.data(), out.size());
            outAt = 0;
        }
        lock.unlock();
        const std::int64_t taken = device.write(out.data() + outAt, out.size() - outAt);
        lock.lock();
        if (taken < 0) {
            return Outcome::failed;
        }
        if (taken > 0) {
            outAt += static_cast<std::size_t>(taken);
            lastProgress = monotonicNow();
            moved = true;
        }
    }
    return Outcome::stopped;
}

StreamSpeaker::StreamSpeaker(PcmOpener open, Nanos slack)
    : core_(std::make_shared<Core>(std::move(open), slack)) {
    thread_ = std::thread([core = core_] { core->run(); });
}

StreamSpeaker::StreamSpeaker(std::unique_ptr<PcmDevice> device, Nanos slack)
    : core_(std::make_shared<Core>(nullptr, slack)) {
    core_->opened = std::move(device);
    thread_ = std::thread([core = core_] { core->run(); });
}

StreamSpeaker::~StreamSpeaker() {
    std::unique_lock lock(core_->mutex);
    core_->stop = true;
    core_->wake.notify_all();
    const bool ended = core_->told.wait_for(lock, std::chrono::nanoseconds(kCloseBound),
                                            [this] { return core_->finished; });
    lock.unlock();
    if (ended) {
        thread_.join();
    } else {
        thread_.detach(); // held up by its device: it ends on its own, or with the process
    }
}

void StreamSpeaker::play(int frequency, Nanos start, Nanos end) {
    {
        std::lock_guard lock(core_->mutex);
        if (core_->state == State::silent) {
            return;
        }
        // An audio thread held up by its device takes none: what is long past goes.
        auto& given = core_->given;
        while (!given.empty() && given.front().end < start - kStuck) {
            given.pop_front();
        }
        given.push_back({frequency, start, end});
    }
    core_->wake.notify_all();
}

void StreamSpeaker::silence() {
    {
        std::lock_guard lock(core_->mutex);
        core_->given.clear();
        core_->dropRequested = true;
    }
    core_->wake.notify_all();
}

StreamSpeaker::State StreamSpeaker::state() {
    std::lock_guard lock(core_->mutex);
    return core_->state;
}

StreamSpeaker::State StreamSpeaker::waitOpened(Nanos timeout) {
    std::unique_lock lock(core_->mutex);
    core_->told.wait_for(lock, std::chrono::nanoseconds(timeout),
                         [this] { return core_->state != State::opening; });
    return core_->state;
}

Nanos StreamSpeaker::lead() {
    std::lock_guard lock(core_->mutex);
    return framesToNanos(core_->leadFrames);
}

} // namespace zendrak
