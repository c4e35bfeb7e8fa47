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

namespace zendrak {
namespace {

struct Lab {
    double l, a, b;
};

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

// sRGB (IEC 61966-2-1) to CIELAB under D65.
Lab labOf(std::uint32_t rgb) {
    const auto linear = [](std::uint32_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = linear(rgb >> 16 & 255), g = linear(rgb >> 8 & 255), b = linear(rgb & 255);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const auto f = [](double t) {
        constexpr double kDelta = 6.0 / 29.0;
        return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The CIEDE2000 difference, as Sharma, Wu and Dalal (2005) write it out.
double ciede2000(const Lab& one, const Lab& two) {
    constexpr double kPi = 3.14159265358979323846;
    const auto rad = [](double degrees) { return degrees * kPi / 180; };
    const auto deg = [](double radians) { return radians * 180 / kPi; };
    const double pow25 = std::pow(25.0, 7);
    const double cMean = (std::hypot(one.a, one.b) + std::hypot(two.a, two.b)) / 2;
    const double g = 0.5 * (1 - std::sqrt(std::pow(cMean, 7) / (std::pow(cMean, 7) + pow25)));
    const double a1 = (1 + g) * one.a, a2 = (1 + g) * two.a;
    const double c1 = std::hypot(a1, one.b), c2 = std::hypot(a2, two.b);
    const auto hue = [&](double a, double b) {
        if (a == 0 && b == 0) {
            return 0.0;
        }
        const double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(a1, one.b), h2 = hue(a2, two.b);
    double dh = 0;
    if (c1 * c2 != 0) {
        dh = h2 - h1;
        dh = dh > 180 ? dh - 360 : dh < -180 ? dh + 360 : dh;
    }
    const double dL = two.l - one.l, dC = c2 - c1;
    const double dH = 2 * std::sqrt(c1 * c2) * std::sin(rad(dh / 2));
    const double lMean = (one.l + two.l) / 2, cpMean = (c1 + c2) / 2;
    double hMean = h1 + h2;
    if (c1 * c2 != 0) {
        hMean = std::abs(h1 - h2) <= 180 ? (h1 + h2) / 2
                : h1 + h2 < 360          ? (h1 + h2 + 360) / 2
                                         : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hMean - 30)) + 0.24 * std::cos(rad(2 * hMean)) +
                     0.32 * std::cos(rad(3 * hMean + 6)) - 0.20 * std::cos(rad(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double rC = 2 * std::sqrt(std::pow(cpMean, 7) / (std::pow(cpMean, 7) + pow25));
    const double sL = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sC = 1 + 0.045 * cpMean, sH = 1 + 0.015 * cpMean * t;
    const double rT = -std::sin(rad(2 * dTheta)) * rC;
    return std::sqrt(std::pow(dL / sL, 2) + std::pow(dC / sC, 2) + std::pow(dH / sH, 2) +
                     rT * (dC / sC) * (dH / sH));
}

TEST(Xterm256, TheDistanceGivesThePublishedTestPairs) {
    struct Pair {
        Lab one, two;
        double difference;
    };
    // From the paper's table of test data.
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 3.1571, -77.2803}, {50, 0, -82.7485}, 2.8615},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{50, 2.5, 0}, {50, 3.1736, 0.5854}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& p : pairs) {
        EXPECT_NEAR(ciede2000(p.one, p.two), p.difference, 0.0001);
        EXPECT_NEAR(ciede2000(p.two, p.one), p.difference, 0.0001);
    }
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
