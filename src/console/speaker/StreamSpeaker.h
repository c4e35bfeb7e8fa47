#pragma once
// A speaker over a sound device that takes frames as it plays them. One audio thread owns the
// device: it renders the tones the game gives into frames and writes them. The game thread only
// touches the list of tones given, under a lock, and never waits on the device.
//
// The clock it offers follows the sound actually played: frames written minus the device's
// delay, plus the time since the last write, capped at the frames written (so it stalls while
// the device starves instead of running ahead) and at the time since the stream began (so a
// device that swallows a second in a millisecond still runs in real time). Between sounds the
// device is stopped and the clock runs on the monotonic clock from where the sound left it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "console/Ports.h"
#include "console/speaker/SquareSynth.h"

namespace zendrak {

// What the audio thread needs of a sound device: 48 kHz, one channel of signed 16-bit frames.
class PcmDevice {
  public:
    virtual ~PcmDevice() = default;
    // The device's own buffer, in frames: how far written frames may run ahead of those played.
    virtual std::size_t bufferFrames() const = 0;
    // The frames the audio thread writes at a time.
    virtual std::size_t chunkFrames() const = 0;
    // Writes every frame, waiting as the device makes it wait and recovering from underruns.
    // False when the device is gone for good.
    virtual bool write(const std::int16_t* frames, std::size_t count) = 0;
    // Frames written and not yet played.
    virtual std::int64_t delay() = 0;
    // Stops at once, drops what is buffered, and gets ready to start again on the next write.
    virtual void drop() = 0;
};

class StreamSpeaker final : public Speaker {
  public:
    // slack: how long the game may take, after the clock reaches the end of a tone, to give the
    // next one and still have it follow without a gap.
    explicit StreamSpeaker(std::unique_ptr<PcmDevice> device, Nanos slack = 10'000'000);
    ~StreamSpeaker() override;
    StreamSpeaker(const StreamSpeaker&) = delete;
    StreamSpeaker& operator=(const StreamSpeaker&) = delete;

    void play(int frequency, Nanos start, Nanos end) override;
    void silence() override;

    // The clock of the sound played; it refers to this speaker and must not outlive it.
    std::unique_ptr<Clock> makeClock();
    Nanos now();
    void sleepUntil(Nanos deadline);

    // How far the sound heard lags the clock: a tone given for the clock's now starts this
    // long after, which leaves the game time to give the next tone before the device needs it.
    // It is the device's buffer and a chunk, or the most the frames written were ever seen
    // ahead of those played (a sound server may hold more than the buffer), plus the slack; it
    // is fixed for each stream, so tones keep their grid.
    Nanos lead();
    // The most frames ever written ahead of the clock.
    std::int64_t mostAhead();
    // Stream frames written so far, counted over every stream since the speaker was made.
    std::int64_t framesWritten();

  private:
    struct Tone {
        int frequency;
        Nanos start;
        Nanos end;
    };

    void run();
    // The clock on the time line of the tone queue; the lock is held.
    Nanos nowLocked(Nanos mono);
    // Stream frames played by now, as far as the clock is concerned; the lock is held.
    double playedLocked(Nanos mono) const;
    void stopStreamLocked(Nanos mono);
    std::int64_t frameOf(Nanos t) const;

    std::unique_ptr<PcmDevice> device_;
    const std::int64_t chunk_;
    // Frames written ahead of real time since the stream began, at most: a device that takes
    // frames faster than it could play them is fed at this pace.
    const std::int64_t aheadLimit_;
    const std::int64_t slackFrames_;
    const std::int64_t hangover_; // silence kept streaming after the last tone

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Tone> given_; // tones given and not yet handed to the synthesiser
    bool stop_ = false;
    bool dropRequested_ = false;
    bool broken_ = false; // the device failed: silent from now on, on the monotonic clock

    // The time line. While streaming: origin_ is the clock's time at stream frame 0.
    bool streaming_ = false;
    Nanos origin_ = 0;
    std::int64_t leadFrames_ = 0; // see lead()
    Nanos streamStartMono_ = 0;
    std::int64_t written_ = 0; // stream frames written
    std::int64_t delayAtWrite_ = 0;
    Nanos lastWriteMono_ = 0;
    // While idle: the clock was idleBase_ at monotonic time idleMono_.
    Nanos idleBase_ = 0;
    Nanos idleMono_ = 0;
    Nanos lastNow_ = 0; // the clock never goes back
    std::int64_t mostAhead_ = 0;
    std::int64_t totalWritten_ = 0;

    SquareSynth synth_; // the audio thread's alone

    std::thread thread_;
};

} // namespace zendrak
