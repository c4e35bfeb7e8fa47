// Each palette keeps the colours the game shows side by side apart for the eyes it is made for.
// The difference is CIEDE2000 (Sharma, Wu and Dalal 2005) between the colours as sRGB on a D65
// white, after the simulation of the deficiency of Machado, Oliveira and Fernandes (2009, the
// matrices of severity 1.0, applied to linear RGB). Everything here is worked out from those
// papers' formulas and numbers, not from the program's tables: only the palettes are read.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/Palette.h"

namespace zendrak {
namespace {

struct Lab {
    double l, a, b;
};
using Matrix = std::array<std::array<double, 3>, 3>;

// Machado, Oliveira and Fernandes 2009, table of simulation matrices, severity 1.0.
constexpr Matrix kProtanopia{{{0.152286, 1.052583, -0.204868},
                              {0.114503, 0.786281, 0.099216},
                              {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968},
                                {0.280085, 0.672501, 0.047413},
                                {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia{{{1.255528, -0.076749, -0.178779},
                              {-0.078411, 0.930809, 0.147602},
                              {0.004733, 0.691367, 0.303900}}};

double linear(double encoded) { // IEC 61966-2-1
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// A colour as the eyes see it: through the deficiency's matrix (none: normal vision), clipped
// to what a display can show, in CIELAB.
Lab seen(const Rgb& c, const Matrix* deficiency) {
    std::array<double, 3> rgb{linear(c.r / 255.0), linear(c.g / 255.0), linear(c.b / 255.0)};
    if (deficiency != nullptr) {
        std::array<double, 3> out{};
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) {
                out[i] += (*deficiency)[i][j] * rgb[j];
            }
            out[i] = std::clamp(out[i], 0.0, 1.0);
        }
        rgb = out;
    }
    // sRGB to XYZ, D65.
    const double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    const auto f = [](double t) {
        constexpr double e = 216.0 / 24389.0;
        constexpr double k = 24389.0 / 27.0;
        return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
    };
    const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
    return Lab{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}
double radians(double deg) {
    return deg * std::numbers::pi / 180.0;
}

// CIEDE2000, with kL = kC = kH = 1.
double deltaE2000(const Lab& one, const Lab& two) {
    const double c1 = std::hypot(one.a, one.b), c2 = std::hypot(two.a, two.b);
    const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * one.a, a2 = (1.0 + g) * two.a;
    const double cp1 = std::hypot(a1, one.b), cp2 = std::hypot(a2, two.b);
    const auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0) {
            return 0.0;
        }
        const double h = degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);
    const double dL = two.l - one.l;
    const double dC = cp2 - cp1;
    double dh = 0.0;
    if (cp1 * cp2 != 0.0) {
        dh = h2 - h1;
        if (dh > 180.0) {
            dh -= 360.0;
        } else if (dh < -180.0) {
            dh += 360.0;
        }
    }
    const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2.0));
    const double lMean = (one.l + two.l) / 2.0;
    const double cMean = (cp1 + cp2) / 2.0;
    double hMean = h1 + h2;
    if (cp1 * cp2 != 0.0) {
        if (std::abs(h1 - h2) <= 180.0) {
            hMean = (h1 + h2) / 2.0;
        } else {
            hMean = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
        }
    }
    const double t =
        1.0 - 0.17 * std::cos(radians(hMean - 30.0)) + 0.24 * std::cos(radians(2.0 * hMean)) +
        0.32 * std::cos(radians(3.0 * hMean + 6.0)) - 0.20 * std::cos(radians(4.0 * hMean - 63.0));
    const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cMeanP7 = std::pow(cMean, 7.0);
    const double rc = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7.0)));
    const double l50 = (lMean - 50.0) * (lMean - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * cMean;
    const double sh = 1.0 + 0.015 * cMean * t;
    const double rt = -std::sin(radians(2.0 * dTheta)) * rc;
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

TEST(Ciede2000, GivesThePublishedDifferencesOfItsTestPairs) {
    // Sharma, Wu and Dalal 2005, table 1: pairs 1, 7, 17 to 20, 25 and 34.
    struct Case {
        Lab one, two;
        double expected;
    };
    const Case cases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{50.0, 2.5, 0.0}, {61.0, -5.0, 29.0}, 22.8977},
        {{50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
        {{50.0, 2.5, 0.0}, {58.0, 24.0, 15.0}, 19.4535},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(deltaE2000(c.one, c.two), c.expected, 5e-5);
        EXPECT_NEAR(deltaE2000(c.two, c.one), c.expected, 5e-5); // it is symmetric
    }
}

TEST(Ciede2000, SeesWhiteAndBlackOneHundredApart) {
    EXPECT_NEAR(seen(Rgb{255, 255, 255}, nullptr).l, 100.0, 1e-3);
    EXPECT_NEAR(seen(Rgb{255, 255, 255}, nullptr).a, 0.0, 1e-2);
    EXPECT_NEAR(deltaE2000(seen(Rgb{0, 0, 0}, nullptr), seen(Rgb{255, 255, 255}, nullptr)), 100.0,
                1e-2);
}

// The colours the game shows next to each other, from its description of the screens.
constexpr int kNetColours[] = {1, 5, 14, 8, 2, 3, 12, 6, 9, 4}; // of levels 1..9, 10 to 14, 15 on

std::vector<std::pair<int, int>> shownSideBySide() {
    std::vector<std::pair<int, int>> pairs;
    const auto add = [&](int a, int b) {
        if (a == b) {
            return; // the same colour: told apart by the glyph, if at all
        }
        const std::pair<int, int> p{std::min(a, b), std::max(a, b)};
        if (std::find(pairs.begin(), pairs.end(), p) == pairs.end()) {
            pairs.push_back(p);
        }
    };
    // In play, on the black sky: the gun 7, the shield 8, the missiles and the cruise missile
    // 4, the aircraft (Military Satellite 5, Reconnaissance Plane 3, pods 5, 4 and 9, Spy Plane
    // 6, ECM Satellite 2, Battle Chopper 8, Spy Satellite 14), the beam 2, the explosion 15, the
    // refinery 6 and 8 over its ground 2, the header's 4 and 7, each level's net; on the
    // legend page also 11.
    for (const int c : {7, 8, 4, 5, 3, 9, 6, 2, 14, 15, 11}) {
        add(c, 0);
    }
    for (const int net : kNetColours) {
        add(net, 0);  // the net and the bar on the sky
        add(net, 4);  // a missile falling through the net
        add(net, 7);  // the bar against the title box and the frame
        add(net, 2);  // the beam stopped under the net
        add(net, 15); // an explosion beside the net
    }
    add(6, 8); // the refinery's runs of brown and dark grey
    add(2, 6); // the refinery over its ground
    add(2, 8);
    add(4, 7); // the header's words and numbers
    add(7, 8); // the shield over the gun
    for (const int c : {9, 15, 14, 0, 7}) {
        add(c, 1); // the champions table and the opening screens on blue
    }
    add(15, 4); // the rules page, white on red, and its black last line
    add(0, 4);
    add(5, 4); // the three escape pods, one above another
    add(4, 9);
    add(5, 9);
    const int lights[] = {4, 5, 14, 9, 8}; // the five warning lights of the message line
    for (std::size_t i = 0; i < std::size(lights); ++i) {
        for (std::size_t j = i + 1; j < std::size(lights); ++j) {
            add(lights[i], lights[j]);
        }
    }
    return pairs;
}

constexpr double kClearlyDifferent = 20.0;

struct Least {
    double difference = 1e9;
    std::pair<int, int> pair{};
};

Least leastDifference(const Colours& colours, const Matrix* deficiency,
                      const std::vector<std::pair<int, int>>& pairs) {
    Least least;
    for (const auto& [a, b] : pairs) {
        const double d = deltaE2000(seen(colours[static_cast<std::size_t>(a)], deficiency),
                                    seen(colours[static_cast<std::size_t>(b)], deficiency));
        if (d < least.difference) {
            least = Least{d, {a, b}};
        }
    }
    return least;
}

TEST(Palettes, KeepTheColoursShownSideBySideApartForTheirEyes) {
    struct Case {
        const char* word;
        const Matrix* deficiency; // null: normal vision
    };
    const Case cases[] = {{"deuteranopia", &kDeuteranopia},
                          {"protanopia", &kProtanopia},
                          {"tritanopia", &kTritanopia},
                          {"high-contrast", nullptr}};
    const auto pairs = shownSideBySide();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::optional<PaletteName> name = paletteNamed(c.word);
        ASSERT_TRUE(name);
        const Least least = leastDifference(palette(*name).colours, c.deficiency, pairs);
        std::printf("%-14s least %.1f, colours %d and %d\n", c.word, least.difference,
                    least.pair.first, least.pair.second);
        EXPECT_GE(least.difference, kClearlyDifferent)
            << "colours " << least.pair.first << " and " << least.pair.second;
    }
}

TEST(Palettes, TheTextModesOwnCannotDoItForTheColourBlind) {
    // The reason for the others: the text mode's palette falls well below the line.
    const auto pairs = shownSideBySide();
    const Colours& vga = palette(PaletteName::vga).colours;
    for (const Matrix* deficiency : {&kDeuteranopia, &kProtanopia, &kTritanopia}) {
        EXPECT_LT(leastDifference(vga, deficiency, pairs).difference, 10.0);
    }
}

TEST(Palettes, MonochromeIsGreyAndSetsEverythingApartFromItsBackground) {
    const Colours& grey = palette(PaletteName::monochrome).colours;
    for (const Rgb& c : grey) {
        EXPECT_TRUE(c.r == c.g && c.g == c.b) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // What is drawn on the sky, on the blue screens and on the red rules page stands out by its
    // lightness; objects against each other may share a grey (docs/palettes.md lists them).
    std::vector<std::pair<int, int>> onBackgrounds;
    for (const auto& p : shownSideBySide()) {
        const bool background = p.first == 0 || (p.first == 1 && p.second != 2 && p.second != 4) ||
                                p == std::pair{4, 15};
        if (background) {
            onBackgrounds.push_back(p);
        }
    }
    const Least least = leastDifference(grey, nullptr, onBackgrounds);
    std::printf("monochrome     least %.1f on a background, colours %d and %d\n", least.difference,
                least.pair.first, least.pair.second);
    EXPECT_GE(least.difference, kClearlyDifferent)
        << "colours " << least.pair.first << " and " << least.pair.second;
}

TEST(Palettes, AreNamedAsTheSettingsNameThem) {
    EXPECT_EQ(paletteNamed("vga"), PaletteName::vga);
    EXPECT_EQ(paletteNamed("high-contrast"), PaletteName::highContrast);
    EXPECT_EQ(paletteNamed("monochrome"), PaletteName::monochrome);
    EXPECT_FALSE(paletteNamed("VGA"));
    EXPECT_FALSE(paletteNamed(""));
    // The text mode's own is the classic one, black as the sky in every palette.
    EXPECT_EQ(palette(PaletteName::vga).colours[6], (Rgb{0xAA, 0x55, 0x00}));
    for (const PaletteEntry& entry : kPalettes) {
        EXPECT_EQ(entry.colours[0], (Rgb{0, 0, 0})) << entry.word;
        EXPECT_EQ(&palette(entry.name), &entry);
    }
}

} // namespace
} // namespace zendrak
