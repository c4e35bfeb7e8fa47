#pragma once
// How the front ends draw the game's screen for this player: the palette its sixteen colours
// show in, whether blinking cells blink, and whether the large changes of colour are softened.
// Only the picture changes: the screen's cells, what the game reads back and its time stay as
// they are.

#include <cstdint>

#include "console/Palette.h"
#include "console/Screen.h"

namespace zendrak {

struct Appearance {
    PaletteName palette = PaletteName::vga;
    bool blink = true;           // false: blinking cells show steadily, their glyph drawn
    bool reduceFlashing = false; // the net, the bar over it and the full-screen colours dimmed
    bool operator==(const Appearance&) const = default;
};

// The colours a front end draws, worked out once from an appearance.
class ShownColours {
  public:
    explicit ShownColours(const Appearance& appearance = {});

    const Appearance& appearance() const { return appearance_; }
    // Whether blinking cells hide in this blink phase.
    bool hides(const Cell& cell, bool blinkOn) const {
        return cell.blink && !blinkOn && appearance_.blink;
    }
    // The colour 0..15 a cell's glyph is drawn in: its own, or, to soften a flash, the dim form
    // of a bright net, bar or explosion. row: 1..25.
    int foreground(const Cell& cell, int row) const;
    // The RGB of colour 0..15 as a glyph and as a cell's background (a dimmer one for the
    // full-screen backgrounds when flashes are softened).
    const Rgb& glyphRgb(int colour) const { return glyph_[static_cast<std::size_t>(colour)]; }
    const Rgb& backgroundRgb(int colour) const {
        return background_[static_cast<std::size_t>(colour)];
    }
    // The same as the nearest entries of the standard 256 colours.
    int glyphXterm(int colour) const { return glyphXterm_[static_cast<std::size_t>(colour)]; }
    int backgroundXterm(int colour) const {
        return backgroundXterm_[static_cast<std::size_t>(colour)];
    }

  private:
    Appearance appearance_;
    Colours glyph_;
    Colours background_;
    std::array<std::uint8_t, 16> glyphXterm_{};
    std::array<std::uint8_t, 16> backgroundXterm_{};
};

// The entry 16..255 of xterm's standard 256 colours that looks nearest to a colour, by the
// CIEDE2000 difference in CIELAB (sRGB, D65); for the text mode's sixteen, kXterm256.
std::uint8_t nearestXterm256(const Rgb& colour);

} // namespace zendrak
