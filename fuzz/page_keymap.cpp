// The page's key map from any key value and modifiers a browser event may carry: every key it
// gives has the game's form (one byte that is no NUL, or 0 and a scan code), a key value of one
// character gives at most one key, and a named key (F1, ArrowLeft, Escape, ...) at most one.
//
// Input: a byte of modifiers (Shift, Ctrl, Alt, Meta in its low bits), then the key value.

#include <cstdint>
#include <string>
#include <string_view>

#include "Checks.h"
#include "frontends/web/KeyMap.h"

using namespace zendrak::web;
using zendrak::fuzz::gameKeyForm;
using zendrak::fuzz::require;

namespace {

// Whether the text is one character of UTF-8: a lead byte and its continuation bytes.
bool oneCharacter(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (text.size() != length || (lead >= 0x80 && lead < 0xC0)) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 64) {
        return 0;
    }
    const unsigned modifiers = data[0] & (kShift | kCtrl | kAlt | kMeta);
    const std::string_view key(reinterpret_cast<const char*>(data + 1), size - 1);
    const PageKey mapped = mapKey(key, modifiers);
    for (const std::string& k : mapped.keys) {
        require(gameKeyForm(k));
    }
    if (oneCharacter(key) || (key.size() > 1 && key[0] >= 'A' && key[0] <= 'Z')) {
        require(mapped.keys.size() <= 1);
    }
    return 0;
}
