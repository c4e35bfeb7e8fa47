// What the window puts on show, on SDL's offscreen video driver: the window's presents are
// watched through SDL's own functions, and its pixels read from the window's surface. A show
// that changed a cell goes on show at once, only the cells it changed, in the published
// colours at the window's whole-pixel scale; a show or a turn that changed nothing presents
// nothing, and nothing but a blink or the cursor asks the window for a turn of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <SDL.h>

#include "console/Screen.h"
#include "frontends/window/Sdl.h"
#include "frontends/window/Window.h"
#include "platform/SystemClock.h"

namespace zendrak::test {
namespace {

// The presents since the last look: how many, and the rectangles of the last one (none: the
// whole window).
struct Presents {
    int count = 0;
    std::vector<SDL_Rect> rects;
    SDL_Window* window = nullptr;
};
Presents gPresents;

int presentWhole(SDL_Window* window) {
    ++gPresents.count;
    gPresents.rects.clear();
    gPresents.window = window;
    return SDL_UpdateWindowSurface(window);
}

int presentRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    ++gPresents.count;
    gPresents.rects.assign(rects, rects + count);
    gPresents.window = window;
    return SDL_UpdateWindowSurfaceRects(window, rects, count);
}

// The colour the window shows at a pixel, as 0xRRGGBB.
std::uint32_t shownAt(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(gPresents.window);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel,
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

constexpr std::uint32_t kYellow = 0xFFFF55; // the text mode's colour 14, as published
constexpr std::uint32_t kRed = 0xAA0000;    // colour 4

class WindowPresents : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        functions_ = sdl();
        functions_.UpdateWindowSurface = &presentWhole;
        functions_.UpdateWindowSurfaceRects = &presentRects;
        window_.emplace(WindowOptions{}, functions_);
        window_->pump(); // the window's own events at its opening
        gPresents = Presents{};
    }
    void TearDown() override { window_.reset(); }

    // The 720 x 400 picture's place in the window and its scale, from the window's size.
    void place(int& left, int& top, int& scale) const {
        SDL_Surface* surface = SDL_GetWindowSurface(gPresents.window);
        scale = std::min(surface->w / 720, surface->h / 400);
        left = (surface->w - 720 * scale) / 2;
        top = (surface->h - 400 * scale) / 2;
    }

    SdlFunctions functions_;
    std::optional<Window> window_;
};

TEST_F(WindowPresents, AChangedShowGoesOnShowAtOnceOnlyItsCellsAndNoChangeNoPresent) {
    Window& window = *window_;
    Screen screen;
    window.show(screen);
    ASSERT_EQ(gPresents.count, 1) << "the first screen is put on show";
    ASSERT_NE(gPresents.window, nullptr);
    int left = 0, top = 0, scale = 0;
    place(left, top, scale);
    ASSERT_GE(scale, 1);

    // Nothing changed: a show, a turn, a sleep long and short present nothing.
    SystemClock clock;
    window.show(screen);
    window.pump();
    window.sleepUntil(clock, clock.now() + 30'000'000); // 30 ms: in the event wait
    window.sleepUntil(clock, clock.now() + 5'000'000);  // 5 ms: on the clock
    EXPECT_EQ(gPresents.count, 1) << "a present with nothing changed";

    // One cell: one present of that cell's 9 x 16 pixels, each scale x scale of the window's.
    screen.cell(1, 1) = Cell{219, 14, 1, false}; // a full block in yellow
    window.show(screen);
    EXPECT_EQ(gPresents.count, 2);
    ASSERT_EQ(gPresents.rects.size(), 1u);
    EXPECT_EQ(gPresents.rects[0].x, left);
    EXPECT_EQ(gPresents.rects[0].y, top);
    EXPECT_EQ(gPresents.rects[0].w, 9 * scale);
    EXPECT_EQ(gPresents.rects[0].h, 16 * scale);
    EXPECT_EQ(shownAt(left + 4 * scale, top + 8 * scale), kYellow);

    // A key's frame right after: on show when the show returns, not a refresh later.
    screen.cell(25, 80) = Cell{' ', 7, 4, false}; // red
    window.show(screen);
    EXPECT_EQ(gPresents.count, 3);
    EXPECT_EQ(shownAt(left + 79 * 9 * scale + 4, top + 24 * 16 * scale + 4), kRed);

    // Two cells at the ends of a row: two cells' rectangles, not the row between.
    screen.cell(2, 1).code = 'x';
    screen.cell(2, 80).code = 'y';
    window.show(screen);
    EXPECT_EQ(gPresents.count, 4);
    ASSERT_EQ(gPresents.rects.size(), 2u);
    for (const SDL_Rect& rect : gPresents.rects) {
        EXPECT_EQ(rect.w, 9 * scale);
        EXPECT_EQ(rect.h, 16 * scale);
        EXPECT_EQ(rect.y, top + 16 * scale);
    }
    EXPECT_EQ(gPresents.rects[0].x, left);
    EXPECT_EQ(gPresents.rects[1].x, left + 79 * 9 * scale);
}

TEST_F(WindowPresents, OnlyABlinkOrTheCursorAsksForATurn) {
    Window& window = *window_;
    Screen screen;
    screen.moveCursor(5, 5);
    screen.putText("still");
    window.show(screen);
    EXPECT_EQ(window.due(), kNever) << "a frame of its own with nothing to blink";

    // The cursor flips every 8 of the text mode's 70 frames a second: within 114.3 ms.
    screen.setCursorVisible(true);
    window.show(screen);
    Nanos now = monotonicNow();
    EXPECT_GT(window.due(), now);
    EXPECT_LE(window.due(), now + 114'285'715);

    // A blinking cell alone flips every 16 frames: within 228.6 ms, and its turn shows it.
    screen.setCursorVisible(false);
    screen.cell(10, 10) = Cell{219, 14 + 16, 1, true};
    window.show(screen);
    now = monotonicNow();
    const Nanos flip = window.due();
    EXPECT_GT(flip, now);
    EXPECT_LE(flip, now + 228'571'429);
    const int before = gPresents.count;
    SystemClock clock;
    window.sleepUntil(clock, flip);
    EXPECT_EQ(gPresents.count, before + 1) << "the blink's turn put nothing on show";
}

} // namespace
} // namespace zendrak::test
