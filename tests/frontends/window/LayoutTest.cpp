// Where the picture stands in windows of every size.

#include <gtest/gtest.h>

#include "frontends/window/Layout.h"

namespace zendrak::test {
namespace {

TEST(Layout, WholePixelsCentredOrShrunkWhenTheWindowIsSmaller) {
    struct Case {
        int width, height;
        bool aspect;
        PictureRect place;
    };
    const Case cases[] = {
        {720, 400, false, {0, 0, 720, 400}},
        {1440, 800, false, {0, 0, 1440, 800}},
        {1600, 1000, false, {80, 100, 1440, 800}},  // 2 x 2 pixels, black around
        {2159, 1199, false, {359, 199, 1440, 800}}, // not yet room for 3 x 3
        {2160, 1200, false, {0, 0, 2160, 1200}},    // 3 x 3
        {3840, 2160, false, {120, 80, 3600, 2000}}, // 5 x 5 on a 4K screen
        {1920, 1080, false, {240, 140, 1440, 800}}, // 2 x 2: 3 is too tall
        {360, 400, false, {0, 100, 360, 200}},      // too narrow: shrunk, shape kept
        {720, 100, false, {270, 0, 180, 100}},      // too low
        // 4:3: 720 x 540 at each whole width scale.
        {1440, 1080, true, {0, 0, 1440, 1080}},
        {1920, 1080, true, {240, 0, 1440, 1080}},
        {1024, 768, true, {152, 114, 720, 540}},
        {600, 600, true, {0, 75, 600, 450}},
        {0, 0, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.aspect ? " 4:3" : ""));
        const PictureRect got = placePicture(c.width, c.height, c.aspect);
        EXPECT_EQ(got, c.place) << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

TEST(Layout, TheFirstWindowFitsTheUsableAreaWithItsFrame) {
    struct Case {
        int width, height;
        FrameBorders frame;
        bool aspect;
        WindowSize size;
    };
    const FrameBorders titled{24, 1, 5, 1}; // a title bar and thin edges
    const Case cases[] = {
        {1920, 1080, {}, true, {1440, 1080}},     // no frame: 2 x 2 just fits
        {1920, 1080, titled, true, {720, 540}},   // the title bar would hide the last row
        {1920, 1080, titled, false, {1440, 800}}, // 800 + 29 fits
        {1920, 1050, titled, false, {1440, 800}}, // less a panel
        {1440, 828, titled, false, {720, 400}},   // one pixel short of 2 x 2
        {1366, 768, titled, false, {720, 400}},   // a laptop's screen
        {800, 600, {30, 4, 4, 4}, true, {720, 540}},
        {640, 480, titled, false, {638, 354}}, // smaller than the picture: its shape
        {640, 480, titled, true, {601, 451}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.aspect ? " 4:3" : ""));
        const WindowSize got = firstWindowSize(c.width, c.height, c.frame, c.aspect);
        EXPECT_EQ(got, c.size) << got.width << "x" << got.height;
    }
}

} // namespace
} // namespace zendrak::test
