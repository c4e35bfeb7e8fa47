// Each code's glyph against what the code means in code page 437, read through the
// terminal's Unicode table.

#include <gtest/gtest.h>

#include <bitset>
#include <map>
#include <numeric>

#include "console/Cp437.h"
#include "frontends/pixels/Font.h"

namespace zendrak::test {
namespace {

std::string picture(const Glyph& g) {
    std::string out;
    for (const std::uint8_t row : g) {
        for (int x = 7; x >= 0; --x) {
            out += (row >> x & 1) != 0 ? '#' : '.';
        }
        out += '\n';
    }
    return out;
}

int pixelCount(const Glyph& g) {
    return std::accumulate(g.begin(), g.end(), 0, [](int sum, std::uint8_t row) {
        return sum + static_cast<int>(std::bitset<8>(row).count());
    });
}

// Runs of lit pixels along a line of bits: a single line crossing it gives 1, a double 2.
int runs(const std::vector<bool>& line) {
    int count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        count += line[i] && (i == 0 || !line[i - 1]);
    }
    return count;
}

TEST(Font, EveryCodeHasAGlyphExactlyWhereItsCharacterIsNotBlank) {
    for (int code = 0; code < 256; ++code) {
        const char32_t ch = kCp437[static_cast<std::size_t>(code)];
        const bool blank = ch == U' ' || ch == 0xA0; // space, no-break space
        const Glyph& g = kFont[static_cast<std::size_t>(code)];
        EXPECT_EQ(pixelCount(g) == 0, blank)
            << "code " << code << " U+" << std::hex << int(ch) << "\n"
            << picture(g);
    }
}

TEST(Font, NoTwoCharactersShareAGlyph) {
    // A font that folds ═ into ─ or ▲ into ↑ draws the wrong picture for one of them.
    std::map<Glyph, int> seen;
    for (int code = 0; code < 256; ++code) {
        const Glyph& g = kFont[static_cast<std::size_t>(code)];
        if (pixelCount(g) == 0) {
            continue;
        }
        const auto [it, fresh] = seen.emplace(g, code);
        EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " look alike\n"
                           << picture(g);
    }
}

TEST(Font, BoxDrawingLinesLeaveTheCellOnTheSidesTheirNamesSay) {
    // From the characters' Unicode names: how many lines (1 light, 2 double) leave the cell
    // up, down, left and right.
    struct Box {
        char32_t ch;
        int up, down, left, right;
    };
    const Box boxes[] = {
        {0x2502, 1, 1, 0, 0}, {0x2524, 1, 1, 1, 0}, {0x2561, 1, 1, 2, 0}, {0x2562, 2, 2, 1, 0},
        {0x2556, 0, 2, 1, 0}, {0x2555, 0, 1, 2, 0}, {0x2563, 2, 2, 2, 0}, {0x2551, 2, 2, 0, 0},
        {0x2557, 0, 2, 2, 0}, {0x255D, 2, 0, 2, 0}, {0x255C, 2, 0, 1, 0}, {0x255B, 1, 0, 2, 0},
        {0x2510, 0, 1, 1, 0}, {0x2514, 1, 0, 0, 1}, {0x2534, 1, 0, 1, 1}, {0x252C, 0, 1, 1, 1},
        {0x251C, 1, 1, 0, 1}, {0x2500, 0, 0, 1, 1}, {0x253C, 1, 1, 1, 1}, {0x255E, 1, 1, 0, 2},
        {0x255F, 2, 2, 0, 1}, {0x255A, 2, 0, 0, 2}, {0x2554, 0, 2, 0, 2}, {0x2569, 2, 0, 2, 2},
        {0x2566, 0, 2, 2, 2}, {0x2560, 2, 2, 0, 2}, {0x2550, 0, 0, 2, 2}, {0x256C, 2, 2, 2, 2},
        {0x2567, 1, 0, 2, 2}, {0x2568, 2, 0, 1, 1}, {0x2564, 0, 1, 2, 2}, {0x2565, 0, 2, 1, 1},
        {0x2559, 2, 0, 0, 1}, {0x2558, 1, 0, 0, 2}, {0x2552, 0, 1, 0, 2}, {0x2553, 0, 2, 0, 1},
        {0x256B, 2, 2, 1, 1}, {0x256A, 1, 1, 2, 2}, {0x2518, 1, 0, 1, 0}, {0x250C, 0, 1, 0, 1},
    };
    for (const Box& box : boxes) {
        const int code = codeOfGlyph(box.ch);
        ASSERT_GE(code, 0);
        const Glyph& g = kFont[static_cast<std::size_t>(code)];
        SCOPED_TRACE(testing::Message() << "code " << code << "\n" << picture(g));
        std::vector<bool> top, bottom, left, right;
        for (int x = 7; x >= 0; --x) {
            top.push_back((g[0] >> x & 1) != 0);
            bottom.push_back((g[15] >> x & 1) != 0);
        }
        for (const std::uint8_t row : g) {
            left.push_back((row & 0x80) != 0);
            right.push_back((row & 1) != 0);
        }
        EXPECT_EQ(runs(top), box.up);
        EXPECT_EQ(runs(bottom), box.down);
        EXPECT_EQ(runs(left), box.left);
        EXPECT_EQ(runs(right), box.right);
    }
}

TEST(Font, BlocksAndShadesFillWhatTheirNamesSay) {
    const auto glyphOf = [](char32_t ch) {
        return kFont[static_cast<std::size_t>(codeOfGlyph(ch))];
    };
    const Glyph full = glyphOf(0x2588);
    EXPECT_EQ(pixelCount(full), 128) << picture(full);
    // Upper and lower halves: whole rows, about half of them, from the top and to the bottom.
    const Glyph upper = glyphOf(0x2580), lower = glyphOf(0x2584);
    for (std::size_t y = 0; y < 16; ++y) {
        EXPECT_TRUE(upper[y] == 0 || upper[y] == 0xFF) << picture(upper);
        EXPECT_TRUE(lower[y] == 0 || lower[y] == 0xFF) << picture(lower);
        EXPECT_EQ(upper[y], y < 7 ? 0xFF : upper[y]) << picture(upper);
        EXPECT_EQ(lower[y], y > 8 ? 0xFF : lower[y]) << picture(lower);
    }
    EXPECT_NEAR(pixelCount(upper), 64, 8);
    EXPECT_NEAR(pixelCount(lower), 64, 8);
    EXPECT_EQ(upper[15], 0);
    EXPECT_EQ(lower[0], 0);
    // Left and right halves: every row, four pixels each.
    const Glyph leftHalf = glyphOf(0x258C), rightHalf = glyphOf(0x2590);
    for (std::size_t y = 0; y < 16; ++y) {
        EXPECT_EQ(leftHalf[y], 0xF0) << picture(leftHalf);
        EXPECT_EQ(rightHalf[y], 0x0F) << picture(rightHalf);
    }
    // Light, medium and dark shade: a quarter, a half and three quarters of the cell.
    EXPECT_NEAR(pixelCount(glyphOf(0x2591)), 32, 6);
    EXPECT_NEAR(pixelCount(glyphOf(0x2592)), 64, 6);
    EXPECT_NEAR(pixelCount(glyphOf(0x2593)), 96, 6);
}

TEST(Font, PointersPointTheirWay) {
    // ► is widest at its left edge, ◄ at its right; ▲ at its bottom, ▼ at its top.
    const auto glyphOf = [](char32_t ch) {
        return kFont[static_cast<std::size_t>(codeOfGlyph(ch))];
    };
    const auto column = [](const Glyph& g, int x) {
        int n = 0;
        for (const std::uint8_t row : g) {
            n += (row >> (7 - x) & 1) != 0;
        }
        return n;
    };
    const auto rowWidth = [](const Glyph& g, std::size_t y) {
        return static_cast<int>(std::bitset<8>(g[y]).count());
    };
    const Glyph right = glyphOf(0x25BA), left = glyphOf(0x25C4);
    EXPECT_GT(column(right, 0), column(right, 6)) << picture(right);
    EXPECT_GT(column(left, 6), column(left, 0)) << picture(left);
    // ▲ is widest at its bottom, ▼ at its top: solid triangles, not arrows.
    for (const char32_t ch : {U'\u25B2', U'\u25BC'}) {
        const Glyph g = glyphOf(ch);
        int first = 16, last = -1;
        for (int y = 0; y < 16; ++y) {
            if (g[static_cast<std::size_t>(y)] != 0) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
        }
        ASSERT_GE(last, 0) << picture(g);
        const int top = rowWidth(g, static_cast<std::size_t>(first));
        const int bottom = rowWidth(g, static_cast<std::size_t>(last));
        EXPECT_GT(ch == U'\u25B2' ? bottom : top, (ch == U'\u25B2' ? top : bottom) + 2)
            << picture(g);
    }
}

} // namespace
} // namespace zendrak::test
