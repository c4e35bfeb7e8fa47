// The 256-colour mode's table against the standard palette itself: each of the text mode's
// sixteen colours goes out as the entry of xterm's 256 colours that looks nearest to it, by the
// CIEDE2000 colour difference.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "console/Appearance.h"
#include "console/Palette.h"
#include "frontends/terminal/Renderer.h"
#include "support/Colour.h"

namespace zendrak {
namespace {

using test::ciede2000;
using test::Lab;

// The text mode's sixteen colours in RGB, in the game's order.
constexpr std::array<std::uint32_t, 16> kTextMode{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// xterm's colour n from 16 to 255: the 6 x 6 x 6 cube, red the slowest, then 24 greys.
std::uint32_t xtermColour(int n) {
    if (n >= 232) {
        const auto grey = static_cast<std::uint32_t>(8 + 10 * (n - 232));
        return grey << 16 | grey << 8 | grey;
    }
    constexpr std::array<std::uint32_t, 6> kLevels{0, 95, 135, 175, 215, 255};
    const int i = n - 16;
    return kLevels[static_cast<std::size_t>(i / 36)] << 16 |
           kLevels[static_cast<std::size_t>(i / 6 % 6)] << 8 |
           kLevels[static_cast<std::size_t>(i % 6)];
}

// An RGB 0xRRGGBB in CIELAB.
Lab labOf(std::uint32_t rgb) {
    return test::labOf(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb));
}

TEST(Xterm256, EachColourIsItsNearestEntryOfTheStandardPalette) {
    for (std::size_t colour = 0; colour < 16; ++colour) {
        const Lab want = labOf(kTextMode[colour]);
        int nearest = 16;
        for (int n = 17; n < 256; ++n) {
            if (ciede2000(want, labOf(xtermColour(n))) <
                ciede2000(want, labOf(xtermColour(nearest)))) {
                nearest = n;
            }
        }
        EXPECT_EQ(kXterm256[colour], nearest)
            << "colour " << colour << ": " << ciede2000(want, labOf(xtermColour(kXterm256[colour])))
            << " from entry " << int(kXterm256[colour]) << ", "
            << ciede2000(want, labOf(xtermColour(nearest))) << " from " << nearest;
    }
    // Brown no longer shows as yellow: its entry is far from the yellow's, and from the
    // light grey's.
    EXPECT_GT(ciede2000(labOf(xtermColour(kXterm256[6])), labOf(xtermColour(kXterm256[14]))), 20);
}

// The nearest entry to a colour, found by trying all of xterm's 240.
int nearestEntry(const Rgb& c) {
    const Lab want = labOf(static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b);
    int nearest = 16;
    for (int n = 17; n < 256; ++n) {
        if (ciede2000(want, labOf(xtermColour(n))) < ciede2000(want, labOf(xtermColour(nearest)))) {
            nearest = n;
        }
    }
    return nearest;
}

TEST(Xterm256, EachPalettesColoursGoOutAsTheirNearestEntries) {
    for (const PaletteEntry& entry : kPalettes) {
        SCOPED_TRACE(entry.word);
        for (const bool softer : {false, true}) {
            const ShownColours colours(Appearance{entry.name, true, softer});
            for (int colour = 0; colour < 16; ++colour) {
                EXPECT_EQ(colours.glyphXterm(colour), nearestEntry(colours.glyphRgb(colour)))
                    << colour;
                EXPECT_EQ(colours.backgroundXterm(colour),
                          nearestEntry(colours.backgroundRgb(colour)))
                    << colour;
            }
        }
    }
    // The renderer sends them: the tritanopia palette's red, #520000, on its blue, #0000B2.
    Screen screen;
    screen.setForeground(4);
    screen.setBackground(1);
    screen.putText("x");
    Renderer renderer(false, ColourMode::xterm256, Appearance{PaletteName::tritanopia});
    const std::string bytes = renderer.frame(screen, true);
    const Colours& tritanopia = palette(PaletteName::tritanopia).colours;
    const std::string fg = "38;5;" + std::to_string(nearestEntry(tritanopia[4]));
    const std::string bg = "48;5;" + std::to_string(nearestEntry(tritanopia[1]));
    EXPECT_NE(bytes.find(fg), std::string::npos) << fg;
    EXPECT_NE(bytes.find(bg), std::string::npos) << bg;
}

} // namespace
} // namespace zendrak
