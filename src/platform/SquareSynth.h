#pragma once
// The speaker's waveform, with no sound card in sight: a timeline of tones, each given as a span
// of sample frames, rendered into 48 kHz mono 16-bit frames.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "console/Ports.h"

namespace zendrak {

constexpr int kSampleRate = 48000; // frames per second

// The frame at which a moment falls, counted from the moment of frame 0 (rounded to the
// nearest frame). Every tone edge goes through this one mapping of absolute time, so tones
// given back to back never drift, however their lengths round.
std::int64_t framesAt(Nanos sinceFrameZero);

class SquareSynth {
  public:
    // Peak of the square wave: about 40 % of full scale.
    static constexpr double kAmplitude = 0.4 * 32767.0;

    // Adds a tone from frame begin (inclusive) to end (exclusive). Tones come in time order;
    // a part that lies before the frames already rendered is cut off.
    void add(int frequency, std::int64_t begin, std::int64_t end);
    // Renders the next frames and moves on by as many.
    void render(std::int16_t* out, std::size_t frames);
    // Drops every tone; what follows is silence.
    void clear();
    // Moves on to frame at without rendering what lies before it (sound that came too late to
    // be heard); a tone sounding there goes on from it.
    void skipTo(std::int64_t at);

    // Moves back to frame at, to render again from there what was silence: only while no tone
    // is left to render, and never before the last tone's end. Returns the frame it is at.
    std::int64_t rewindTo(std::int64_t at);

    // The next frame to render.
    std::int64_t position() const { return position_; }
    // No tone is left to render.
    bool idle() const { return tones_.empty(); }
    // The end of the last tone added (0 before any).
    std::int64_t lastEnd() const { return lastEnd_; }

  private:
    struct Span {
        int frequency;
        std::int64_t begin;
        std::int64_t end;
    };
    // The next frame of the tone's wave, its phase step a frame dt (its frequency over the rate).
    double sample(double dt);

    std::deque<Span> tones_;
    std::int64_t position_ = 0;
    std::int64_t lastEnd_ = 0;
    // Where the wave stands in its period, 0..1; 0 is the rising edge. It runs on from tone to
    // tone and starts at 0 after a silence.
    double phase_ = 0;
};

} // namespace zendrak
