#pragma once
// Measuring rendered frames the way an ear or a scope would: where the sound is, its pitch by
// zero crossings, the strength of one frequency by Goertzel.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/SquareSynth.h"

namespace zendrak::test {

using Frames = std::vector<std::int16_t>;

// Frequency in Hz over frames [from, to), from the number of sign changes.
inline double pitch(const Frames& f, std::size_t from, std::size_t to) {
    int changes = 0;
    int last = 0;
    for (std::size_t i = from; i < to; ++i) {
        const int sign = (f[i] > 0) - (f[i] < 0);
        if (sign != 0 && last != 0 && sign != last) {
            ++changes;
        }
        if (sign != 0) {
            last = sign;
        }
    }
    return changes / 2.0 * kSampleRate / static_cast<double>(to - from);
}

// Amplitude of the component at hz over frames [from, to), in the frames' own units.
inline double strength(const Frames& f, std::size_t from, std::size_t to, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / kSampleRate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double s0 = f[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(to - from);
}

// The first frame that is not silent, and one past the last; {0, 0} for silence.
struct Sounding {
    std::size_t begin = 0;
    std::size_t end = 0;
};
inline Sounding sounding(const Frames& f) {
    Sounding s;
    bool found = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != 0) {
            if (!found) {
                s.begin = i;
                found = true;
            }
            s.end = i + 1;
        }
    }
    return s;
}

} // namespace zendrak::test
