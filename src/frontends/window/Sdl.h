#pragma once
// SDL2, loaded only when the window opens: the terminal game never maps it or the libraries
// under it. Each function is reached through a pointer of the type SDL's own header declares,
// so every call is checked as a direct call would be.

#include <SDL.h>

namespace zendrak {

// The library the window loads; Debian's libsdl2-2.0-0 holds it.
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

#define ZENDRAK_SDL_FUNCTIONS(X)                                                                   \
    X(CreateRGBSurfaceWithFormat)                                                                  \
    X(CreateRGBSurfaceWithFormatFrom)                                                              \
    X(CreateWindow)                                                                                \
    X(DestroyWindow)                                                                               \
    X(FillRect)                                                                                    \
    X(FreeSurface)                                                                                 \
    X(GameControllerClose)                                                                         \
    X(GameControllerFromInstanceID)                                                                \
    X(GameControllerOpen)                                                                          \
    X(GetCurrentVideoDriver)                                                                       \
    X(GetDisplayUsableBounds)                                                                      \
    X(GetError)                                                                                    \
    X(GetWindowBordersSize)                                                                        \
    X(GetWindowDisplayMode)                                                                        \
    X(GetWindowFlags)                                                                              \
    X(GetWindowPosition)                                                                           \
    X(GetWindowSize)                                                                               \
    X(GetWindowSurface)                                                                            \
    X(Init)                                                                                        \
    X(InitSubSystem)                                                                               \
    X(IsGameController)                                                                            \
    X(MapRGB)                                                                                      \
    X(PeepEvents)                                                                                  \
    X(PumpEvents)                                                                                  \
    X(PushEvent)                                                                                   \
    X(Quit)                                                                                        \
    X(SetHint)                                                                                     \
    X(SetWindowFullscreen)                                                                         \
    X(SetWindowMaximumSize)                                                                        \
    X(SetWindowMinimumSize)                                                                        \
    X(SetWindowPosition)                                                                           \
    X(SetWindowTitle)                                                                              \
    X(SetWindowSize)                                                                               \
    X(SoftStretchLinear)                                                                           \
    X(StartTextInput)                                                                              \
    X(UpdateWindowSurface)                                                                         \
    X(UpdateWindowSurfaceRects)                                                                    \
    X(UpperBlit)                                                                                   \
    X(UpperBlitScaled)                                                                             \
    X(WaitEvent)                                                                                   \
    X(WaitEventTimeout)

struct SdlFunctions {
#define ZENDRAK_SDL_POINTER(name) decltype(&SDL_##name) name = nullptr;
    ZENDRAK_SDL_FUNCTIONS(ZENDRAK_SDL_POINTER)
#undef ZENDRAK_SDL_POINTER
};

// SDL's functions, the library loaded at the first call and kept to the end of the program.
// Throws std::runtime_error, on this and every later call, when it cannot be loaded or lacks
// a function: the message names the library and the package that holds it.
const SdlFunctions& sdl();

} // namespace zendrak
