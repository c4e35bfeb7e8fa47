// The waveform rendered offline: pitch, loudness, silence, band limiting and the tick grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Signal.h"
#include "platform/SquareSynth.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

constexpr double kA = SquareSynth::kAmplitude;

Frames renderTone(int frequency, std::int64_t begin, std::int64_t end, std::size_t total) {
    SquareSynth synth;
    synth.add(frequency, begin, end);
    Frames f(total);
    synth.render(f.data(), f.size());
    return f;
}

int largestStep(const Frames& f) {
    int most = 0;
    for (std::size_t i = 1; i < f.size(); ++i) {
        most = std::max(most, std::abs(f[i] - f[i - 1]));
    }
    return most;
}

TEST(SquareSynth, FramesAtRoundsAbsoluteTimeToTheNearestFrame) {
    EXPECT_EQ(framesAt(0), 0);
    EXPECT_EQ(framesAt(1'000'000'000), 48000);
    EXPECT_EQ(framesAt(10'416), 0); // just under half a frame
    EXPECT_EQ(framesAt(10'417), 1); // just over
    EXPECT_EQ(framesAt(-1), 0);
    EXPECT_EQ(framesAt(-1'000'000'000), -48000);
    // Ten hours do not overflow.
    EXPECT_EQ(framesAt(36'000'000'000'000), 36'000LL * 48000);
}

TEST(SquareSynth, PlaysEachFrequencyAtItsPitchAndLoudness) {
    for (const int hz : {37, 55, 440, 1000, 4000, 7900, 10000, 20000}) {
        SCOPED_TRACE(hz);
        const Frames f = renderTone(hz, 0, kSampleRate, kSampleRate);
        EXPECT_NEAR(pitch(f, 0, f.size()), hz, 1.5);
        const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
        // A two-sided wave at about 40 % of full scale.
        EXPECT_NEAR(*hi, kA * (hz > 8000 ? 4 / std::numbers::pi : 1), 0.02 * kA);
        EXPECT_NEAR(*lo, -kA * (hz > 8000 ? 4 / std::numbers::pi : 1), 0.02 * kA);
    }
}

TEST(SquareSynth, IsSilentAtAndAboveTheNyquistLimit) {
    for (const int hz : {24000, 24001, 32767}) {
        SCOPED_TRACE(hz);
        const Frames f = renderTone(hz, 0, 4800, 4800);
        EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](std::int16_t s) { return s == 0; }));
    }
}

TEST(SquareSynth, SoundsExactlyItsFramesAndRestsAtZeroWithoutOffset) {
    const Frames f = renderTone(440, 1000, 49000, 60000);
    const Sounding s = sounding(f);
    EXPECT_EQ(s.begin, 1001u) << "the first frame is the middle of the rising edge";
    EXPECT_EQ(s.end, 49000u);
    double sum = 0;
    for (std::size_t i = 1000; i < 49000; ++i) {
        sum += f[i];
    }
    EXPECT_LT(std::abs(sum / 48000), 0.01 * kA) << "no offset while it sounds";
}

TEST(SquareSynth, EdgesAreBandLimited) {
    // A naive square jumps by twice its peak in one frame; each edge here is spread over two
    // frames, the larger part at most 1.5 times the peak.
    for (const int hz : {37, 100, 1000, 2500, 7000, 12000}) {
        SCOPED_TRACE(hz);
        EXPECT_LE(largestStep(renderTone(hz, 0, kSampleRate, kSampleRate)), kA * 1.51);
    }
    // The harmonics of 2500 Hz above the Nyquist limit fold back onto 500 Hz (the 19th),
    // 5500 Hz (the 17th) and 10500 Hz (the 15th); a naive square puts 1/19, 1/17 and 1/15 of
    // its fundamental there.
    const Frames f = renderTone(2500, 0, kSampleRate, kSampleRate);
    const double fundamental = strength(f, 0, f.size(), 2500);
    EXPECT_NEAR(fundamental, 4 / std::numbers::pi * kA, 0.05 * kA);
    for (const double alias : {500.0, 5500.0, 10500.0}) {
        SCOPED_TRACE(alias);
        EXPECT_LT(strength(f, 0, f.size(), alias), fundamental / 100);
    }
}

TEST(SquareSynth, PhaseRunsOnFromToneToToneAndAcrossRenderCalls) {
    SquareSynth whole;
    whole.add(440, 0, 9000);
    Frames one(9000);
    whole.render(one.data(), one.size());

    SquareSynth split;
    split.add(440, 0, 1234);
    split.add(440, 1234, 9000);
    Frames pieces(9000);
    for (std::size_t at = 0; at < pieces.size(); at += 240) {
        split.render(pieces.data() + at, std::min<std::size_t>(240, pieces.size() - at));
    }
    EXPECT_EQ(one, pieces);
}

TEST(SquareSynth, CutsWhatLiesBeforeTheFramesRenderedAndClearsAtOnce) {
    SquareSynth synth;
    Frames f(1000);
    synth.render(f.data(), 500);
    synth.add(1000, 100, 800); // its first 400 frames are already past
    synth.render(f.data() + 500, 200);
    EXPECT_EQ(synth.position(), 700);
    EXPECT_FALSE(synth.idle());
    EXPECT_NE(f[501], 0) << "it sounds from the frame it reached";
    synth.clear();
    EXPECT_TRUE(synth.idle());
    synth.render(f.data() + 700, 300);
    EXPECT_TRUE(std::all_of(f.begin() + 700, f.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(SquareSynth, OpeningSweepKeepsTheTickGrid) {
    // The tone queue decides the times on a fake clock; the frames come from those times alone.
    Headless h;
    playOpeningSweep(h.console);
    ASSERT_EQ(h.speaker.tones.size(), 522u);
    SquareSynth synth;
    for (const PlayedTone& t : h.speaker.tones) {
        const std::int64_t begin = framesAt(t.start);
        const std::int64_t end = framesAt(t.end);
        ASSERT_TRUE(end - begin == 131 || end - begin == 132) << end - begin;
        synth.add(t.frequency, begin, end);
    }
    Frames f(80000);
    synth.render(f.data(), f.size());
    const Sounding s = sounding(f);
    // 26.1 ticks are 1.434 s, 68835 frames: not a frame more.
    EXPECT_EQ(framesAt(h.speaker.tones.back().end), 68835);
    EXPECT_LE(s.end, 68835u);
    EXPECT_GE(s.end, 68834u);
    // A tone is shorter than a period of its wave, so the pitch is taken over 20 pairs at a
    // time, where the wave runs on at the mean of their frequencies.
    for (int first = 0; first < 261; first += 20) {
        const int last = std::min(first + 20, 261);
        const auto a = static_cast<std::size_t>(framesAt(h.speaker.tones[2 * first].start));
        const auto b = static_cast<std::size_t>(framesAt(h.speaker.tones[2 * last - 1].end));
        SCOPED_TRACE(first);
        EXPECT_NEAR(pitch(f, a, b), 140 + (first + last - 1) / 2.0 + 30,
                    3 + kSampleRate / static_cast<double>(b - a));
    }
}

} // namespace
} // namespace zendrak::test
