// A gamepad in the window: SDL's virtual joystick, a game controller with the standard
// buttons, plugged in after the window opened (on SDL's offscreen video driver), pressed as a
// player would, and pulled out again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "console/KeyMap.h"
#include "console/Screen.h"
#include "frontends/window/Window.h"
#include "settings/Settings.h"
#include "support/ConsoleKeys.h"
#include "support/EveryWait.h"

namespace zendrak::test {
namespace {

const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kDown("\0P", 2);

// A key as the PC reports it, for the checks below: its character, or 0 and its scan code.
std::string bytesOf(Key key) {
    return key.isExtended() ? std::string{'\0', static_cast<char>(key.code())}
                            : std::string(1, static_cast<char>(key.code()));
}

// A screen with these words on row 3 (the message line), the cursor shown or not.
Screen screenWith(const char* words, bool cursor = false) {
    Screen screen;
    screen.moveCursor(3, 20);
    screen.putText(words);
    screen.setCursorVisible(cursor);
    return screen;
}

class WindowGamepad : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The offscreen window never has the focus; a player's window would.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        window_.emplace(WindowOptions{});
        keys_.emplace(*window_);
        plugIn();
    }
    void TearDown() override {
        if (device_ >= 0) {
            SDL_JoystickDetachVirtual(device_);
        }
        keys_.reset();
        window_.reset();
    }

    void plugIn() {
        SDL_VirtualJoystickDesc pad{};
        pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        pad.naxes = SDL_CONTROLLER_AXIS_MAX;
        pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        pad.name = "test pad";
        device_ = SDL_JoystickAttachVirtualEx(&pad);
        ASSERT_GE(device_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(device_); // the test's own hold, to press it through
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        // The window opens the pad when it sees it plugged in.
        settle();
    }

    // Lets SDL read the pad and the window handle what came.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            SDL_JoystickUpdate();
            window().pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Presses and lets go of a button; answers the keys it gave.
    std::string press(SDL_GameControllerButton button) {
        click(button);
        return drain();
    }
    void click(SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED);
        settle();
        SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED);
        settle();
    }
    std::string push(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, value);
        settle();
        SDL_JoystickSetVirtualAxis(joystick_, axis, 0);
        settle();
        return drain();
    }
    // Whether the window shows the question's red anywhere (the test's screens have none).
    bool questionShown() {
        std::this_thread::sleep_for(std::chrono::milliseconds(40)); // past a display refresh
        window().pump();
        SDL_Window* shown = SDL_GetWindowFromID(1);
        SDL_Surface* surface = shown != nullptr ? SDL_GetWindowSurface(shown) : nullptr;
        if (surface == nullptr || SDL_LockSurface(surface) != 0) {
            ADD_FAILURE() << "no window surface: " << SDL_GetError();
            return false;
        }
        bool red = false;
        for (int y = 0; y < surface->h && !red; ++y) {
            const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < surface->w && !red; ++x) {
                Uint32 pixel = 0;
                std::memcpy(&pixel, row + x * surface->format->BytesPerPixel,
                            surface->format->BytesPerPixel);
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(pixel, surface->format, &r, &g, &b);
                red = r == 0xAA && g == 0 && b == 0;
            }
        }
        SDL_UnlockSurface(surface);
        return red;
    }
    std::string drain() {
        std::string read;
        while (const Key key = keys().poll()) {
            read += bytesOf(key) + "|";
        }
        return read;
    }
    // A key typed on the keyboard, as SDL gives a letter.
    void type(char c) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.type = SDL_TEXTINPUT;
        e.text.text[0] = c;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // The player's keys of a settings text, which the console reads every key through, as the
    // game does.
    void playWithKeys(const char* settings) {
        const SettingsRead read = parseSettings(settings);
        ASSERT_FALSE(read.error) << read.error->what;
        buildKeyMap(read.settings, map_);
        keys().remap(&map_);
    }

    Window& window() { return *window_; }
    std::optional<Window> window_;
    std::optional<test::ConsoleKeys> keys_; // the console's buffer and reads over the window
    test::ConsoleKeys& keys() { return *keys_; }
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    KeyMap map_;
};

TEST_F(WindowGamepad, ButtonsAndTheStickPlay) {
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_LEFT), kLeft + "|");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), kRight + "|");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_DOWN), kDown + "|");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), " |");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X), "s|");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_Y), "b|");
    EXPECT_EQ(push(SDL_CONTROLLER_AXIS_LEFTX, -32767), kLeft + "|");
    EXPECT_EQ(push(SDL_CONTROLLER_AXIS_LEFTX, 32767), kRight + "|");
    EXPECT_EQ(push(SDL_CONTROLLER_AXIS_LEFTY, 32767), kDown + "|");
    EXPECT_EQ(push(SDL_CONTROLLER_AXIS_LEFTX, 8000), "") << "a stick barely moved gives nothing";
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_START), "") << "Start in play";
}

// Start where the game waits, as a headless game walking to each of its waits tells the
// window: any key, I (today's speed) at the speed screen, Enter at the name, C where only C goes
// on; the game takes each and goes on to the next wait.
TEST_F(WindowGamepad, StartAnswersEachWaitOfAGame) {
    const std::vector<WaitSeen> seen = walkEveryWait(window(), [this] {
        const std::string given = press(SDL_CONTROLLER_BUTTON_START);
        return given.size() == 2 && given[1] == '|' ? Key::character(given[0]) : Key{};
    });
    expectWaits(seen, startAtEveryWait());
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_START), "") << "Start once the waits are over";
}

// Back asks first, in white on red over the picture: B goes on with no key, A gives Esc; while
// it asks, the other buttons give nothing.
TEST_F(WindowGamepad, BackAsksBeforeEsc) {
    window().show(screenWith("Any key"));
    EXPECT_FALSE(questionShown());
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_BACK), "");
    EXPECT_TRUE(questionShown());
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X), "") << "a button while it asks";
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_B), "");
    EXPECT_FALSE(questionShown());
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X), "s|") << "after B the pad plays again";
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_BACK), "");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "\x1b|");
}

// The player's [keys] are the keyboard's: the pad's buttons give the game's keys of their own
// table whatever the keyboard's keys were made to give (docs/settings.md). With the wasd preset S
// stops the gun and E raises a shield; the pad's X still raises one, and A still fires.
TEST_F(WindowGamepad, TheKeyboardsKeysLeaveThePadsButtonsAsTheyAre) {
    playWithKeys("[keys]\npreset = \"wasd\"\n");
    type('s');
    EXPECT_EQ(drain(), kDown + "|") << "S under wasd stops the gun";
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X), "s|") << "X raises a shield";
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), " |");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_DOWN), kDown + "|");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_Y), "b|");
}

// Start after a lost gun goes on with C, even where the keyboard's C was made to end the game.
TEST_F(WindowGamepad, StartGoesOnWhereTheKeyboardsCEndsTheGame) {
    playWithKeys("[keys]\nend = [\"c\"]\n");
    window().waiting(Prompt::kContinue);
    click(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(bytesOf(keys().wait(Prompt::kContinue)), "c") << "Start goes on";
    type('c');
    EXPECT_EQ(bytesOf(keys().wait(Prompt::kContinue)), "\x1b") << "C ends the game here";
}

// Pulled out and plugged in again while the game runs: the keyboard goes on, and the pad is
// read again.
TEST_F(WindowGamepad, PulledOutAndPluggedInAgain) {
    SDL_JoystickClose(joystick_);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0) << SDL_GetError();
    device_ = -1;
    settle();
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.type = SDL_TEXTINPUT;
    e.text.text[0] = 'x';
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_EQ(drain(), "x|");
    plugIn();
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), " |");
}

} // namespace
} // namespace zendrak::test
