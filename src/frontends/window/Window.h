#pragma once
// The game in a window of its own (SDL2): the console's display and keyboard as the colour
// text mode showed them, through the rasteriser. The console sends its frames at the display's
// refresh (and a key's effect at once); each show that changed a pixel is put on show there and
// then, only the cells that changed, and a show that changed nothing puts nothing on show. The
// window waits for events without spinning: it wakes by itself only for a blink or cursor flip,
// and at a prompt where nothing blinks it does not wake at all.
//
// Closing the window ends the program with status 0, at the next key read, show or wait on
// the clock (ProgramEnd{0}); SIGTERM, SIGHUP, SIGINT and SIGQUIT end it there with status
// 128 + signal. Alt+Enter toggles full screen.
//
// A gamepad (SDL's game controllers, plugged in before or while the game runs) plays too: the
// D-pad or the left stick left and right move the gun and down stops it; A fires, X shields,
// Y drops a stealth bomb; Start is any key where the game waits (C after a lost gun, I at the
// speed screen, Enter at the name); Back asks "End the game?" over the picture, and A ends it
// as Esc does while B (or Back again) goes on. The player's keys are the keyboard's: they
// never change what a button gives.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/Buttons.h"
#include "console/KeyBuffer.h"
#include "console/Ports.h"
#include "console/Screen.h"
#include "console/ShownScreen.h"
#include "frontends/pixels/Enlarge.h"
#include "frontends/pixels/Rasteriser.h"
#include "frontends/window/Layout.h"
#include "frontends/window/WindowKeys.h"
#include "frontends/window/XPresent.h"
#include "platform/Signals.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
struct _SDL_GameController;
union SDL_Event;

namespace zendrak {

struct SdlFunctions;
// Loads SDL2 (see Sdl.h); throws std::runtime_error naming the library and its package when
// it cannot.
const SdlFunctions& sdl();

struct WindowOptions {
    bool aspect = false;     // the 4:3 shape of the monitors of the time
    bool fullScreen = false; // start in full screen
    Appearance appearance;   // the palette, the blink and the flashes
};

class Window : public FrontEnd {
  public:
    // Opens the window; throws std::runtime_error when there is no display to open it on.
    explicit Window(WindowOptions options);
    // The same on the SDL functions given (a test's, which watch the real ones).
    Window(WindowOptions options, const SdlFunctions& functions);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void attach(KeyBuffer& keys) override { keys_ = &keys; }
    // The window's title ("Zendrak" until it is set).
    void setTitle(const std::string& title);
    // The display's refresh rate, frames a second.
    int frameRate() const override {
        return static_cast<int>((1'000'000'000 + refresh_ / 2) / refresh_);
    }
    void show(const Screen& screen) override;
    // Handles every event that came (keys, resizes, a close) and brings the picture on show
    // up to date, without waiting.
    void pump() override { attend(); }
    void waitForEvent(Nanos until) override;
    // A long sleep is spent in the event wait, so that a close or a key is seen at once; its
    // last part sleeps on the clock itself, to its end. A short one (a frame's, a tick's) only
    // sleeps: its events are handled at the key read or wait that follows within the tick.
    void sleepUntil(Clock& clock, Nanos until) override;
    // The next blink or cursor flip on the screen shown; kNever when nothing there blinks.
    Nanos due() const override;
    void dropInput() override { attend(); }
    // From now on the game's time stands still while the window has lost the keyboard's focus.
    void pauseOnFocusLoss() { pauseOnFocusLoss_ = true; }
    // Alt+M calls toggle instead of reaching the game (none set: it reaches the game).
    void onMuteKey(std::function<void()> toggle) { muteToggle_ = std::move(toggle); }
    void waiting(Prompt prompt) override { prompt_ = prompt; }

    // Waits for an event up to timeoutMs (-1: for ever) and handles it.
    void waitEvents(int timeoutMs);

  private:
    Nanos now() const;
    void attend();
    void endIfSignalled(); // SIGTERM and its kind end the program here
    void post(Key key);
    void handle(const SDL_Event& event);
    void repaint(); // the rasteriser's picture of the last screen in the phases of now
    void present(); // the cells changed since the last present, on the screen
    // The changed cells of the picture, grown by whole pixels, into the window's pixels.
    void presentCells(const SDL_Surface* out, const Destination& to);
    // The whole picture stretched to its place (a fraction of a pixel, or the 4:3 shape);
    // false when it cannot be.
    bool stretchPicture(SDL_Surface* out, const PictureRect& place);
    void toggleFullScreen();
    void close(); // gives the window and SDL back
    // A gamepad's button or stick, as the game's key.
    void padButton(int button);
    void padAxis(int axis, int value);
    // A button's key at the prompt up, unless "End the game?" takes it.
    void press(Button button);
    void writeQuestion(); // the question into the copy of the screen it stands on

    WindowOptions options_;
    const SdlFunctions* sdl_;
    SDL_Window* window_ = nullptr;
    Rasteriser raster_;
    SDL_Surface* source_ = nullptr;  // the rasteriser's pixels
    SDL_Surface* picture_ = nullptr; // the same in the window's pixel format, to stretch
    WindowKeys mapper_;
    KeyBuffer* keys_ = nullptr;        // the console's, where the keys go
    std::vector<Key> fed_;             // keys of one event, reused
    ShownScreen last_;                 // what the game last showed
    Prompt prompt_ = Prompt::kPlay;    // what the game waits for
    std::function<void()> muteToggle_; // Alt+M's, when the sound can be muted
    bool pauseOnFocusLoss_ = false;
    bool unfocused_ = false;                 // the keyboard's focus went elsewhere
    std::vector<_SDL_GameController*> pads_; // the gamepads open, grown as one is plugged in
    int stickX_ = 0;                         // the left stick: -1 left, 0 centre, 1 right
    bool stickDown_ = false;                 // the left stick held down
    EndQuestion question_;                   // "End the game?", asked or not
    Screen asked_;                           // the last screen with the question over it
    bool haveFrame_ = false;
    std::array<RowCells, kRows> unshown_{}; // cells of each row changed since the last present
    bool anyUnshown_ = false;               // some row of unshown_ holds a cell
    bool wholeWindow_ = true;               // the window lost its content or its size: all of it
    std::optional<XPresent> direct_;        // the X server's own way, on X11
    std::vector<SDL_Rect> shownRects_;      // the window's rectangles of one present, reused
    Nanos refresh_ = 16'666'667;            // the display's frame time, ns
    int windowedWidth_ = 0, windowedHeight_ = 0; // the size before full screen
    Nanos start_;                                // the monotonic clock when the window opened
    Nanos lastAttended_ = 0; // the monotonic clock when the events were last looked at
    std::optional<EndingSignals> ending_;
};

} // namespace zendrak
