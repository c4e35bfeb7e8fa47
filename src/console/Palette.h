#pragma once
// The game's sixteen colours, in the one table every front end draws from: their RGB as the
// colour text mode shows them, and their place in a terminal's ECMA-48 colour order.
//
// The game counts as the text mode does (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright:
// 1 blue, 4 red, 6 brown, 14 yellow); SGR 30-37 count red first (bit 0 red, bit 2 blue).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zendrak {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Colour 0..15 as the text mode's palette shows it; brown is red with half its green.
constexpr std::array<Rgb, 16> kPalette{{
    {0x00, 0x00, 0x00}, // 0 black
    {0x00, 0x00, 0xAA}, // 1 blue
    {0x00, 0xAA, 0x00}, // 2 green
    {0x00, 0xAA, 0xAA}, // 3 cyan
    {0xAA, 0x00, 0x00}, // 4 red
    {0xAA, 0x00, 0xAA}, // 5 magenta
    {0xAA, 0x55, 0x00}, // 6 brown
    {0xAA, 0xAA, 0xAA}, // 7 light grey
    {0x55, 0x55, 0x55}, // 8 dark grey
    {0x55, 0x55, 0xFF}, // 9 light blue
    {0x55, 0xFF, 0x55}, // 10 light green
    {0x55, 0xFF, 0xFF}, // 11 light cyan
    {0xFF, 0x55, 0x55}, // 12 light red
    {0xFF, 0x55, 0xFF}, // 13 light magenta
    {0xFF, 0xFF, 0x55}, // 14 yellow
    {0xFF, 0xFF, 0xFF}, // 15 white
}};

using Colours = std::array<Rgb, 16>;

// The palettes a player can choose: the text mode's own, three for the colour-blind (each keeps
// the colours the game shows side by side apart for eyes without that cone), one of high
// contrast and one of grey levels (docs/palettes.md gives every colour and why).
enum class PaletteName { vga, deuteranopia, protanopia, tritanopia, highContrast, monochrome };

struct PaletteEntry {
    PaletteName name;
    std::string_view word; // as the settings and the command line name it
    Colours colours;       // colour 0..15
};

// Every palette, the text mode's first.
extern const std::array<PaletteEntry, 6> kPalettes;

// The palette a word names ("vga", "deuteranopia", ..., "high-contrast", "monochrome").
std::optional<PaletteName> paletteNamed(std::string_view word);
const PaletteEntry& palette(PaletteName name);

// The ECMA-48 colour 0..7 (black, red, green, yellow, blue, magenta, cyan, white) that shows
// game colour 0..15, without its brightness.
constexpr int ansiColour(int colour) {
    constexpr std::array<int, 8> kOrder{0, 4, 2, 6, 1, 5, 3, 7};
    return kOrder[static_cast<std::size_t>(colour & 7)];
}

// The SGR parameter for game colour 0..15 as a foreground (30-37, bright 90-97) and as a
// background (40-47, bright 100-107).
constexpr int sgrForeground(int colour) {
    return (colour & 8 ? 90 : 30) + ansiColour(colour);
}
constexpr int sgrBackground(int colour) {
    return (colour & 8 ? 100 : 40) + ansiColour(colour);
}

// Colour 0..15 as the nearest entry of xterm's standard 256-colour palette (xterm's
// 256colres.pl: 16..231 a 6 x 6 x 6 cube of the levels 0, 95, 135, 175, 215, 255, red the
// slowest; 232..255 greys of 8 + 10 n), by the CIEDE2000 difference (Sharma, Wu and Dalal,
// 2005) in CIELAB of sRGB under D65. Entries 0..15 are left out: each terminal sets those
// itself. Brown, #AA5500, is 130 (#AF5F00), no longer the terminal's dark yellow.
constexpr std::array<std::uint8_t, 16> kXterm256{
    16,  // black         #000000
    19,  // blue          #0000AF
    34,  // green         #00AF00
    37,  // cyan          #00AFAF
    124, // red           #AF0000
    127, // magenta       #AF00AF
    130, // brown         #AF5F00
    248, // light grey    #A8A8A8
    240, // dark grey     #585858
    63,  // light blue    #5F5FFF
    83,  // light green   #5FFF5F
    87,  // light cyan    #5FFFFF
    203, // light red     #FF5F5F
    207, // light magenta #FF5FFF
    227, // yellow        #FFFF5F
    231, // white         #FFFFFF
};

// How a terminal is told its colours: by the sixteen codes, so its own palette shows them, by
// the standard 256-colour palette's nearest entries, or by the exact RGB of the palette above.
enum class ColourMode { sixteen, xterm256, rgb };

} // namespace zendrak
