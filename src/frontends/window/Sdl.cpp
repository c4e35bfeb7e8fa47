#include "frontends/window/Sdl.h"

#include <stdexcept>
#include <string>

#include <dlfcn.h>

namespace zendrak {

namespace {

[[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("the window needs SDL2: " + why + " (apt-get install libsdl2-2.0-0)");
}

void* symbol(void* library, const char* name) {
    void* address = dlsym(library, name);
    if (address == nullptr) {
        fail(std::string(kSdlLibrary) + " has no " + name + ", the game was built with SDL " +
             std::to_string(SDL_MAJOR_VERSION) + "." + std::to_string(SDL_MINOR_VERSION) + "." +
             std::to_string(SDL_PATCHLEVEL));
    }
    return address;
}

SdlFunctions load() {
    // Local: SDL's names stay out of the game's own lookups. The library is never closed;
    // what it started (its threads, its atexit work) may outlive the window.
    void* library = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        fail(error != nullptr ? error : kSdlLibrary);
    }
    SdlFunctions f;
#define ZENDRAK_SDL_LOAD(name)                                                                     \
    f.name = reinterpret_cast<decltype(f.name)>(symbol(library, "SDL_" #name));
    ZENDRAK_SDL_FUNCTIONS(ZENDRAK_SDL_LOAD)
#undef ZENDRAK_SDL_LOAD
    return f;
}

} // namespace

const SdlFunctions& sdl() {
    static const SdlFunctions functions = load(); // a throw leaves it to the next call
    return functions;
}

} // namespace zendrak
