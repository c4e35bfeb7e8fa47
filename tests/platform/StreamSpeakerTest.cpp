// The audio thread and its clock, over a made-up device that either swallows every frame at
// once (like ALSA's null and file devices) or takes them at the pace of a real card. These run
// in real time, a few tenths of a second each.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Signal.h"
#include "console/ToneQueue.h"
#include "platform/StreamSpeaker.h"
#include "platform/SystemClock.h"

namespace zendrak::test {
namespace {

constexpr double kTick = 1e9 / 18.2;
constexpr Nanos kMs = 1'000'000;

// What the device was given, shared with the test after the speaker owns the device (and with
// an audio thread left behind, so it outlives both).
struct Tape {
    std::mutex mutex;
    std::condition_variable changed;
    Frames frames;                    // every frame written, streams one after the other
    int drops = 0;                    // streams stopped
    std::vector<std::size_t> dropsAt; // the frames written when each stream stopped
    int writes = 0;
    // The device's buffer, and how far ahead of those played it has silence written: as small
    // as a card's short buffer, or with room for the tones written far ahead.
    std::size_t buffer = 960;
    std::size_t latency = 960;
    // Frames it counts as held beyond those written and not played, as a sound server counts
    // its own queue.
    std::int64_t heldBeyond = 0;
    bool failing = false;
    bool rewinds = false;  // takes back frames written and not yet played, as a card does
    bool realTime = false; // plays 48 kHz from a stream's first frame, holds `buffer` frames
    bool stalled = false;  // takes nothing and plays nothing, like a stopped sound server
    bool hung = false;     // its next wait does not come back until it is cleared
    int closes = 0;
    int opens = 0;

    Frames copy() {
        std::lock_guard lock(mutex);
        return frames;
    }
    int writeCount() {
        std::lock_guard lock(mutex);
        return writes;
    }
    // Waits until a device on the tape has been closed, at most the given time.
    bool waitClosed(std::chrono::nanoseconds timeout) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return closes > 0; });
    }
    void set(bool Tape::*flag, bool value) {
        {
            std::lock_guard lock(mutex);
            this->*flag = value;
        }
        changed.notify_all();
    }
};

class TapeDevice final : public PcmDevice {
  public:
    explicit TapeDevice(std::shared_ptr<Tape> tape) : tape_(std::move(tape)) {}
    ~TapeDevice() override {
        {
            std::lock_guard lock(tape_->mutex);
            ++tape_->closes;
        }
        tape_->changed.notify_all();
    }
    std::size_t bufferFrames() const override { return tape_->buffer; }
    std::size_t chunkFrames() const override { return 240; }
    std::size_t latencyFrames() const override { return tape_->latency; }
    std::int64_t waitForRoom(int timeoutMs) override {
        std::unique_lock lock(tape_->mutex);
        tape_->changed.wait(lock, [this] { return !tape_->hung; });
        if (tape_->failing) {
            return -1;
        }
        const Nanos until = mono_.now() + timeoutMs * kMs;
        while (roomLocked() < 240 && mono_.now() < until) {
            tape_->changed.wait_for(lock, std::chrono::milliseconds(1));
        }
        return roomLocked();
    }
    std::int64_t write(const std::int16_t* frames, std::size_t count) override {
        std::lock_guard lock(tape_->mutex);
        if (tape_->failing) {
            return -1;
        }
        const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(count), roomLocked());
        if (tape_->realTime && streamed_ == 0 && n > 0) {
            started_ = mono_.now();
        }
        tape_->frames.insert(tape_->frames.end(), frames, frames + n);
        ++tape_->writes;
        streamed_ += n;
        return n;
    }
    void drop() override {
        std::lock_guard lock(tape_->mutex);
        ++tape_->drops;
        tape_->dropsAt.push_back(tape_->frames.size());
        streamed_ = 0;
    }
    bool rewinds() const override { return tape_->rewinds; }
    std::int64_t rewind(std::size_t count) override {
        std::lock_guard lock(tape_->mutex);
        const auto held = static_cast<std::int64_t>(tape_->buffer) - roomLocked();
        const auto n =
            std::min(static_cast<std::int64_t>(count), tape_->realTime ? held : streamed_);
        tape_->frames.resize(tape_->frames.size() - static_cast<std::size_t>(n));
        streamed_ -= n;
        return n;
    }

  private:
    std::int64_t roomLocked() {
        const Nanos now = mono_.now();
        if (tape_->stalled) {
            // Nothing is played while stalled: the stream's time stands still.
            started_ += now - lastLook_;
            lastLook_ = now;
            return 0;
        }
        lastLook_ = now;
        const auto buffer = static_cast<std::int64_t>(tape_->buffer);
        if (!tape_->realTime || streamed_ == 0) {
            return buffer;
        }
        const std::int64_t played = (now - started_) * kSampleRate / 1'000'000'000;
        return buffer - std::clamp<std::int64_t>(streamed_ - played + tape_->heldBeyond, 0, buffer);
    }

    std::shared_ptr<Tape> tape_;
    SystemClock mono_;
    std::int64_t streamed_ = 0;
    Nanos started_ = 0;
    Nanos lastLook_ = 0;
};

// A device with room for 200 ms and silence written 20 ms ahead, as the sound card's.
constexpr std::size_t kDeepBuffer = 9600;

struct Rig {
    // reopens: the speaker opens its device itself and may open it again. buffer: the device's
    // (its latency stays 960 frames). rewinds: the device takes back frames written.
    explicit Rig(bool realTime, Nanos slack = StreamSpeaker::kDefaultSlack, bool reopens = false,
                 std::size_t buffer = 960, bool rewinds = false) {
        tape->realTime = realTime;
        tape->buffer = buffer;
        tape->rewinds = rewinds;
        if (reopens) {
            speaker = std::make_unique<StreamSpeaker>(
                [t = tape] {
                    std::lock_guard lock(t->mutex);
                    ++t->opens;
                    return std::make_unique<TapeDevice>(t);
                },
                slack);
        } else {
            speaker = std::make_unique<StreamSpeaker>(std::make_unique<TapeDevice>(tape), slack);
        }
        EXPECT_EQ(speaker->waitOpened(1000 * kMs), StreamSpeaker::State::playing);
        queue = std::make_unique<ToneQueue>(clock, *speaker, nullptr);
    }
    // Waits until the tones given are played out and the stream stops.
    void playOut() {
        clock.sleepUntil(queue->end() + speaker->lead() + 200 * kMs);
        std::unique_lock lock(tape->mutex);
        if (!tape->changed.wait_for(lock, std::chrono::seconds(2),
                                    [this] { return tape->drops > 0; })) {
            ADD_FAILURE() << "the stream never stopped";
        }
    }
    std::shared_ptr<Tape> tape = std::make_shared<Tape>();
    SystemClock clock;
    std::unique_ptr<StreamSpeaker> speaker;
    std::unique_ptr<ToneQueue> queue;
};

// The frames the device took from `from` on: one tone of a tick at 700 Hz, with no trace of
// `absent` Hz in it (0: none looked for).
// within: how many frames the tone's length may be off by (a stream started afresh on a slow
// build may begin a frame or so late).
::testing::AssertionResult oneTickAt700Hz(Tape& tape, std::size_t from, double absent = 0,
                                          double within = 3) {
    const Frames all = tape.copy();
    const Frames after(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    const Sounding t = sounding(after);
    if (t.end <= t.begin) {
        return ::testing::AssertionFailure() << "no sound after the device moved again";
    }
    const double length = static_cast<double>(t.end - t.begin);
    const double hz = pitch(after, t.begin, t.end);
    const double trace = absent > 0 ? strength(after, t.begin, t.end, absent) : 0;
    if (std::abs(length - kTick * kSampleRate / 1e9) > within || std::abs(hz - 700) > 10 ||
        trace >= 0.05 * SquareSynth::kAmplitude) {
        return ::testing::AssertionFailure()
               << length << " frames at " << hz << " Hz, " << trace << " of " << absent << " Hz";
    }
    return ::testing::AssertionSuccess();
}

TEST(StreamSpeaker, PlaysBackgroundTonesWhereTheClockPutThem) {
    Rig rig(false);
    rig.queue->setBackground();
    rig.queue->play(440, 2);
    rig.queue->play(880, 2);
    rig.playOut();
    const Frames f = rig.tape->copy();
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
    const Nanos start = rig.clock.now();
    rig.queue->setBackground();
    rig.queue->play(300, 9); // about half a second
    rig.clock.sleepUntil(start + 300 * kMs);
    const Nanos spent = rig.clock.now() - start;
    const auto written = static_cast<double>(rig.tape->copy().size());
    // The buffer and a chunk ahead of real time, no more.
    EXPECT_LE(written, static_cast<double>(spent) * kSampleRate / 1e9 + 960 + 240 + 240)
        << "rendered ahead of time";
    EXPECT_GE(written, 0.2 * kSampleRate) << "fell behind real time";
}

// Given tones are final up to their end (a tone given later starts no earlier), so on a device
// with room they go 100 ms ahead of real time, and at least 40 ms of them (less the chunk the
// thread's wake-up may fall within) stay written ahead.
TEST(StreamSpeaker, WritesTheTonesGivenUpTo100MsAheadOnADeviceWithRoom) {
    Rig rig(false, StreamSpeaker::kDefaultSlack, false, kDeepBuffer);
    const Nanos start = rig.clock.now();
    rig.queue->setBackground();
    rig.queue->play(300, 9); // about half a second
    for (const Nanos at : {150 * kMs, 300 * kMs}) {
        rig.clock.sleepUntil(start + at);
        const double played = static_cast<double>(rig.clock.now() - start) * kSampleRate / 1e9;
        const auto written = static_cast<double>(rig.tape->copy().size());
        EXPECT_LE(written, played + 4800 + 240 + 240) << "written more than 100 ms ahead";
        EXPECT_GE(written, played + 1920 - 240) << "not written ahead beyond the latency";
    }
}

// The silence after a tone is written whole once the device has played the tone; a tone given
// then is not put behind it but starts a fresh stream, one lead after it was given.
TEST(StreamSpeaker, AToneGivenInTheSilenceAfterTheLastIsHeardOneLeadAfterItsTime) {
    Rig rig(true, StreamSpeaker::kDefaultSlack, false, kDeepBuffer);
    rig.queue->setBackground();
    rig.queue->play(440, 1);
    rig.clock.sleepUntil(rig.queue->end() + rig.speaker->lead() + 40 * kMs);
    const std::size_t before = rig.tape->copy().size();
    rig.queue->play(700, 1);
    rig.playOut();
    std::size_t fresh = 0;
    {
        std::lock_guard lock(rig.tape->mutex);
        const auto it = std::find_if(rig.tape->dropsAt.begin(), rig.tape->dropsAt.end(),
                                     [&](std::size_t at) { return at >= before; });
        ASSERT_NE(it, rig.tape->dropsAt.end());
        fresh = *it;
    }
    const Frames all = rig.tape->copy();
    const Frames after(all.begin() + static_cast<std::ptrdiff_t>(fresh), all.end());
    const Sounding t = sounding(after);
    const auto leadFrames = static_cast<std::size_t>(framesAt(rig.speaker->lead()));
    EXPECT_LE(t.begin, leadFrames + 1) << "the tone waited behind the silence written";
    EXPECT_GE(t.begin + 480, leadFrames);
    EXPECT_NEAR(pitch(after, t.begin, t.end), 700, 10);
}

// Where the device takes back frames written, the silence after a tone runs ahead as far as it
// holds, and a tone given in it replaces it from the tone's frame on: the stream goes on, and
// the tones lie as far apart as their times.
TEST(StreamSpeaker, AToneGivenInTheSilenceTakesItBackOnADeviceThatCan) {
    Rig rig(true, StreamSpeaker::kDefaultSlack, false, kDeepBuffer, true);
    rig.queue->setBackground();
    const Nanos first = rig.clock.now();
    rig.queue->play(440, 1);
    // Played out, its hangover not yet: the silence after it is all written.
    rig.clock.sleepUntil(rig.queue->end() + rig.speaker->lead() + 50 * kMs);
    const Nanos second = rig.clock.now();
    rig.queue->play(700, 1);
    rig.playOut();
    const Frames all = rig.tape->copy();
    {
        std::lock_guard lock(rig.tape->mutex);
        EXPECT_EQ(rig.tape->drops, 1) << "the stream stopped between the tones";
    }
    const Sounding s = sounding(all);
    const auto leadFrames = static_cast<std::size_t>(framesAt(rig.speaker->lead()));
    EXPECT_LE(s.begin, leadFrames + 1);
    EXPECT_GE(s.begin + 480, leadFrames);
    const double tick = kTick * kSampleRate / 1e9;
    const auto firstEnd = s.begin + static_cast<std::size_t>(tick);
    EXPECT_NEAR(pitch(all, s.begin, firstEnd), 440, 10);
    const Frames rest(all.begin() + static_cast<std::ptrdiff_t>(firstEnd + 2), all.end());
    const Sounding t = sounding(rest);
    EXPECT_NEAR(static_cast<double>(t.begin + firstEnd + 2 - s.begin),
                static_cast<double>(second - first) * kSampleRate / 1e9, 2)
        << "the second tone is not where its time puts it";
    EXPECT_TRUE(oneTickAt700Hz(*rig.tape, firstEnd + 2));
}

// A sound server may count more frames as held than the stream has written and not played
// (its own queue among them): a short tone, whose silence follows at once, is no failure.
TEST(StreamSpeaker, ADeviceThatCountsMoreHeldThanWrittenGoesOnPlaying) {
    Rig rig(true, StreamSpeaker::kDefaultSlack, false, kDeepBuffer);
    rig.tape->heldBeyond = 1900;
    rig.queue->setBackground();
    rig.queue->play(440, 0.05);
    rig.playOut();
    EXPECT_EQ(rig.speaker->state(), StreamSpeaker::State::playing);
    const std::size_t before = rig.tape->copy().size();
    rig.queue->play(700, 1);
    rig.playOut();
    // The device is kept and the tone heard whole but for its first millisecond or so: a fresh
    // stream on a slow (sanitized) build starts that late, and this checks the device, not the
    // thread's wake-up.
    EXPECT_TRUE(oneTickAt700Hz(*rig.tape, before, 0, 0.05 * kTick * kSampleRate / 1e9));
}

TEST(StreamSpeaker, ForegroundTonesFollowEachOtherWithoutGapOnARealTimeCard) {
    // A generous slack: this checks the timeline, not how fast the test machine wakes threads.
    Rig rig(true, 60 * kMs);
    for (int i = 0; i < 20; ++i) {
        rig.queue->play(i % 2 ? 2000 : 1000, 0.05);
    }
    rig.playOut();
    const Frames f = rig.tape->copy();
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

TEST(StreamSpeaker, SleepsWhileSilent) {
    Rig rig(false);
    rig.queue->setBackground();
    rig.queue->play(500, 1);
    rig.playOut();
    const int writes = rig.tape->writeCount();
    rig.clock.sleepUntil(rig.clock.now() + 150 * kMs);
    EXPECT_EQ(rig.tape->writeCount(), writes) << "the device was fed while nothing sounds";

    // The next tone starts a new stream, again one lead after it is given.
    rig.queue->play(500, 1);
    rig.playOut();
    EXPECT_GT(rig.tape->writeCount(), writes);
}

TEST(StreamSpeaker, SilenceStopsTheToneAtOnceAndDropsTheWaitingOnes) {
    Rig rig(true);
    rig.queue->setBackground();
    rig.queue->play(440, 20); // more than a second
    rig.queue->play(880, 20);
    rig.clock.sleepUntil(rig.clock.now() + 100 * kMs);
    rig.queue->silence();
    const std::size_t atSilence = rig.tape->copy().size();
    rig.clock.sleepUntil(rig.clock.now() + 200 * kMs);
    const Frames f = rig.tape->copy();
    ASSERT_GE(f.size(), atSilence);
    const auto last = sounding(f).end;
    EXPECT_LE(last, atSilence + 240) << "sound went on after silence";
    EXPECT_GE(rig.tape->drops, 1);
}

TEST(StreamSpeaker, ADeviceThatFailsLeavesItSilent) {
    Rig rig(false);
    rig.tape->set(&Tape::failing, true);
    rig.queue->setBackground();
    rig.queue->play(440, 2);
    EXPECT_TRUE(rig.tape->waitClosed(std::chrono::seconds(2)))
        << "the failed device was not closed";
    EXPECT_EQ(rig.speaker->state(), StreamSpeaker::State::silent);
    rig.queue->play(440, 2);
    EXPECT_TRUE(rig.tape->copy().empty());
}

TEST(StreamSpeaker, AStalledDeviceHoldsNothingBackAndSoundPicksUpWhenItMoves) {
    Rig rig(true);
    rig.queue->setBackground();
    rig.queue->play(440, 2);
    rig.clock.sleepUntil(rig.clock.now() + 40 * kMs);
    rig.tape->set(&Tape::stalled, true);
    // The game goes on: foreground tones keep their time while the device takes nothing.
    ToneQueue foreground(rig.clock, *rig.speaker, nullptr);
    const Nanos before = rig.clock.now();
    for (int i = 0; i < 40; ++i) {
        foreground.play(2000, 0.05);
    }
    rig.clock.sleepUntil(foreground.end());
    const Nanos spent = rig.clock.now() - before;
    EXPECT_LT(spent, 40 * 0.05 * kTick + 200 * kMs) << "the tones waited on the device";
    rig.clock.sleepUntil(rig.clock.now() + 250 * kMs); // all of that is in the past now
    const std::size_t atResume = rig.tape->copy().size();
    rig.tape->set(&Tape::stalled, false);
    rig.queue->setBackground();
    rig.queue->play(700, 1);
    rig.playOut();
    // Written after the device moved again: only the tone given then, whole; the tones of the
    // stalled time (the rest of the 440 Hz one, the 2000 Hz ones) are gone.
    EXPECT_TRUE(oneTickAt700Hz(*rig.tape, atResume, 2000));
}

TEST(StreamSpeaker, ADeviceThatNeverTakesAFrameIsGivenUp) {
    Rig rig(true, StreamSpeaker::kDefaultSlack, true);
    rig.tape->set(&Tape::stalled, true);
    rig.queue->setBackground();
    rig.queue->play(440, 60);
    EXPECT_TRUE(rig.tape->waitClosed(std::chrono::nanoseconds(StreamSpeaker::kStuck) +
                                     std::chrono::seconds(2)));
    EXPECT_EQ(rig.speaker->state(), StreamSpeaker::State::silent);
    EXPECT_EQ(rig.tape->opens, 1);
}

TEST(StreamSpeaker, ALongStallClosesTheDeviceAndSoundPicksUpOnItOpenedAfresh) {
    Rig rig(true, StreamSpeaker::kDefaultSlack, true);
    rig.queue->setBackground();
    rig.queue->play(440, 40);
    rig.clock.sleepUntil(rig.clock.now() + 50 * kMs);
    rig.tape->set(&Tape::stalled, true);
    EXPECT_TRUE(rig.tape->waitClosed(std::chrono::nanoseconds(StreamSpeaker::kStuck) +
                                     std::chrono::seconds(2)));
    rig.tape->set(&Tape::stalled, false);
    rig.clock.sleepUntil(rig.clock.now() + 20 * kMs);
    const std::size_t atResume = rig.tape->copy().size();
    {
        std::lock_guard lock(rig.tape->mutex);
        rig.tape->drops = 0;
    }
    rig.queue->silence(); // the 440 Hz tone still sounds on the clock: stop it
    rig.queue->play(700, 1);
    rig.playOut();
    EXPECT_EQ(rig.tape->opens, 2);
    EXPECT_EQ(rig.speaker->state(), StreamSpeaker::State::playing);
    EXPECT_TRUE(oneTickAt700Hz(*rig.tape, atResume)) << "on the device opened afresh";
}

TEST(StreamSpeaker, ClosesWithinItsBoundWhenTheDeviceNeverComesBack) {
    Rig rig(true);
    rig.queue->setBackground();
    rig.queue->play(440, 20);
    rig.clock.sleepUntil(rig.clock.now() + 30 * kMs);
    rig.tape->set(&Tape::hung, true); // the audio thread's next wait never returns
    rig.clock.sleepUntil(rig.clock.now() + 30 * kMs);
    rig.queue->silence();
    const Nanos before = rig.clock.now();
    rig.speaker.reset();
    const Nanos took = rig.clock.now() - before;
    EXPECT_GE(took, StreamSpeaker::kCloseBound - 5 * kMs) << "the thread cannot have ended";
    EXPECT_LT(took, StreamSpeaker::kCloseBound + 200 * kMs) << "the end waited on the device";
    // The thread left behind still owns its device: let it go, and it closes it.
    rig.tape->set(&Tape::hung, false);
    EXPECT_TRUE(rig.tape->waitClosed(std::chrono::seconds(2)));
}

} // namespace
} // namespace zendrak::test
