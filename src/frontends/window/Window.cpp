#include "frontends/window/Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "console/Buttons.h"
#include "console/PcKeys.h"
#include "console/ProgramEnd.h"
#include "frontends/pixels/Enlarge.h"
#include "frontends/window/Layout.h"
#include "frontends/window/Sdl.h"
#include "frontends/window/XPresent.h"
#include "platform/SystemClock.h"

namespace zendrak {

namespace {

constexpr Nanos kMs = 1'000'000;

// The events are looked at this often at least, however short the sleeps between the game's
// key reads: a click on the close button ends the game within it.
constexpr Nanos kAttendEvery = 50 * kMs;
// A wait on the clock longer than this sleeps in the window's event wait, so that a close or
// a key is seen at once; the last part of it sleeps on the clock itself, to its deadline. A
// shorter one (a tick's, up to the next frame or key read) is one sleep on the clock: one
// wake-up, not two.
constexpr Nanos kLongWait = kAttendEvery;
constexpr Nanos kFinalStretch = 10 * kMs;

// The largest window side, in pixels: twice an 8K display's height, and a window surface of
// 256 MiB at most. Past 32767 SDL's and the X server's sizes no longer hold; a window made
// larger from outside (no window manager keeps to the hint) is sized back to this.
constexpr int kMostSide = 8192;

// SDL's texts, of which a NULL is an empty one.
std::string textOf(const char* text) {
    return text != nullptr ? text : "";
}
// A stick counts as pushed past half way.
constexpr int kStickPushed = 16384;

// The question a gamepad's Back asks, over the middle of the picture.
constexpr std::string_view kQuestion = " End the game?   A: yes   B: no ";
constexpr int kQuestionRow = 12;
constexpr int kQuestionColour = 15;    // bright white
constexpr int kQuestionBackground = 4; // red

// The pad's buttons as the table of buttons names them.
constexpr std::pair<int, Button> kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Button::kPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Button::kPadRight},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Button::kPadDown},
    {SDL_CONTROLLER_BUTTON_A, Button::kPadA},
    {SDL_CONTROLLER_BUTTON_B, Button::kPadB},
    {SDL_CONTROLLER_BUTTON_X, Button::kPadX},
    {SDL_CONTROLLER_BUTTON_Y, Button::kPadY},
    {SDL_CONTROLLER_BUTTON_BACK, Button::kPadBack},
    {SDL_CONTROLLER_BUTTON_START, Button::kPadStart},
};

int msUntil(Nanos from, Nanos to) {
    return to <= from ? 0 : static_cast<int>((to - from + kMs - 1) / kMs);
}

bool absolutePath(const char* path) {
    return path != nullptr && path[0] == '/';
}

// What stands in the way of a window when SDL found no display to open.
std::string noDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "cannot open a window: no display (DISPLAY is not set)";
    }
    return std::string("cannot open a window: the display ") + display + " could not be opened";
}

// The window manager's frame is known once the window is shown (SDL waits for that on X11):
// where the window and its frame pass the display's usable area, the window takes the first
// size that fits with the frame, and its frame stands centred in that area.
void fitFrame(const SdlFunctions& sdl, SDL_Window* window, const SDL_Rect& usable, bool aspect) {
    FrameBorders frame{};
    sdl.PumpEvents(); // the window manager's word on its frame, where it has already come
    if (sdl.GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) !=
        0) {
        return;
    }
    int x = 0, y = 0, width = 0, height = 0;
    sdl.GetWindowPosition(window, &x, &y);
    sdl.GetWindowSize(window, &width, &height);
    const bool inside = x - frame.left >= usable.x && y - frame.top >= usable.y &&
                        x + width + frame.right <= usable.x + usable.w &&
                        y + height + frame.bottom <= usable.y + usable.h;
    if (inside) {
        return;
    }
    const WindowSize size = firstWindowSize(usable.w, usable.h, frame, aspect);
    sdl.SetWindowSize(window, size.width, size.height);
    const int frameWidth = size.width + frame.left + frame.right;
    const int frameHeight = size.height + frame.top + frame.bottom;
    sdl.SetWindowPosition(window, usable.x + std::max(0, usable.w - frameWidth) / 2 + frame.left,
                          usable.y + std::max(0, usable.h - frameHeight) / 2 + frame.top);
}

} // namespace

Window::Window(WindowOptions options) : Window(options, sdl()) {}

Window::Window(WindowOptions options, const SdlFunctions& functions)
    : options_(options), sdl_(&functions), raster_(options.appearance), start_(monotonicNow()) {
    // SIGINT and SIGTERM keep their own meaning; they are not a click on the close button.
    sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a runtime folder or a named socket there is no Wayland display to find, and
    // trying one only has the library complain on stderr: X11 is the one way left.
    const bool named = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!named && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        !absolutePath(std::getenv("XDG_RUNTIME_DIR"))) {
        sdl_->SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (sdl_->Init(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(named ? "cannot open a window: " + textOf(sdl_->GetError())
                                       : noDisplay());
    }
    // With no display SDL falls back to drawing nowhere; that is no window for a player,
    // unless someone asked for it by name.
    const std::string driver = textOf(sdl_->GetCurrentVideoDriver());
    if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        sdl_->Quit();
        throw std::runtime_error(noDisplay());
    }
    const int pictureHeight = options_.aspect ? kImageWidth * 3 / 4 : kImageHeight;
    // Twice the text mode's size where the desktop has room for it, the frame included.
    SDL_Rect usable{};
    const bool knowsUsable = sdl_->GetDisplayUsableBounds(0, &usable) == 0;
    const WindowSize first = knowsUsable ? firstWindowSize(usable.w, usable.h, {}, options_.aspect)
                                         : WindowSize{kImageWidth * 2, pictureHeight * 2};
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options_.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // The picture goes to the window's own pixels (shared memory on X11), only where it
    // changed: a tick's few cells cost a few thousand pixels, not a frame through OpenGL,
    // which without a graphics card is a software renderer on every core. The environment
    // can still ask for SDL's OpenGL framebuffer (SDL_FRAMEBUFFER_ACCELERATION=1).
    sdl_->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = sdl_->CreateWindow("Zendrak", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 first.width, first.height, flags);
    if (window_ != nullptr && knowsUsable && !options_.fullScreen) {
        fitFrame(*sdl_, window_, usable, options_.aspect);
    }
    if (window_ != nullptr) {
        // The rasteriser's pixels as SDL sees them: R, G, B, A in memory order.
        source_ = sdl_->CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(raster_.pixels()),
                                                       kImageWidth, kImageHeight, 32,
                                                       Rasteriser::kPitch, SDL_PIXELFORMAT_RGBA32);
    }
    if (source_ == nullptr || sdl_->GetWindowSurface(window_) == nullptr) {
        const std::string error = textOf(sdl_->GetError());
        close();
        throw std::runtime_error("cannot open a window: " + error);
    }
    SDL_DisplayMode mode{};
    if (sdl_->GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
        refresh_ = 1'000'000'000 / mode.refresh_rate;
    }
    sdl_->SetWindowMinimumSize(window_, kImageWidth / 4, pictureHeight / 4);
    sdl_->SetWindowMaximumSize(window_, kMostSide, kMostSide);
    // Without game controllers (no joystick support here) the keyboard plays alone; the pads
    // there already come as plug-in events too.
    sdl_->InitSubSystem(SDL_INIT_GAMECONTROLLER);
    sdl_->StartTextInput();
    shownRects_.reserve(kRows * kCols / 2); // every other cell of every row, at most
    direct_.emplace(window_);
    // SIGTERM, SIGHUP, SIGINT and SIGQUIT end the game as in the terminal, once the write in
    // progress is done: an event wakes the wait, and the next attend ends the program.
    ending_.emplace();
    const SdlFunctions* library = sdl_;
    ending_->notifyOnThread([library] {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        library->PushEvent(&wake);
    });
}

Window::~Window() {
    close();
}

void Window::setTitle(const std::string& title) {
    if (window_ != nullptr) {
        sdl_->SetWindowTitle(window_, title.c_str());
    }
}

void Window::close() {
    ending_.reset(); // no event is pushed once SDL is gone
    direct_.reset();
    for (SDL_GameController* pad : pads_) {
        sdl_->GameControllerClose(pad);
    }
    pads_.clear();
    sdl_->FreeSurface(picture_);
    picture_ = nullptr;
    sdl_->FreeSurface(source_);
    source_ = nullptr;
    if (window_ != nullptr) {
        sdl_->DestroyWindow(window_);
        window_ = nullptr;
    }
    sdl_->Quit();
}

Nanos Window::now() const {
    return monotonicNow() - start_;
}

void Window::show(const Screen& screen) {
    last_.follow(screen); // only the rows that changed are copied
    if (question_.asking()) {
        writeQuestion();
    }
    haveFrame_ = true;
    // The console sends its frames when they are due: this one goes on show now. The events
    // wait for the next key read or wait, which comes within the tick.
    repaint();
    present();
}

void Window::endIfSignalled() {
    if (const int sig = EndingSignals::take(); sig != 0) {
        throw ProgramEnd{128 + sig, {}};
    }
}

void Window::attend() {
    endIfSignalled();
    lastAttended_ = monotonicNow();
    // One look at the display's connection for all the events that came (each poll of SDL's
    // would look again).
    sdl_->PumpEvents();
    SDL_Event event;
    while (sdl_->PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle(event);
    }
    repaint();
    present();
    // The game's time stands still until the focus comes back; the window is still drawn, and
    // closing it still ends the program.
    while (pauseOnFocusLoss_ && unfocused_) {
        endIfSignalled();
        if (sdl_->WaitEvent(&event) != 0) {
            handle(event);
        }
        repaint();
        present();
    }
}

void Window::waitEvents(int timeoutMs) {
    SDL_Event event;
    const int got =
        timeoutMs < 0 ? sdl_->WaitEvent(&event) : sdl_->WaitEventTimeout(&event, timeoutMs);
    if (got != 0) {
        handle(event);
    }
    attend();
}

void Window::waitForEvent(Nanos until) {
    waitEvents(until == kNever ? -1 : msUntil(monotonicNow(), until));
}

Nanos Window::due() const {
    const Nanos next =
        haveFrame_ ? nextPictureChange(last_, now(), options_.appearance.blink) : kNever;
    return next == kNever ? kNever : start_ + next; // on the monotonic clock
}

void Window::post(Key key) {
    if (keys_ != nullptr && key) {
        keys_->push(key);
    }
}

void Window::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        throw ProgramEnd{0, {}};
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            throw ProgramEnd{0, {}};
        case SDL_WINDOWEVENT_FOCUS_LOST:
            unfocused_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            unfocused_ = false;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            wholeWindow_ = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (WindowKeys::togglesFullScreen(event.key)) {
            if (event.key.repeat == 0) {
                toggleFullScreen();
            }
            break;
        }
        [[fallthrough]];
    case SDL_TEXTINPUT:
        fed_.clear();
        mapper_.feed(event, fed_);
        for (const Key key : fed_) {
            if (key == kMuteKey && muteToggle_) {
                if (event.type != SDL_KEYDOWN || event.key.repeat == 0) {
                    muteToggle_();
                }
                continue;
            }
            post(key);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = sdl_->GameControllerOpen(event.cdevice.which)) {
            if (std::find(pads_.begin(), pads_.end(), pad) == pads_.end()) {
                pads_.push_back(pad);
            } else {
                sdl_->GameControllerClose(pad); // open already: give back the second count
            }
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (SDL_GameController* pad = sdl_->GameControllerFromInstanceID(event.cdevice.which)) {
            const auto open = std::find(pads_.begin(), pads_.end(), pad);
            if (open != pads_.end()) {
                pads_.erase(open);
                sdl_->GameControllerClose(pad);
            }
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        padButton(event.cbutton.button);
        break;
    case SDL_CONTROLLERAXISMOTION:
        padAxis(event.caxis.axis, event.caxis.value);
        break;
    default:
        break;
    }
}

void Window::padButton(int button) {
    for (const auto& [sdlButton, named] : kPadButtons) {
        if (button == sdlButton) {
            press(named);
        }
    }
}

// The stick gives a key as it crosses half way, as a D-pad press would.
void Window::padAxis(int axis, int value) {
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        const int x = value <= -kStickPushed ? -1 : value >= kStickPushed ? 1 : 0;
        if (x != stickX_ && x != 0) {
            press(x < 0 ? Button::kPadLeft : Button::kPadRight);
        }
        stickX_ = x;
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        const bool down = value >= kStickPushed;
        if (down && !stickDown_) {
            press(Button::kPadDown);
        }
        stickDown_ = down;
    }
}

void Window::press(Button button) {
    const EndQuestion::Outcome outcome = question_.press(button);
    // A button's key is the game's own: the player's keys (the keyboard's) leave it as it is.
    post(Key::given(outcome == EndQuestion::Outcome::kPass  ? buttonKey(button, prompt_)
                    : outcome == EndQuestion::Outcome::kEnd ? kEscKey
                                                            : Key{}));
    if (question_.asking()) {
        writeQuestion();
    }
}

void Window::writeQuestion() {
    asked_.follow(last_.screen());
    asked_.moveCursor(kQuestionRow, (kCols - static_cast<int>(kQuestion.size())) / 2 + 1);
    asked_.setForeground(kQuestionColour);
    asked_.setBackground(kQuestionBackground);
    asked_.putText(kQuestion);
}

void Window::repaint() {
    if (!haveFrame_) {
        return;
    }
    if (raster_.draw(question_.asking() ? asked_ : last_.screen(), phasesAt(now())).empty()) {
        return;
    }
    for (int row = 0; row < kRows; ++row) {
        unshown_[static_cast<std::size_t>(row)] |= raster_.changedCells(row);
    }
    anyUnshown_ = true;
}

void Window::present() {
    if (!haveFrame_ || (!wholeWindow_ && !anyUnshown_)) {
        return; // nothing changed: nothing to put on show
    }
    int width = 0, height = 0;
    sdl_->GetWindowSize(window_, &width, &height);
    if (width > kMostSide || height > kMostSide) {
        // Its surface would not hold: back to the largest size, and drawn once it is there.
        sdl_->SetWindowSize(window_, std::min(width, kMostSide), std::min(height, kMostSide));
        return;
    }
    SDL_Surface* out = sdl_->GetWindowSurface(window_);
    if (out == nullptr) {
        return;
    }
    if (wholeWindow_) {
        sdl_->FillRect(out, nullptr, sdl_->MapRGB(out->format, 0, 0, 0)); // the border
    }
    const PictureRect place = placePicture(out->w, out->h, options_.aspect);
    const int scale = place.width / kImageWidth;
    const SDL_PixelFormat& format = *out->format;
    if (place.width == scale * kImageWidth && place.height == scale * kImageHeight &&
        format.BytesPerPixel == 4 && format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0 &&
        !SDL_MUSTLOCK(out)) {
        // Whole pixels: each of the picture's a square of the window's, straight from the
        // rasteriser's pixels.
        const Destination to{
            static_cast<std::uint8_t*>(out->pixels),
            out->pitch,
            place.x,
            place.y,
            scale,
            PixelLayout{format.Rshift, format.Gshift, format.Bshift, format.Amask}};
        if (wholeWindow_) {
            enlarge(raster_.pixels(), PixelRect{0, 0, kImageWidth, kImageHeight}, to);
            sdl_->UpdateWindowSurface(window_);
        } else {
            presentCells(out, to);
        }
    } else if (!stretchPicture(out, place)) {
        return;
    }
    unshown_.fill(RowCells{});
    anyUnshown_ = false;
    wholeWindow_ = false;
}

void Window::presentCells(const SDL_Surface* out, const Destination& to) {
    shownRects_.clear();
    for (int row = 0; row < kRows;) {
        const RowCells cells = unshown_[static_cast<std::size_t>(row)];
        if (cells.empty()) {
            ++row;
            continue;
        }
        // Rows below with the same cells changed go in the same rectangles.
        int rows = 1;
        while (row + rows < kRows && unshown_[static_cast<std::size_t>(row + rows)] == cells) {
            ++rows;
        }
        for (int col = 0; col < kCols;) {
            if (!cells.has(col)) {
                ++col;
                continue;
            }
            int end = col + 1;
            while (end < kCols && cells.has(end)) {
                ++end;
            }
            const PixelRect from{col * kCellWidth, row * kCellHeight, (end - col) * kCellWidth,
                                 rows * kCellHeight};
            enlarge(raster_.pixels(), from, to);
            shownRects_.push_back(SDL_Rect{to.left + from.x * to.scale, to.top + from.y * to.scale,
                                           from.width * to.scale, from.height * to.scale});
            col = end;
        }
        row += rows;
    }
    const int count = static_cast<int>(shownRects_.size());
    if (!direct_ || !direct_->present(out, shownRects_.data(), count)) {
        sdl_->UpdateWindowSurfaceRects(window_, shownRects_.data(), count);
    }
}

bool Window::stretchPicture(SDL_Surface* out, const PictureRect& place) {
    if (picture_ == nullptr || picture_->format->format != out->format->format) {
        // The picture in the window's own pixel format, so that stretching is a plain copy.
        sdl_->FreeSurface(picture_);
        picture_ =
            sdl_->CreateRGBSurfaceWithFormat(0, kImageWidth, kImageHeight, 32, out->format->format);
        if (picture_ == nullptr) {
            return false;
        }
    }
    // Every pixel of the picture, stretched whole: a part stretched by a fraction would not
    // meet its neighbours.
    sdl_->UpperBlit(source_, nullptr, picture_, nullptr);
    SDL_Rect from{0, 0, kImageWidth, kImageHeight};
    SDL_Rect to{place.x, place.y, place.width, place.height};
    if (options_.aspect) {
        // Rows 1.35 times as tall: smoothing keeps them even.
        sdl_->SoftStretchLinear(picture_, &from, out, &to);
    } else {
        sdl_->UpperBlitScaled(picture_, &from, out, &to);
    }
    if (wholeWindow_) {
        sdl_->UpdateWindowSurface(window_);
    } else {
        sdl_->UpdateWindowSurfaceRects(window_, &to, 1);
    }
    return true;
}

void Window::toggleFullScreen() {
    const bool full = (sdl_->GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) {
        sdl_->GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    }
    sdl_->SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (full && windowedWidth_ > 0) {
        // The size from before; without a window manager nothing else brings it back.
        sdl_->SetWindowSize(window_, windowedWidth_, windowedHeight_);
    }
    wholeWindow_ = true;
}

void Window::sleepUntil(Clock& clock, Nanos until) {
    for (;;) {
        const Nanos left = until - clock.now();
        if (left <= kLongWait) {
            clock.sleepUntil(until);
            // The events wait for the key read or the wait that comes within the tick, where
            // they are all looked at in one go, unless none came for a while (tones one after
            // another); a blink that turned meanwhile goes on show now.
            if (monotonicNow() - lastAttended_ >= kAttendEvery) {
                attend();
            } else {
                endIfSignalled();
                repaint();
                present();
            }
            return;
        }
        waitEvents(static_cast<int>((left - kFinalStretch) / kMs));
    }
}

} // namespace zendrak
