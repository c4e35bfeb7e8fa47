#pragma once
// The rasteriser's pixels put straight into a display's own, each one a square of whole
// pixels: the window's picture at twice or three times the text mode's size with no scaling
// pass between. Pure.

#include <cstdint>

#include "frontends/pixels/Rasteriser.h"

namespace zendrak {

// Where a display's 32-bit pixel keeps its colours: the bit each 8-bit channel starts at, and
// the bits it has set always (an alpha of 255, or none).
struct PixelLayout {
    int redShift = 0;   // bits
    int greenShift = 0; // bits
    int blueShift = 0;  // bits
    std::uint32_t always = 0;
};

// Where the picture goes: rows of 32-bit pixels `pitch` bytes apart, the picture's top left
// pixel at (left, top), each of its pixels scale x scale of these.
struct Destination {
    std::uint8_t* pixels = nullptr;
    int pitch = 0; // bytes from one row to the next
    int left = 0;  // pixels
    int top = 0;   // pixels
    int scale = 1; // pixels a side for each of the picture's
    PixelLayout layout;
};

// Copies the part `from` of the rasteriser's picture (RGBA rows of Rasteriser::kPitch bytes)
// into `to`; the caller makes sure it fits.
void enlarge(const std::uint8_t* rgba, PixelRect from, const Destination& to);

} // namespace zendrak
