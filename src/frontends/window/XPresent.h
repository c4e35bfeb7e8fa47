#pragma once
// The window's changed pixels straight to the X server, without waiting for it: SDL's own
// update of a window's pixels on X11 waits for the server's answer after every present, a
// second wake-up a frame. libX11 is SDL's own (loaded already by the time a window is open);
// on any other display, or when the window's pixels do not match its X window, nothing here
// is used and SDL presents as before.

#include <memory>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

namespace zendrak {

class XPresent {
  public:
    explicit XPresent(SDL_Window* window);
    ~XPresent();
    XPresent(const XPresent&) = delete;
    XPresent& operator=(const XPresent&) = delete;

    // Sends these rectangles of the window's surface to the X server and returns at once;
    // false when it cannot (the caller presents through SDL).
    bool present(const SDL_Surface* surface, const SDL_Rect* rects, int count);

  private:
    struct State;
    std::unique_ptr<State> state_; // none: not on X11
};

} // namespace zendrak
