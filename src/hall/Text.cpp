/*
 * Turns raw bytes into text for showing, one byte at a time and without state.
 */
#include "hall/Text.h"

#include <cstdio>

#include "console/Cp437.h"

namespace zendrak::hall {

std::string nameUtf8(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        out += glyphUtf8(static_cast<std::uint8_t>(c));
    }
    return out;
}

std::string safeLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A newline becomes \x0A, so the text cannot start a second line. Bytes from 128 up pass,
        // which keeps UTF-8 whole.
        if (byte < 32 || byte == 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace zendrak::hall
