/*
 * Converts between one-byte screen codes and Unicode through kCp437, to UTF-8 one way and by
 * linear search the other.
 */
#include "console/terminal/Cp437.h"

namespace zendrak {

std::string glyphUtf8(std::uint8_t code) {
    const char32_t c = kCp437[code];
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // U+2588 becomes E2 96 88; three bytes are the longest form here.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

int codeOfGlyph(char32_t ch) {
    // Code 0 is never returned, and the lowest matching code wins.
    for (int code = 1; code < 256; ++code) {
        if (kCp437[static_cast<std::size_t>(code)] == ch) {
            return code;
        }
    }
    return -1;
}

} // namespace zendrak
