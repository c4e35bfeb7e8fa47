#include "console/Appearance.h"

#include <cmath>
#include <numbers>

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

struct Lab {
    double l, a, b;
};

Lab labOf(const Rgb& c) {
    const auto linear = [](std::uint8_t v) {
        const double e = v / 255.0;
        return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    const double fx = f((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
    const double fy = f(0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
    const double fz = f((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// CIEDE2000 (Sharma, Wu and Dalal 2005), kL = kC = kH = 1.
double difference(const Lab& p, const Lab& q) {
    constexpr double kDeg = std::numbers::pi / 180.0;
    const double seventh = std::pow(25.0, 7.0);
    const double cBar7 = std::pow((std::hypot(p.a, p.b) + std::hypot(q.a, q.b)) / 2.0, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(cBar7 / (cBar7 + seventh)));
    const double a1 = (1.0 + g) * p.a, a2 = (1.0 + g) * q.a;
    const double c1 = std::hypot(a1, p.b), c2 = std::hypot(a2, q.b);
    const auto hue = [](double b, double a) {
        const double h = a == 0.0 && b == 0.0 ? 0.0 : std::atan2(b, a) / kDeg;
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const bool grey = c1 * c2 == 0.0;
    double dh = grey ? 0.0 : h2 - h1;
    dh += dh > 180.0 ? -360.0 : dh < -180.0 ? 360.0 : 0.0;
    double hBar = h1 + h2;
    if (!grey) {
        hBar = std::abs(h1 - h2) <= 180.0 ? hBar / 2.0
               : hBar < 360.0             ? (hBar + 360.0) / 2.0
                                          : (hBar - 360.0) / 2.0;
    }
    const double lBar = (p.l + q.l) / 2.0, cBar = (c1 + c2) / 2.0;
    const double t =
        1.0 - 0.17 * std::cos((hBar - 30.0) * kDeg) + 0.24 * std::cos(2.0 * hBar * kDeg) +
        0.32 * std::cos((3.0 * hBar + 6.0) * kDeg) - 0.20 * std::cos((4.0 * hBar - 63.0) * kDeg);
    const double l50 = (lBar - 50.0) * (lBar - 50.0);
    const double dL = (q.l - p.l) / (1.0 + 0.015 * l50 / std::sqrt(20.0 + l50));
    const double dC = (c2 - c1) / (1.0 + 0.045 * cBar);
    const double dH =
        2.0 * std::sqrt(c1 * c2) * std::sin(dh / 2.0 * kDeg) / (1.0 + 0.015 * cBar * t);
    const double cBarP7 = std::pow(cBar, 7.0);
    const double rt =
        -std::sin(2.0 * 30.0 * std::exp(-std::pow((hBar - 275.0) / 25.0, 2.0)) * kDeg) * 2.0 *
        std::sqrt(cBarP7 / (cBarP7 + seventh));
    return std::sqrt(dL * dL + dC * dC + dH * dH + rt * dC * dH);
}

// xterm's colour n, 16..255: a 6 x 6 x 6 cube of the levels below, red the slowest, then 24
// greys of 8 + 10 k.
Rgb xtermColour(int n) {
    if (n >= 232) {
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
        return {grey, grey, grey};
    }
    constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int i = n - 16;
    return {kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]};
}

} // namespace

std::uint8_t nearestXterm256(const Rgb& colour) {
    const Lab want = labOf(colour);
    int best = 16;
    double least = difference(want, labOf(xtermColour(best)));
    for (int n = 17; n < 256; ++n) {
        const double d = difference(want, labOf(xtermColour(n)));
        if (d < least) {
            least = d;
            best = n;
        }
    }
    return static_cast<std::uint8_t>(best);
}

ShownColours::ShownColours(const Appearance& appearance)
    : appearance_(appearance), glyph_(palette(appearance.palette).colours), background_(glyph_) {
    if (appearance.reduceFlashing) {
        for (std::size_t colour = 1; colour < background_.size(); ++colour) {
            background_[colour] = dimmed(background_[colour]);
        }
    }
    const bool textMode = appearance.palette == PaletteName::vga;
    for (std::size_t colour = 0; colour < glyph_.size(); ++colour) {
        glyphXterm_[colour] = textMode ? kXterm256[colour] : nearestXterm256(glyph_[colour]);
        backgroundXterm_[colour] = textMode && !appearance.reduceFlashing
                                       ? kXterm256[colour]
                                       : nearestXterm256(background_[colour]);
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
