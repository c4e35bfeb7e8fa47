#include "platform/SquareSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zendrak {

std::int64_t framesAt(Nanos sinceFrameZero) {
    // Whole seconds and the rest apart, so that hours of sound cannot overflow.
    constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
    const std::int64_t seconds = sinceFrameZero / kNanosPerSecond;
    std::int64_t rest = sinceFrameZero % kNanosPerSecond;
    std::int64_t frames = seconds * kSampleRate;
    if (rest < 0) {
        rest += kNanosPerSecond;
        frames -= kSampleRate;
    }
    return frames + (rest * kSampleRate + kNanosPerSecond / 2) / kNanosPerSecond;
}

namespace {

const double kBelowOne = std::nextafter(1.0, 0.0);

// The correction that turns a jump of the naive square into a band-limited step spread over
// the two frames around it (a polynomial band-limited step). t is the phase since the jump,
// dt the phase step of one frame.
// Whether a phase t since a jump lies within a frame's step dt of it, where the step is spread.
bool nearEdge(double t, double dt) {
    return t < dt || t > 1.0 - dt;
}

double stepCorrection(double t, double dt) {
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

// std::lround's rounding (halves away from zero) without its call, for one frame's value.
long roundHalfAway(double x) {
    const auto whole = static_cast<long>(x);
    const double rest = x - static_cast<double>(whole);
    return whole + (rest >= 0.5) - (rest <= -0.5);
}

} // namespace

void SquareSynth::add(int frequency, std::int64_t begin, std::int64_t end) {
    begin = std::max(begin, position_);
    if (!tones_.empty()) {
        begin = std::max(begin, tones_.back().end);
    }
    lastEnd_ = std::max(lastEnd_, end);
    if (end > begin) {
        tones_.push_back({frequency, begin, end});
    }
}

void SquareSynth::clear() {
    tones_.clear();
    lastEnd_ = position_;
    phase_ = 0;
}

void SquareSynth::skipTo(std::int64_t at) {
    if (at <= position_) {
        return;
    }
    position_ = at;
    while (!tones_.empty() && tones_.front().end <= position_) {
        tones_.pop_front();
    }
    phase_ = 0;
}

std::int64_t SquareSynth::rewindTo(std::int64_t at) {
    if (tones_.empty() && at < position_) {
        position_ = std::max(at, lastEnd_);
        phase_ = 0;
    }
    return position_;
}

double SquareSynth::sample(double dt) {
    if (dt >= 0.5) {
        // At or above the Nyquist limit nothing of the tone can be played.
        return 0.0;
    }
    double value = 0;
    if (dt * 3.0 >= 0.5) {
        // Every harmonic but the fundamental lies above the Nyquist limit: the band-limited
        // square is its fundamental alone.
        value = 4.0 / std::numbers::pi * std::sin(2.0 * std::numbers::pi * phase_);
    } else {
        // The phase since the falling edge, taken on the same side of it as the naive value:
        // phase + 0.5 may round up to 1 just below the edge.
        const bool high = phase_ < 0.5;
        const double falling = high ? std::min(phase_ + 0.5, kBelowOne) : phase_ - 0.5;
        value = high ? 1.0 : -1.0;
        value += stepCorrection(phase_, dt);
        value -= stepCorrection(falling, dt);
    }
    phase_ += dt;
    if (phase_ >= 1.0) {
        phase_ -= 1.0;
    }
    return value;
}

void SquareSynth::render(std::int16_t* out, std::size_t frames) {
    // Span by span: a silence is filled at once, a tone's frames computed without looking at
    // the list of tones each frame.
    const std::int64_t stop = position_ + static_cast<std::int64_t>(frames);
    while (position_ < stop) {
        while (!tones_.empty() && tones_.front().end <= position_) {
            tones_.pop_front();
        }
        if (tones_.empty() || tones_.front().begin > position_) {
            const std::int64_t until = tones_.empty() ? stop : std::min(stop, tones_.front().begin);
            out = std::fill_n(out, until - position_, std::int16_t{0});
            position_ = until;
            phase_ = 0;
            continue;
        }
        const double dt = tones_.front().frequency / static_cast<double>(kSampleRate);
        // Between its edges the band-limited square is flat: those frames need no correction.
        const bool square = dt * 3.0 < 0.5;
        const auto flat = static_cast<std::int16_t>(roundHalfAway(kAmplitude));
        for (const std::int64_t until = std::min(stop, tones_.front().end); position_ < until;
             ++position_) {
            const bool high = phase_ < 0.5;
            const double falling = high ? std::min(phase_ + 0.5, kBelowOne) : phase_ - 0.5;
            if (square && !nearEdge(phase_, dt) && !nearEdge(falling, dt)) {
                *out++ = high ? flat : static_cast<std::int16_t>(-flat);
                phase_ += dt;
                if (phase_ >= 1.0) {
                    phase_ -= 1.0;
                }
                continue;
            }
            *out++ = static_cast<std::int16_t>(roundHalfAway(sample(dt) * kAmplitude));
        }
    }
}

} // namespace zendrak
