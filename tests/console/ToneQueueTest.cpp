// When tones sound: both modes on the fake clock, the limit of 38 waiting tones.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/SquareSynth.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

constexpr double kTick = 1e9 / 18.2;

// A console on a clock of the test's own, one that wakes its sleepers late.
template <class LateClock> struct LateConsole {
    LateClock clock;
    ScriptedKeys keys;
    CountingDisplay display;
    RecordingSpeaker speaker;
    Console con{keys, display, speaker, clock};
};

TEST(Tones, ForegroundPlaysBackToBackAndWaitsForAllButTheLast) {
    Headless h;
    h.console.playTone(440, 1);
    EXPECT_EQ(h.clock.now(), 0) << "the first tone does not wait";
    h.console.playTone(550, 2);
    EXPECT_NEAR(static_cast<double>(h.clock.now()), kTick, 1) << "waited for the first";
    h.console.playTone(660, 0.5);
    EXPECT_NEAR(static_cast<double>(h.clock.now()), 3 * kTick, 1);
    ASSERT_EQ(h.speaker.tones.size(), 3u);
    EXPECT_EQ(h.speaker.tones[1].start, h.speaker.tones[0].end);
    EXPECT_EQ(h.speaker.tones[2].start, h.speaker.tones[1].end);
    EXPECT_NEAR(static_cast<double>(h.speaker.tones[2].end), 3.5 * kTick, 1);
}

TEST(Tones, OpeningSweepLastsItsExactLength) {
    Headless h;
    playOpeningSweep(h.console);
    ASSERT_EQ(h.speaker.tones.size(), 522u);
    EXPECT_NEAR(static_cast<double>(h.speaker.tones.back().end) / 1e9, 522 * 0.05 / 18.2, 1e-6);
    EXPECT_EQ(h.speaker.tones.back().frequency, 460);
}

TEST(Tones, CallerWokenLateStartsWhereTheToneBeforeEnded) {
    // A clock that oversleeps every wait by 70 microseconds.
    struct LateClock : FakeClock {
        void sleepUntil(Nanos deadline) override { FakeClock::sleepUntil(deadline + 70'000); }
    };
    LateConsole<LateClock> late;
    for (int i = 0; i < 522; ++i) {
        late.con.playTone(200, 0.05);
    }
    EXPECT_NEAR(static_cast<double>(late.speaker.tones.back().end) / 1e9, 522 * 0.05 / 18.2, 1e-6)
        << "waking late must not stretch the sweep";
}

TEST(Tones, SweepStaysWholeWhateverTheWakeUpJitter) {
    // Every wait oversleeps by 0 to 5 ms at random, more than one tone of 0.05 tick (2.75 ms):
    // a tone asked for just after the one before has ended, its samples not yet played, must
    // still follow it exactly.
    struct JitterClock : FakeClock {
        std::mt19937 random{20261223};
        void sleepUntil(Nanos deadline) override {
            FakeClock::sleepUntil(deadline +
                                  std::uniform_int_distribution<Nanos>(0, 5'000'000)(random));
        }
    };
    LateConsole<JitterClock> late;
    const std::vector<PlayedTone>& tones = late.speaker.tones;
    for (int i = 0; i < 522; ++i) {
        late.con.playTone(i % 2 ? 300 : 240, 0.05);
    }
    ASSERT_EQ(tones.size(), 522u);
    // Heard as a sound card would play the timeline: 48 kHz frames of the square waves.
    SquareSynth synth;
    for (const PlayedTone& t : tones) {
        synth.add(t.frequency, framesAt(t.start), framesAt(t.end));
    }
    std::vector<std::int16_t> frames(static_cast<std::size_t>(synth.lastEnd()) + 4800);
    synth.render(frames.data(), frames.size());
    const auto first = std::find_if(frames.begin(), frames.end(), [](auto s) { return s != 0; });
    const auto last = std::find_if(frames.rbegin(), frames.rend(), [](auto s) { return s != 0; });
    ASSERT_NE(first, frames.end());
    const auto length = static_cast<double>(frames.rend() - last - (first - frames.begin()));
    // 522 tones of 0.05 tick last 1.434 s: 68835 frames at 48 kHz.
    EXPECT_NEAR(length, 522 * 0.05 / 18.2 * kSampleRate, 1.5);
    int run = 0;
    int longest = 0;
    for (auto it = first; it != last.base(); ++it) {
        run = *it == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, kSampleRate / 1000) << "a silence of over 1 ms inside the sweep";
}

TEST(Tones, AGapOfSilenceStartsTheNextToneNowAndAShortLatenessDoesNot) {
    // Asked for 5 ticks after the tone before ended, or 25 ms: the chain has fallen silent.
    // Asked for 15 ms after its end, the tone before is still to be heard: it follows on.
    const Nanos kEnd = static_cast<Nanos>(kTick);
    for (const Nanos late : {static_cast<Nanos>(5 * kTick), Nanos{25'000'000}}) {
        SCOPED_TRACE(late);
        Headless h;
        h.console.playTone(440, 1);
        h.clock.advance(kEnd + late);
        h.console.playTone(440, 1);
        EXPECT_EQ(h.speaker.tones[1].start, kEnd + late);
    }
    Headless h;
    h.console.setSoundBackground();
    h.console.playTone(440, 1);
    h.clock.advance(kEnd + 15'000'000);
    h.console.playTone(440, 1);
    EXPECT_EQ(h.speaker.tones[1].start, h.speaker.tones[0].end);
}

TEST(Tones, BackgroundQueuesWithoutWaitingUntil38AreWaiting) {
    Headless h;
    h.console.setSoundBackground();
    h.console.playTone(100, 1); // sounding now
    for (int i = 0; i < 38; ++i) {
        h.console.playTone(200 + i, 1);
    }
    EXPECT_EQ(h.clock.now(), 0) << "38 waiting tones do not block";
    EXPECT_EQ(h.console.tones().waiting(), 38u);
    EXPECT_EQ(h.display.frames, 0);

    h.console.playTone(999, 1);
    // It waited until the oldest waiting tone (the second given) began to sound.
    EXPECT_NEAR(static_cast<double>(h.clock.now()), kTick, 1);
    EXPECT_EQ(h.display.frames, 1) << "the screen is shown before the wait";
    EXPECT_EQ(h.console.tones().waiting(), 38u);
    EXPECT_NEAR(static_cast<double>(h.speaker.tones.back().start), 39 * kTick, 1);
}

TEST(Tones, BackgroundModeStaysOnAndQueuesNothingItself) {
    Headless h;
    h.console.setSoundBackground();
    h.console.setSoundBackground();
    EXPECT_TRUE(h.speaker.tones.empty());
    h.console.playTone(300, 10);
    h.console.playTone(300, 10);
    EXPECT_EQ(h.clock.now(), 0);
    EXPECT_TRUE(h.console.tones().background());
}

} // namespace
} // namespace zendrak::test
