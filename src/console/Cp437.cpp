#include "console/Cp437.h"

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
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

namespace {

// Stand-ins for codes 0..31 and 128..255; 32..126 stand for themselves and 127 is a house.
constexpr char kAsciiLow[] = " @@****o#o#mfdd*><|!PS-|^v><L-^v";
constexpr char kAsciiHigh[] = // 128..255, 16 a line
    "CueaaaaceeeiiiAA"        // 80
    "EaAooouuyOUcLYPf"        // 90
    "aiounNao?--%%!<>"        // A0
    ":##|++++++|+++++"        // B0
    "++++-++++++++=++"        // C0
    "+++++++++++#####"        // D0
    "aBGpSsutO0Wd8oen"        // E0
    "=+><()/~o..vn2# ";       // F0

} // namespace

char glyphAscii(std::uint8_t code) {
    if (code < 32) {
        return kAsciiLow[code];
    }
    if (code < 127) {
        return static_cast<char>(code);
    }
    if (code == 127) {
        return '^';
    }
    return kAsciiHigh[code - 128];
}

int codeOfGlyph(char32_t ch) {
    for (int code = 1; code < 256; ++code) {
        if (kCp437[static_cast<std::size_t>(code)] == ch) {
            return code;
        }
    }
    return -1;
}

} // namespace zendrak
