// The window's key translation from any run of SDL key presses and text events: every key it
// gives is a key (never none), a press gives at most one, and text gives only printable
// characters, at most one a byte of the text.
//
// Input, event after event: a byte whose low bit picks a press (0) or text (1); a press then
// has 4 bytes of key symbol, 2 of modifiers and 1 of repeat; text has a length byte and that
// many bytes (cut to SDL's 31).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Checks.h"
#include "frontends/window/WindowKeys.h"

using zendrak::Key;
using zendrak::WindowKeys;
using zendrak::fuzz::require;

namespace {

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t number(int bytes) {
        std::uint32_t n = 0;
        for (int i = 0; i < bytes; ++i) {
            n = n << 8 | byte();
        }
        return n;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    WindowKeys keys;
    std::vector<Key> out;
    for (int events = 0; !in.empty() && events < 64; ++events) {
        SDL_Event event{};
        std::size_t textBytes = 0;
        if ((in.byte() & 1) == 0) {
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = static_cast<SDL_Keycode>(in.number(4));
            event.key.keysym.mod = static_cast<Uint16>(in.number(2));
            event.key.repeat = in.byte();
        } else {
            event.type = SDL_TEXTINPUT;
            textBytes = in.byte() % sizeof event.text.text;
            for (std::size_t i = 0; i < textBytes; ++i) {
                event.text.text[i] = static_cast<char>(in.byte());
            }
            textBytes = std::strlen(event.text.text);
        }
        out.clear();
        keys.feed(event, out);
        if (event.type == SDL_KEYDOWN) {
            require(out.size() <= 1);
        } else {
            require(out.size() <= textBytes);
        }
        for (const Key key : out) {
            require(!key.none());
            if (event.type == SDL_TEXTINPUT) {
                require(key.isCharacter() && key.code() >= 32 && key.code() != 127);
            }
        }
    }
    return 0;
}
