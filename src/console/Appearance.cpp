#include "console/Appearance.h"

namespace zendrak {

namespace {

constexpr std::uint8_t kNetDot = 250; // the defense net
constexpr std::uint8_t kBlock = 219;  // the solid bar of the top row, in the net's colour
constexpr std::uint8_t kHash = 35;    // the explosion, in white
constexpr int kBarRow = 1;

// A full-screen background at 60 % of its channels: the opening, the champions' blue and the
// rules' red come in without the jump to a saturated colour.
Rgb dimmed(const Rgb& c) {
    const auto part = [](std::uint8_t v) { return static_cast<std::uint8_t>(v * 3 / 5); };
    return Rgb{part(c.r), part(c.g), part(c.b)};
}

} // namespace

ShownColours::ShownColours(const Appearance& appearance)
    : appearance_(appearance), glyph_(palette(appearance.palette).colours), background_(glyph_) {
    if (appearance.reduceFlashing) {
        for (std::size_t colour = 1; colour < background_.size(); ++colour) {
            background_[colour] = dimmed(background_[colour]);
        }
    }
}

int ShownColours::foreground(const Cell& cell, int row) const {
    const int fg = cell.fg & 15;
    if (!appearance_.reduceFlashing || fg < 9) {
        return fg;
    }
    // A new level turns the whole net and the bar over it to the level's colour at once, and
    // a hit shows a white star: their bright colours are drawn in their dim forms.
    const bool net = cell.code == kNetDot || (cell.code == kBlock && row == kBarRow);
    const bool explosion = cell.code == kHash && fg == 15;
    return net || explosion ? fg - 8 : fg;
}

} // namespace zendrak
