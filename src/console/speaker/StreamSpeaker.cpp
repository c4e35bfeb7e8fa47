/*
 * Plays queued tones on a dedicated audio thread and derives a clock from what the device has
 * played. play() and silence() only leave requests under mutex_ and wake the thread; run() turns
 * them into frames and is the one that writes. The mutex is released around device calls, so a
 * slow device holds up neither the game nor the clock. The clock switches between an idle base on
 * monotonic time and a position in the stream, and each switch starts from the last reading so
 * that time stays continuous.
 */
#include "console/speaker/StreamSpeaker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

#include "console/SystemClock.h"

namespace zendrak {

namespace {

// At 48 kHz a frame lasts about 20,833 ns.
constexpr double kNanosPerFrame = 1e9 / kSampleRate;

Nanos monotonic() {
    static SystemClock clock;
    return clock.now();
}

Nanos framesToNanos(double frames) {
    return static_cast<Nanos>(frames * kNanosPerFrame);
}

class StreamClock final : public Clock {
  public:
    explicit StreamClock(StreamSpeaker& speaker) : speaker_(speaker) {}
    Nanos now() override { return speaker_.now(); }
    void sleepUntil(Nanos deadline) override { speaker_.sleepUntil(deadline); }

  private:
    StreamSpeaker& speaker_;
};

} // namespace

// The limits are computed from device_ and chunk_, so those must stay declared ahead of them in
// the class. The thread starts last because run() uses the time line at once. With a 480-frame
// buffer, 120-frame chunks and 480 frames of slack, the first lead is 1080 frames, or 22.5 ms at
// 48 kHz.
StreamSpeaker::StreamSpeaker(std::unique_ptr<PcmDevice> device, Nanos slack)
    : device_(std::move(device)), chunk_(static_cast<std::int64_t>(device_->chunkFrames())),
      aheadLimit_(static_cast<std::int64_t>(device_->bufferFrames()) + chunk_),
      slackFrames_(framesAt(slack)), hangover_(kSampleRate / 10) {
    const Nanos mono = monotonic();
    idleBase_ = mono;
    idleMono_ = mono;
    lastNow_ = mono;
    leadFrames_ = aheadLimit_ + slackFrames_;
    thread_ = std::thread([this] { run(); });
}

// The thread is joined before the final drop, so two threads never use the device at once. A write
// in progress finishes first, since stop_ is looked at between rounds.
StreamSpeaker::~StreamSpeaker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    device_->drop();
}

std::unique_ptr<Clock> StreamSpeaker::makeClock() {
    return std::make_unique<StreamClock>(*this);
}

Nanos StreamSpeaker::lead() {
    std::lock_guard lock(mutex_);
    return framesToNanos(static_cast<double>(leadFrames_));
}

std::int64_t StreamSpeaker::mostAhead() {
    std::lock_guard lock(mutex_);
    return mostAhead_;
}

std::int64_t StreamSpeaker::framesWritten() {
    std::lock_guard lock(mutex_);
    return totalWritten_;
}

void StreamSpeaker::play(int frequency, Nanos start, Nanos end) {
    {
        std::lock_guard lock(mutex_);
        // A tone queued after a failure would make run() start a new stream on the dead device.
        if (broken_) {
            return;
        }
        given_.push_back({frequency, start, end});
    }
    wake_.notify_all();
}

// Removes tones not yet handed over and leaves the device to the audio thread. A play() right
// after this survives, because run() handles the drop before it takes tones.
void StreamSpeaker::silence() {
    {
        std::lock_guard lock(mutex_);
        given_.clear();
        dropRequested_ = true;
    }
    wake_.notify_all();
}

double StreamSpeaker::playedLocked(Nanos mono) const {
    if (written_ == 0) {
        return 0;
    }
    // With 960 frames written, a delay of 480 at the last write and 5 ms (240 frames) since, 720
    // count as played.
    double played = static_cast<double>(written_ - delayAtWrite_) +
                    static_cast<double>(mono - lastWriteMono_) / kNanosPerFrame;
    played = std::min(played, static_cast<double>(written_));
    played = std::min(played, static_cast<double>(mono - streamStartMono_) / kNanosPerFrame);
    return std::max(played, 0.0);
}

Nanos StreamSpeaker::nowLocked(Nanos mono) {
    const Nanos t =
        streaming_ ? origin_ + framesToNanos(playedLocked(mono)) : idleBase_ + (mono - idleMono_);
    // A fresh delay reading can put the stream position behind an earlier estimate; the clock then
    // holds still until it catches up.
    lastNow_ = std::max(lastNow_, t);
    return lastNow_;
}

Nanos StreamSpeaker::now() {
    const Nanos mono = monotonic();
    std::lock_guard lock(mutex_);
    return nowLocked(mono);
}

void StreamSpeaker::sleepUntil(Nanos deadline) {
    // The clock runs at the device's pace, close to the monotonic one: sleep on the monotonic
    // clock to where the deadline should fall, then look again.
    for (;;) {
        const Nanos mono = monotonic();
        Nanos left = 0;
        {
            std::lock_guard lock(mutex_);
            left = deadline - nowLocked(mono);
        }
        if (left <= 0) {
            return;
        }
        // At least 100 microseconds ahead, so a deadline almost reached does not turn the loop
        // into a spin.
        const Nanos wake = mono + std::max<Nanos>(left, 100'000);
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(wake / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(wake % 1'000'000'000);
        // The wake time is absolute, so restarting after a signal does not lengthen the sleep.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
}

// A tone for the clock's time at frame 0 lands leadFrames_ into the stream, which leaves room for
// the frames already written ahead.
std::int64_t StreamSpeaker::frameOf(Nanos t) const {
    return framesAt(t - origin_) + leadFrames_;
}

void StreamSpeaker::stopStreamLocked(Nanos mono) {
    // The clock goes on from where the sound left it.
    idleBase_ = nowLocked(mono);
    idleMono_ = mono;
    streaming_ = false;
    synth_ = SquareSynth{};
    // Changed only between streams: a new lead in mid-stream would shift later tones against
    // earlier ones.
    leadFrames_ = std::max(aheadLimit_, mostAhead_) + slackFrames_;
}

void StreamSpeaker::run() {
    std::vector<std::int16_t> frames(static_cast<std::size_t>(chunk_));
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (dropRequested_) {
            dropRequested_ = false;
            if (streaming_) {
                lock.unlock();
                device_->drop();
                lock.lock();
                stopStreamLocked(monotonic());
            }
            continue;
        }
        if (!streaming_) {
            if (given_.empty()) {
                // Nothing sounds: sleep until a tone is given.
                wake_.wait(lock);
                continue;
            }
            const Nanos mono = monotonic();
            // The idle clock's reading becomes frame 0, so this must precede streaming_ = true and
            // the frameOf() calls below.
            origin_ = nowLocked(mono);
            streamStartMono_ = mono;
            lastWriteMono_ = mono;
            written_ = 0;
            delayAtWrite_ = 0;
            streaming_ = true;
        }
        for (const Tone& tone : given_) {
            synth_.add(tone.frequency, frameOf(tone.start), frameOf(tone.end));
        }
        given_.clear();

        const Nanos mono = monotonic();
        const double played = playedLocked(mono);
        if (synth_.idle() && synth_.position() >= synth_.lastEnd() + hangover_) {
            // All sound is written: let the device play it out, then stop it.
            const double left = static_cast<double>(written_) - played;
            if (left > 1.0) {
                // A tone given meanwhile ends the wait and joins the running stream.
                wake_.wait_for(lock, std::chrono::nanoseconds(framesToNanos(left)));
                continue;
            }
            lock.unlock();
            device_->drop();
            lock.lock();
            stopStreamLocked(monotonic());
            continue;
        }
        const double sinceStart = static_cast<double>(mono - streamStartMono_) / kNanosPerFrame;
        const double ahead = static_cast<double>(written_ + chunk_) - sinceStart;
        // With a limit of 600, 600 frames written, a chunk of 120 and 48 frames of time gone,
        // ahead is 672, so the thread waits 72 frames, 1.5 ms.
        if (ahead > static_cast<double>(aheadLimit_)) {
            // A device that does not make us wait: keep to the clock.
            wake_.wait_for(lock, std::chrono::nanoseconds(
                                     framesToNanos(ahead - static_cast<double>(aheadLimit_))));
            continue;
        }
        synth_.render(frames.data(), frames.size());
        // frames belongs to this thread, so the write can block without holding up play() or
        // now().
        lock.unlock();
        const bool ok = device_->write(frames.data(), frames.size());
        const std::int64_t delay = ok ? device_->delay() : 0;
        lock.lock();
        if (!ok) {
            broken_ = true;
            given_.clear();
            stopStreamLocked(monotonic());
            continue;
        }
        written_ += chunk_;
        totalWritten_ += chunk_;
        // Clamped after written_ has grown, since the delay includes this chunk; written_ minus
        // the delay thus stays between 0 and written_.
        delayAtWrite_ = std::clamp<std::int64_t>(delay, 0, written_);
        lastWriteMono_ = monotonic();
        mostAhead_ = std::max(mostAhead_, static_cast<std::int64_t>(static_cast<double>(written_) -
                                                                    playedLocked(lastWriteMono_)));
    }
}

} // namespace zendrak
