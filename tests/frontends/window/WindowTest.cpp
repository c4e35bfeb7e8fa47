// The window's keyboard, driven without a display: SDL's offscreen video driver opens a window
// that draws nowhere, and key events pushed into SDL's queue reach the window as a player's
// presses would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <SDL.h>

#include "frontends/window/Window.h"
#include "support/ConsoleKeys.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

void pushPress(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

class OffscreenWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window_.emplace(WindowOptions{});
        keys_.emplace(*window_);
    }
    void TearDown() override {
        keys_.reset();
        window_.reset();
    }

    Window& window() { return *window_; }
    std::optional<Window> window_;
    std::optional<test::ConsoleKeys> keys_; // the console's buffer and reads over the window
    test::ConsoleKeys& keys() { return *keys_; }
};

// A flood of 1000 Right arrows and then Esc, all in SDL's queue before the game reads a key:
// the keyboard keeps 15 keys, the last of them Esc, and tells the console that it dropped some.
TEST_F(OffscreenWindow, AFloodKeepsFifteenKeysAndTheEscBehindIt) {
    for (int i = 0; i < 1000; ++i) {
        pushPress(SDLK_RIGHT);
    }
    pushPress(SDLK_ESCAPE);
    int arrows = 0;
    Key key;
    while ((key = keys().poll()) == kRight) {
        ++arrows;
    }
    EXPECT_EQ(arrows, 14);
    EXPECT_EQ(key, kEsc);
    EXPECT_EQ(keys().poll(), Key());
    EXPECT_TRUE(keys().takeDropped());
    EXPECT_FALSE(keys().takeDropped()) << "a drop is told once";
}

// Fifteen keys fit without a drop; keys thrown away on purpose are no drop either.
TEST_F(OffscreenWindow, FifteenKeysFitAndDroppingWaitingKeysIsNoDrop) {
    const char* const name = "ABCDEFGHIJKLMNO";
    for (const char* c = name; *c != '\0'; ++c) {
        const char text[2] = {*c, '\0'};
        pushText(text);
    }
    std::string typed;
    while (const Key key = keys().poll()) {
        typed += static_cast<char>(key.code());
    }
    EXPECT_EQ(typed, name);
    EXPECT_FALSE(keys().takeDropped());

    for (int i = 0; i < 40; ++i) {
        pushText("x");
    }
    keys().dropWaiting();
    EXPECT_EQ(keys().poll(), Key());
    EXPECT_FALSE(keys().takeDropped()) << "keys dropped on purpose made a beep";
}

} // namespace
} // namespace zendrak::test
