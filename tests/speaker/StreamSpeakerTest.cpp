// The audio thread and its clock, over a made-up device that either swallows every frame at
// once (like ALSA's null and file devices) or takes them at the pace of a real card. These run
// in real time, a few tenths of a second each.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "Signal.h"
#include "console/SystemClock.h"
#include "console/ToneQueue.h"
#include "console/speaker/StreamSpeaker.h"

namespace zendrak::test {
namespace {

constexpr double kTick = 1e9 / 18.2;
constexpr Nanos kMs = 1'000'000;

// What the device was given, shared with the test after the speaker owns the device.
struct Tape {
    std::mutex mutex;
    Frames frames; // every frame written, streams one after the other
    int drops = 0; // streams stopped
    int writes = 0;
    bool failing = false;
    bool realTime = false;
    std::int64_t serverFrames = 0; // held beyond the buffer by a sound server, heard later

    Frames copy() {
        std::lock_guard lock(mutex);
        return frames;
    }
    int writeCount() {
        std::lock_guard lock(mutex);
        return writes;
    }
};

class TapeDevice final : public PcmDevice {
  public:
    explicit TapeDevice(Tape& tape) : tape_(tape) {}
    std::size_t bufferFrames() const override { return 960; }
    std::size_t chunkFrames() const override { return 240; }
    bool write(const std::int16_t* frames, std::size_t count) override {
        {
            std::lock_guard lock(tape_.mutex);
            if (tape_.failing) {
                return false;
            }
            tape_.frames.insert(tape_.frames.end(), frames, frames + count);
            ++tape_.writes;
        }
        streamed_ += static_cast<std::int64_t>(count);
        if (tape_.realTime) {
            // A card that plays from its first frame and holds 960 frames: wait for room.
            if (started_ == 0) {
                started_ = mono_.now();
            }
            const Nanos room = started_ + (streamed_ - 960) * 1'000'000'000 / kSampleRate;
            mono_.sleepUntil(room);
        }
        return true;
    }
    std::int64_t delay() override {
        if (!tape_.realTime || started_ == 0) {
            return 0;
        }
        const std::int64_t played = (mono_.now() - started_) * kSampleRate / 1'000'000'000;
        return std::max<std::int64_t>(streamed_ - played, 0) + tape_.serverFrames;
    }
    void drop() override {
        std::lock_guard lock(tape_.mutex);
        ++tape_.drops;
        streamed_ = 0;
        started_ = 0;
    }

  private:
    Tape& tape_;
    SystemClock mono_;
    std::int64_t streamed_ = 0;
    Nanos started_ = 0;
};

struct Rig {
    explicit Rig(bool realTime, Nanos slack = 10 * kMs) {
        tape.realTime = realTime;
        speaker = std::make_unique<StreamSpeaker>(std::make_unique<TapeDevice>(tape), slack);
        clock = speaker->makeClock();
        queue = std::make_unique<ToneQueue>(*clock, *speaker, nullptr);
    }
    // Waits on the speaker's clock until the tones given are played out and the stream stops.
    void playOut() {
        clock->sleepUntil(queue->end() + speaker->lead() + 200 * kMs);
        const Nanos deadline = mono.now() + 2000 * kMs;
        while (mono.now() < deadline) {
            {
                std::lock_guard lock(tape.mutex);
                if (tape.drops > 0) {
                    return;
                }
            }
            mono.sleepUntil(mono.now() + kMs);
        }
        ADD_FAILURE() << "the stream never stopped";
    }
    Tape tape;
    SystemClock mono;
    std::unique_ptr<StreamSpeaker> speaker;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<ToneQueue> queue;
};

TEST(StreamSpeaker, PlaysBackgroundTonesWhereTheClockPutThem) {
    Rig rig(false);
    rig.queue->setBackground();
    rig.queue->play(440, 2);
    rig.queue->play(880, 2);
    rig.playOut();
    const Frames f = rig.tape.copy();
    const Sounding s = sounding(f);
    const auto leadFrames = static_cast<std::size_t>(framesAt(rig.speaker->lead()));
    // One lead after the call, less the moment the audio thread took to wake and start.
    EXPECT_LE(s.begin, leadFrames + 1);
    EXPECT_GE(s.begin + 480, leadFrames) << "the tone started before its lead";
    const double toneFrames = 2 * kTick * kSampleRate / 1e9; // 5274.7
    EXPECT_NEAR(static_cast<double>(s.end - s.begin), 2 * toneFrames, 3);
    const auto half = s.begin + static_cast<std::size_t>(toneFrames);
    EXPECT_NEAR(pitch(f, s.begin, half), 440, 10);
    EXPECT_NEAR(pitch(f, half, s.end), 880, 10);
}

TEST(StreamSpeaker, KeepsToTheRealClockOnADeviceThatNeverWaits) {
    Rig rig(false);
    const Nanos mono0 = rig.mono.now();
    const Nanos clock0 = rig.clock->now();
    rig.queue->setBackground();
    rig.queue->play(300, 9); // about half a second
    rig.clock->sleepUntil(clock0 + 300 * kMs);
    const Nanos monoSpent = rig.mono.now() - mono0;
    EXPECT_GE(monoSpent, 300 * kMs) << "the clock ran ahead of time";
    const auto written = static_cast<double>(rig.tape.copy().size());
    EXPECT_LE(written, static_cast<double>(monoSpent) * kSampleRate / 1e9 + 4800)
        << "rendered more than 100 ms ahead";
    EXPECT_LE(rig.speaker->mostAhead(), 960 + 240);
}

TEST(StreamSpeaker, ForegroundTonesFollowEachOtherWithoutGapOnARealTimeCard) {
    // A generous slack: this checks the timeline, not how fast the test machine wakes threads.
    Rig rig(true, 60 * kMs);
    for (int i = 0; i < 20; ++i) {
        rig.queue->play(i % 2 ? 2000 : 1000, 0.05);
    }
    rig.playOut();
    const Frames f = rig.tape.copy();
    const Sounding s = sounding(f);
    EXPECT_NEAR(static_cast<double>(s.end - s.begin), 20 * 0.05 * kTick * kSampleRate / 1e9, 3);
    int zeros = 0;
    int longest = 0;
    for (std::size_t i = s.begin; i < s.end; ++i) {
        zeros = f[i] == 0 ? zeros + 1 : 0;
        longest = std::max(longest, zeros);
    }
    EXPECT_LE(longest, 1) << "a gap between tones";
}

TEST(StreamSpeaker, LeadGrowsToCoverASoundServerThatHoldsMoreThanTheBuffer) {
    Rig rig(true, 30 * kMs);
    rig.tape.serverFrames = 3840; // 80 ms
    rig.queue->play(1000, 0.5);
    rig.playOut();
    EXPECT_GE(rig.speaker->lead(), 100 * kMs) << "the next stream must wait out the server";

    // Foreground tones in the next stream follow each other without a gap.
    const std::size_t before = rig.tape.copy().size();
    {
        std::lock_guard lock(rig.tape.mutex);
        rig.tape.drops = 0;
    }
    for (int i = 0; i < 20; ++i) {
        rig.queue->play(i % 2 ? 2000 : 1000, 0.05);
    }
    rig.playOut();
    Frames f = rig.tape.copy();
    f.erase(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(before));
    const Sounding s = sounding(f);
    EXPECT_NEAR(static_cast<double>(s.end - s.begin), 20 * 0.05 * kTick * kSampleRate / 1e9, 3);
}

TEST(StreamSpeaker, SleepsWhileSilentAndTheClockRunsOn) {
    Rig rig(false);
    rig.queue->setBackground();
    rig.queue->play(500, 1);
    rig.playOut();
    const int writes = rig.tape.writeCount();
    const Nanos mono0 = rig.mono.now();
    const Nanos clock0 = rig.clock->now();
    rig.clock->sleepUntil(clock0 + 150 * kMs);
    const Nanos spent = rig.mono.now() - mono0;
    EXPECT_GE(spent, 150 * kMs);
    EXPECT_LT(spent, 400 * kMs) << "the clock stalled while silent";
    EXPECT_EQ(rig.tape.writeCount(), writes) << "the device was fed while nothing sounds";

    // The next tone starts a new stream, again one lead after it is given.
    rig.queue->play(500, 1);
    rig.playOut();
    EXPECT_GT(rig.tape.writeCount(), writes);
}

TEST(StreamSpeaker, SilenceStopsTheToneAtOnceAndDropsTheWaitingOnes) {
    Rig rig(true);
    rig.queue->setBackground();
    rig.queue->play(440, 20); // more than a second
    rig.queue->play(880, 20);
    rig.clock->sleepUntil(rig.clock->now() + 100 * kMs);
    rig.queue->silence();
    const std::size_t atSilence = rig.tape.copy().size();
    rig.clock->sleepUntil(rig.clock->now() + 200 * kMs);
    const Frames f = rig.tape.copy();
    ASSERT_GE(f.size(), atSilence);
    const auto last = sounding(f).end;
    EXPECT_LE(last, atSilence + 240) << "sound went on after silence";
    EXPECT_GE(rig.tape.drops, 1);
}

TEST(StreamSpeaker, ADeviceThatFailsLeavesASilentSpeakerOnTheMonotonicClock) {
    Rig rig(false);
    {
        std::lock_guard lock(rig.tape.mutex);
        rig.tape.failing = true;
    }
    rig.queue->setBackground();
    rig.queue->play(440, 2);
    const Nanos mono0 = rig.mono.now();
    const Nanos clock0 = rig.clock->now();
    rig.clock->sleepUntil(clock0 + 100 * kMs);
    EXPECT_GE(rig.mono.now() - mono0, 100 * kMs);
    rig.queue->play(440, 2);
    EXPECT_TRUE(rig.tape.copy().empty());
}

} // namespace
} // namespace zendrak::test
