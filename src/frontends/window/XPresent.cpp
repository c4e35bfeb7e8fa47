#include "frontends/window/XPresent.h"

#include <cstring>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include "frontends/window/Sdl.h"

namespace zendrak {

struct XPresent::State {
    decltype(&XCreateGC) createGc = nullptr;
    decltype(&XFreeGC) freeGc = nullptr;
    decltype(&XPutImage) putImage = nullptr;
    decltype(&XFlush) flush = nullptr;
    decltype(&XGetWindowAttributes) attributes = nullptr;
    decltype(&XInitImage) initImage = nullptr;
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XWindowAttributes shape{};
    XImage image{};               // over the surface's pixels, which SDL owns
    const void* imaged = nullptr; // the pixels the image was made over
    int width = 0, height = 0, pitch = 0;
};

namespace {

template <typename F> bool load(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

} // namespace

XPresent::XPresent(SDL_Window* window) {
    // SDL's, loaded already by the window (Sdl.h); its X11 types stay out of the window's code.
    void* sdlLibrary = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    decltype(&SDL_GetWindowWMInfo) windowInfo = nullptr;
    if (window == nullptr || sdlLibrary == nullptr ||
        !load(sdlLibrary, "SDL_GetWindowWMInfo", windowInfo)) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (windowInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    // The library SDL opened already: this only takes another count of it, kept to the end.
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return;
    }
    auto state = std::make_unique<State>();
    if (!load(library, "XCreateGC", state->createGc) || !load(library, "XFreeGC", state->freeGc) ||
        !load(library, "XPutImage", state->putImage) || !load(library, "XFlush", state->flush) ||
        !load(library, "XGetWindowAttributes", state->attributes) ||
        !load(library, "XInitImage", state->initImage)) {
        return;
    }
    state->display = info.info.x11.display;
    state->window = info.info.x11.window;
    if (state->attributes(state->display, state->window, &state->shape) == 0 ||
        (state->shape.depth != 24 && state->shape.depth != 32)) {
        return;
    }
    state->gc = state->createGc(state->display, state->window, 0, nullptr);
    if (state->gc == nullptr) {
        return;
    }
    state_ = std::move(state);
}

XPresent::~XPresent() {
    if (state_) {
        state_->freeGc(state_->display, state_->gc);
    }
}

bool XPresent::present(const SDL_Surface* surface, const SDL_Rect* rects, int count) {
    if (!state_ || surface->format->BytesPerPixel != 4) {
        return false;
    }
    State& s = *state_;
    if (s.imaged != surface->pixels || s.width != surface->w || s.height != surface->h ||
        s.pitch != surface->pitch) {
        // The image over the surface as it is now (a resize gives a new one): 32-bit pixels
        // in this machine's byte order, the window's depth and colour masks.
        XImage image{};
        image.width = surface->w;
        image.height = surface->h;
        image.format = ZPixmap;
        image.data = static_cast<char*>(surface->pixels);
        const std::uint32_t one = 1;
        std::uint8_t first = 0;
        std::memcpy(&first, &one, 1);
        image.byte_order = first == 1 ? LSBFirst : MSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = image.byte_order;
        image.bitmap_pad = 32;
        image.depth = s.shape.depth;
        image.bytes_per_line = surface->pitch;
        image.bits_per_pixel = 32;
        image.red_mask = s.shape.visual->red_mask;
        image.green_mask = s.shape.visual->green_mask;
        image.blue_mask = s.shape.visual->blue_mask;
        if (image.red_mask != surface->format->Rmask ||
            image.green_mask != surface->format->Gmask ||
            image.blue_mask != surface->format->Bmask || s.initImage(&image) == 0) {
            state_.reset(); // pixels the X window would not show as they are
            return false;
        }
        s.image = image;
        s.imaged = surface->pixels;
        s.width = surface->w;
        s.height = surface->h;
        s.pitch = surface->pitch;
    }
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        s.putImage(s.display, s.window, s.gc, &s.image, r.x, r.y, r.x, r.y,
                   static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    }
    s.flush(s.display); // sent; the server draws it in its own time, nothing waits for it
    return true;
}

} // namespace zendrak
