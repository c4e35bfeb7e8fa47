// The page's key map from any key value and modifiers a browser event may carry, without a
// crash or a sanitizer's report; a key value of one character with no modifier gives no key or
// that character, never a control code or a key without a character.
//
// Input: a byte of modifiers (Shift, Ctrl, Alt, Meta in its low bits), then the key value.

#include <cstdint>
#include <string>
#include <string_view>

#include "Checks.h"
#include "frontends/web/KeyMap.h"

using namespace zendrak::web;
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
    if (oneCharacter(key) && modifiers == 0 && !mapped.key.none()) {
        require(mapped.key.isCharacter() && mapped.key.code() >= 32 && mapped.key.code() != 127);
    }
    return 0;
}
