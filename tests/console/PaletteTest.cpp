// Each palette keeps the colours the game shows side by side apart for the eyes it is made for.
// The difference is CIEDE2000 (Sharma, Wu and Dalal 2005, tests/support/Colour.h) between the
// colours as sRGB on a D65 white, after the simulation of the deficiency of Machado, Oliveira and
// Fernandes (2009, the matrices of severity 1.0, applied to linear RGB). Everything here is worked
// out from those papers' formulas and numbers, not from the program's tables: only the palettes are
// read.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/Palette.h"
#include "support/Colour.h"

namespace zendrak {
namespace {

using test::ciede2000;
using test::Lab;
using test::labOfLinear;
using test::linearLight;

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

// A colour as the eyes see it: through the deficiency's matrix (none: normal vision), clipped
// to what a display can show, in CIELAB.
Lab seen(const Rgb& c, const Matrix* deficiency) {
    std::array<double, 3> rgb{linearLight(c.r), linearLight(c.g), linearLight(c.b)};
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
    return labOfLinear(rgb[0], rgb[1], rgb[2]);
}

TEST(Ciede2000, GivesThePublishedDifferencesOfItsTestPairs) {
    // Pairs from the table of test data of Sharma, Wu and Dalal 2005.
    struct Case {
        Lab one, two;
        double expected;
    };
    const Case cases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
        {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0009}, 7.1792},
        {{50.0, 2.5, 0.0}, {50.0, 3.1736, 0.5854}, 1.0000},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{50.0, 2.5, 0.0}, {61.0, -5.0, 29.0}, 22.8977},
        {{50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
        {{50.0, 2.5, 0.0}, {58.0, 24.0, 15.0}, 19.4535},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ciede2000(c.one, c.two), c.expected, 5e-5);
        EXPECT_NEAR(ciede2000(c.two, c.one), c.expected, 5e-5); // it is symmetric
    }
}

TEST(Ciede2000, SeesWhiteAndBlackOneHundredApart) {
    EXPECT_NEAR(seen(Rgb{255, 255, 255}, nullptr).l, 100.0, 1e-3);
    EXPECT_NEAR(seen(Rgb{255, 255, 255}, nullptr).a, 0.0, 1e-2);
    EXPECT_NEAR(ciede2000(seen(Rgb{0, 0, 0}, nullptr), seen(Rgb{255, 255, 255}, nullptr)), 100.0,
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
        const double d = ciede2000(seen(colours[static_cast<std::size_t>(a)], deficiency),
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
