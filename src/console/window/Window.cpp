/*
 * Shows the text screen in an SDL window and collects its key presses. show() keeps a copy of the
 * screen, and attend() does the regular round: handle waiting events, redraw what changed into the
 * texture, then present if the refresh interval allows. There is no thread behind this, so the
 * window lives only while the game calls in; nextKey(), waitKey(), dropWaiting() and
 * WindowClock::sleepUntil() all run attend() for that reason. Closing the window throws ProgramEnd
 * out of whichever of these calls is handling events.
 */
#include "console/window/Window.h"

#include <algorithm>
#include <stdexcept>

#include <SDL.h>

#include "console/ProgramEnd.h"
#include "console/window/Layout.h"

namespace zendrak {

namespace {

constexpr Nanos kMs = 1'000'000;

// A wait on the clock longer than this sleeps in the window's event wait, so that a close or
// a key is seen at once; the last part of it sleeps on the clock itself, to its deadline.
constexpr Nanos kLongWait = 20 * kMs;
constexpr Nanos kFinalStretch = 10 * kMs;

// Rounds up so that a wait does not end just short of its target: 1.2 ms gives 2, and a time
// already past gives 0.
int msUntil(Nanos from, Nanos to) {
    return to <= from ? 0 : static_cast<int>((to - from + kMs - 1) / kMs);
}

} // namespace

Window::Window(WindowOptions options)
    : options_(options), start_(std::chrono::steady_clock::now()) {
    // SIGINT and SIGTERM keep their own meaning; they are not a click on the close button.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    }
    // With no display SDL falls back to drawing nowhere; that is no window for a player,
    // unless someone asked for it by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_Quit();
        throw std::runtime_error("cannot open a window: no display (DISPLAY is not set)");
    }
    const int pictureHeight = options_.aspect ? kImageWidth * 3 / 4 : kImageHeight;
    // Twice the text mode's size where the desktop has room for it.
    int scale = 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        (usable.w < kImageWidth * 2 || usable.h < pictureHeight * 2)) {
        scale = 1;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow("Zendrak", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kImageWidth * scale, pictureHeight * scale, flags);
    if (window_ != nullptr) {
        // No vsync: a present never holds the game back; the refresh limit is ours.
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ != nullptr) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     kImageWidth, kImageHeight);
    }
    if (texture_ == nullptr) {
        // Copied before close(), whose SDL calls may replace the message. close() is called by
        // hand because a constructor that throws does not run the destructor.
        const std::string error = SDL_GetError();
        close();
        throw std::runtime_error("cannot open a window: " + error);
    }
    // Whole pixels stay sharp; the 4:3 shape stretches rows by 1.35, which only smoothing
    // keeps even.
    SDL_SetTextureScaleMode(texture_, options_.aspect ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // A display at 60 Hz gives 16,666,666 ns; if the rate is unknown, refresh_ keeps the value it
    // had.
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
        refresh_ = 1'000'000'000 / mode.refresh_rate;
    }
    SDL_SetWindowMinimumSize(window_, kImageWidth / 4, pictureHeight / 4);
    SDL_StartTextInput();
    // Set one interval back, so the first picture is not held up by the limit.
    lastPresent_ = now() - refresh_;
}

Window::~Window() {
    close();
}

// Frees in reverse order of creation, as the texture belongs to the renderer and the renderer to
// the window. The null checks let it clean up after a constructor that got only part of the way.
void Window::close() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    SDL_Quit();
}

Nanos Window::now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start_)
        .count();
}

void Window::show(const Screen& screen) {
    // A copy, so blinking and exposed windows can be redrawn later without the game calling show()
    // again.
    last_ = screen;
    haveFrame_ = true;
    animated_ = cursorShown(screen) || anyBlinking(screen);
    attend();
}

// Events go first, so that what they invalidate is redrawn and presented in the same round.
void Window::attend() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handle(event);
    }
    repaint();
    present();
}

// A negative timeout waits until an event comes. One event is taken here, and attend() drains the
// others.
void Window::waitEvents(int timeoutMs) {
    SDL_Event event;
    const int got = timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs);
    if (got != 0) {
        handle(event);
    }
    attend();
}

// Milliseconds until a held-back present or the next blink, whichever is sooner, or -1 when
// neither is pending; waitKey() hands that -1 to waitEvents() as no limit. A present due in 5 ms
// and a flip in 200 give 5.
int Window::msUntilDue() const {
    const Nanos t = now();
    int due = -1;
    if (needPresent_) {
        due = msUntil(t, lastPresent_ + refresh_);
    }
    if (haveFrame_ && animated_) {
        const Nanos flip = cursorShown(last_) ? nextPhaseFlip(t) : nextBlinkFlip(t);
        const int ms = msUntil(t, flip);
        due = due < 0 ? ms : std::min(due, ms);
    }
    return due;
}

void Window::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        throw ProgramEnd{0, {}};
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            throw ProgramEnd{0, {}};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            // The texture still holds the picture, so presenting it again is enough.
            needPresent_ = true;
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // The texture's pixels are lost: draw every cell again.
        raster_.invalidate();
        break;
    case SDL_KEYDOWN:
        if (WindowKeys::togglesFullScreen(event.key)) {
            // Holding the key down would otherwise flip the mode back and forth. Repeats are still
            // swallowed here and do not reach the game.
            if (event.key.repeat == 0) {
                toggleFullScreen();
            }
            break;
        }
        [[fallthrough]];
    case SDL_TEXTINPUT:
        // One event may yield several keys or none. Without the clear, entries left from the
        // previous event would be queued again.
        fed_.clear();
        mapper_.feed(event, fed_);
        for (std::string& key : fed_) {
            keys_.push_back(std::move(key));
        }
        break;
    default:
        break;
    }
}

void Window::repaint() {
    if (!haveFrame_) {
        return;
    }
    const PixelRect changed = raster_.draw(last_, phasesAt(now()));
    if (changed.empty()) {
        return;
    }
    const SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
    // SDL wants the address of the rectangle's first pixel and the pitch of the full picture. At 4
    // bytes a pixel, a change at x 8, y 16 starts 16 * kPitch + 32 bytes in.
    SDL_UpdateTexture(texture_, &rect,
                      raster_.pixels() + static_cast<std::size_t>(changed.y) * Rasteriser::kPitch +
                          static_cast<std::size_t>(changed.x) * 4,
                      Rasteriser::kPitch);
    needPresent_ = true;
}

void Window::present() {
    if (!needPresent_ || !haveFrame_) {
        return;
    }
    const Nanos t = now();
    if (t - lastPresent_ < refresh_) {
        // needPresent_ stays set, so changes made in the meantime are merged into one later
        // present.
        return; // held back to the display's refresh; msUntilDue says when
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const PictureRect place = placePicture(width, height, options_.aspect);
    const SDL_Rect dst{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The whole output is drawn each time, because the back buffer's content is undefined after a
    // present; the clear also blackens the borders around the picture.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
    lastPresent_ = t;
    needPresent_ = false;
}

void Window::toggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) {
        // Saved before the switch, since afterwards SDL would report the full-screen size.
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    }
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (full && windowedWidth_ > 0) {
        // The size from before; without a window manager nothing else brings it back.
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    }
    needPresent_ = true;
}

// Polling for a key also keeps the window painted, even when no key is waiting.
std::optional<std::string> Window::nextKey() {
    attend();
    if (keys_.empty()) {
        return std::nullopt;
    }
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

std::string Window::waitKey() {
    for (;;) {
        if (auto key = nextKey()) {
            return *key;
        }
        // Wakes in time for the next blink or held-back present, then looks for a key again.
        waitEvents(msUntilDue());
    }
}

void Window::dropWaiting() {
    // Brings in key events still in SDL's queue, so that they are dropped too.
    attend();
    keys_.clear();
}

// With 50 ms left, the event wait takes at most 40, and the clock sleeps the final 10 to the exact
// deadline. An event or a due repaint can end a wait early, so the time left is measured afresh
// each round.
void WindowClock::sleepUntil(Nanos deadline) {
    for (;;) {
        window_.attend();
        const Nanos left = deadline - inner_.now();
        if (left <= 0) {
            return;
        }
        if (left <= kLongWait) {
            inner_.sleepUntil(deadline);
            // Catches up on events and drawing that fell due during the final sleep.
            window_.attend();
            return;
        }
        int ms = static_cast<int>((left - kFinalStretch) / kMs);
        const int due = window_.msUntilDue();
        if (due >= 0) {
            ms = std::min(ms, due);
        }
        window_.waitEvents(ms);
    }
}

} // namespace zendrak
