#pragma once
// The glyphs the window and the web page draw the character codes with.

#include <array>
#include <cstdint>

namespace zendrak {

// 16 rows of 8 pixels, row 0 at the top; bit 7 of a row is its leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;

// Every one of the 256 character codes, drawn as code page 437 shows it.
extern const std::array<Glyph, 256> kFont;

} // namespace zendrak
