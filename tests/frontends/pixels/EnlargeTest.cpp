// The picture grown by whole pixels into a display's own pixel format: every pixel of the text
// mode a square of the published colour, in the right place, and nothing else touched.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frontends/pixels/Enlarge.h"
#include "frontends/pixels/Rasteriser.h"

namespace zendrak::test {
namespace {

constexpr std::uint32_t kUntouched = 0x12345678;

// A display of w x h 32-bit pixels, every one kUntouched.
struct Display {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Display(int w, int h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kUntouched) {}
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

TEST(Enlarge, EachPixelIsASquareOfItsColourInTheDisplaysLayout) {
    // A full block (code 219) in yellow on blue at row 2, column 3, and a space on red at
    // row 2, column 4: 9 x 16 pixels each, all yellow, and all red.
    Screen screen;
    screen.cell(2, 3) = Cell{219, 14, 1, false};
    screen.cell(2, 4) = Cell{' ', 7, 4, false};
    Rasteriser r;
    r.draw(screen, Phases{});

    struct Case {
        const char* layout;
        PixelLayout pixel;
        std::uint32_t yellow, red; // the published 0xFFFF55 and 0xAA0000 in that layout
        int scale;
    };
    const Case cases[] = {
        {"X11's B,G,R,x in memory", PixelLayout{16, 8, 0, 0}, 0x00FFFF55, 0x00AA0000, 2},
        {"R,G,B,A with alpha set", PixelLayout{0, 8, 16, 0xFF000000}, 0xFF55FFFF, 0xFF0000AA, 3},
        {"one to one", PixelLayout{16, 8, 0, 0}, 0x00FFFF55, 0x00AA0000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const int left = 5, top = 7; // the picture's place in the display
        Display display(left + 720 * c.scale + 4, top + 400 * c.scale + 4);
        // The two cells: columns 3 and 4 of row 2, 0-based pixels 18..35, 16..31.
        const PixelRect from{2 * 9, 16, 2 * 9, 16};
        enlarge(r.pixels(), from,
                Destination{reinterpret_cast<std::uint8_t*>(display.pixels.data()),
                            display.width * 4, left, top, c.scale, c.pixel});
        int wrong = 0;
        for (int y = 0; y < display.height; ++y) {
            for (int x = 0; x < display.width; ++x) {
                const int px = (x - left) / c.scale, py = (y - top) / c.scale; // text mode's
                const bool inside =
                    x >= left && y >= top && px >= 18 && px < 36 && py >= 16 && py < 32;
                const std::uint32_t want = !inside ? kUntouched : px < 27 ? c.yellow : c.red;
                if (display.at(x, y) != want && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                                  << display.at(x, y) << ", want " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
} // namespace zendrak::test
