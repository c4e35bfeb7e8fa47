#include "platform/StreamSpeaker.h"

#include <algorithm>
#include <chrono>
#include <limits>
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
// Tones given are written this far ahead of real time (as far as the device holds), and the
// thread sleeps until this little of them is left: one wake-up for every 60 ms of sound.
constexpr std::int64_t kWriteAheadFrames = kSampleRate / 10; // 100 ms
constexpr std::int64_t kRefillFrames = kSampleRate / 25;     // 40 ms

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
    // The stream frame a tone given for clock time t starts at.
    std::int64_t frameOf(Nanos t) const { return framesAt(t - origin) + streamLead; }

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
    // When the audio thread's sleep ends: kNever while it waits for a tone, 0 while it is awake.
    // A tone given that starts later needs no wake-up: the thread writes it in time.
    Nanos sleepingUntil = 0;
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
                    static_cast<std::int64_t>(device->latencyFrames() + device->chunkFrames()) +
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
        synth.add(tone.frequency, frameOf(tone.start), frameOf(tone.end));
    }
    given.clear();
}

StreamSpeaker::Core::Outcome StreamSpeaker::Core::stream(PcmDevice& device) {
    const auto chunk = static_cast<std::int64_t>(device.chunkFrames());
    const auto buffer = static_cast<std::int64_t>(device.bufferFrames());
    const auto latency = static_cast<std::int64_t>(device.latencyFrames());
    // How far ahead of real time the tones given are written, and how little of them is left
    // when the thread wakes to write more. On a device that takes frames faster than it could
    // play them this is also the pace it is fed at.
    const std::int64_t ahead = std::max(latency, std::min(kWriteAheadFrames, buffer - chunk));
    const std::int64_t refill = std::min(kRefillFrames, ahead / 2);
    // On a device that takes frames back, everything is written as far ahead as it holds.
    const bool rewinds = device.rewinds();
    const std::int64_t deepest = rewinds ? std::max(ahead, buffer - chunk) : ahead;
    std::vector<std::int16_t> out(static_cast<std::size_t>(deepest + chunk));
    std::size_t outEnd = 0; // frames of out rendered
    std::size_t outAt = 0;  // of those, frames the device took
    bool streaming = false;
    bool moved = false; // the device took frames
    Nanos lastProgress = 0;

    std::unique_lock lock(mutex);
    const auto stopStream = [&] {
        lock.unlock();
        device.drop();
        lock.lock();
        streaming = false;
        outAt = outEnd = 0;
    };
    // How far the device has played of the frames written: what it holds has not been, and
    // neither has what lies past real time (a device that swallows frames holds none). A sound
    // server may count more than was written as held, so it may lie before frame 0: kGone says
    // the device is gone.
    constexpr std::int64_t kGone = std::numeric_limits<std::int64_t>::min();
    const auto playedTo = [&](std::int64_t written) -> std::int64_t {
        lock.unlock();
        const std::int64_t room = device.waitForRoom(0);
        lock.lock();
        if (room < 0) {
            return kGone;
        }
        return std::min(written - std::clamp<std::int64_t>(buffer - room, 0, buffer),
                        framesAt(monotonicNow() - origin));
    };
    const auto sleepFor = [&](std::int64_t frames) {
        const Nanos pause = framesToNanos(std::max<std::int64_t>(frames, 1));
        sleepingUntil = monotonicNow() + pause;
        wake.wait_for(lock, std::chrono::nanoseconds(pause));
        sleepingUntil = 0;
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
                sleepingUntil = kNever;
                wake.wait(lock); // nothing sounds: sleep until a tone is given
                sleepingUntil = 0;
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
        const auto pending = static_cast<std::int64_t>(outEnd - outAt);
        std::int64_t written = synth.position() - pending; // frames the device took
        if (rewinds && !given.empty() && synth.idle() && pending == 0 &&
            frameOf(given.front().start) < written) {
            // A tone for frames written as silence: take them back from the tone's frame on, but
            // none of the last tone's and none the device may be about to play.
            const std::int64_t from = std::max({frameOf(given.front().start), synth.lastEnd(),
                                                framesAt(monotonicNow() - origin) + latency});
            if (from < written) {
                lock.unlock();
                const std::int64_t back = device.rewind(static_cast<std::size_t>(written - from));
                lock.lock();
                if (back < 0) {
                    return Outcome::failed;
                }
                written = synth.rewindTo(written - back);
            }
        }
        if (!given.empty() && synth.idle() && pending == 0 &&
            frameOf(given.front().start) < written) {
            // A tone for frames already written as silence: once the device holds nothing else,
            // a fresh stream plays it one lead after its time instead of behind that silence.
            const std::int64_t played = playedTo(written);
            if (played == kGone) {
                return Outcome::failed;
            }
            if (played >= synth.lastEnd()) {
                stopStream();
                continue;
            }
        }
        takeGiven();
        const std::int64_t realTime = framesAt(monotonicNow() - origin);
        const std::int64_t known = synth.lastEnd(); // the tones given end there
        if (pending == 0 && synth.idle() && written + chunk > known + kHangoverFrames) {
            // All sound is written: let the device play it out, then stop it.
            if (written > realTime) {
                sleepFor(written - realTime);
                continue;
            }
            stopStream();
            continue;
        }
        // How far to write, in whole chunks: the tones given as far ahead as may be, woken when
        // little of them is left; silence only the latency ahead (and less than a chunk more),
        // woken each chunk; once the device holds nothing but silence after the last tone, the
        // hangover whole. Past the tones given goes no more silence than that: a tone given
        // next may start right where they end.
        std::int64_t limit = realTime + latency + chunk;
        std::int64_t threshold = latency - chunk;
        if (rewinds) {
            // Silence can be taken back: once the tones given end within the write-ahead, the
            // hangover after them too, as deep as the device holds.
            limit = known > realTime + ahead
                        ? realTime + ahead
                        : std::min(realTime + deepest, known + kHangoverFrames);
            threshold = refill;
        } else if (known > written) {
            limit = std::max(std::min(realTime + ahead, known), limit);
            threshold = refill;
        } else if (synth.idle() && pending == 0) {
            const std::int64_t played = playedTo(written);
            if (played == kGone) {
                return Outcome::failed;
            }
            if (played >= known) {
                limit = known + kHangoverFrames;
                threshold = limit;
            }
        }
        if (pending == 0) {
            const std::int64_t left = written - realTime; // written ahead of real time
            if (left > threshold) {
                sleepFor(left - threshold);
                continue;
            }
            if (limit - written < chunk) {
                sleepFor(chunk - (limit - written));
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
        if (written + kSkipFrames < due) {
            synth.skipTo(due);
            outAt = outEnd = 0;
            continue;
        }
        if (outAt == outEnd) {
            // Whole chunks, as many as lie within the limit and fit.
            const std::int64_t chunks =
                std::min((limit - written) / chunk, std::min(room, deepest) / chunk);
            takeGiven();
            outEnd = static_cast<std::size_t>(std::max<std::int64_t>(chunks, 1) * chunk);
            synth.render(out.data(), outEnd);
            outAt = 0;
        }
        lock.unlock();
        const std::int64_t taken = device.write(out.data() + outAt, outEnd - outAt);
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
        // A thread that wakes before the tone starts writes it then, in time.
        if (core_->sleepingUntil != kNever && start >= core_->sleepingUntil) {
            return;
        }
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
