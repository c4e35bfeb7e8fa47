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
        // Three bytes are the longest form written, so table entries must stay below U+10000;
        // U+2588 gives E2 96 88.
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
    // Code 0 is skipped because a Key with code 0 is no key.
    for (int code = 1; code < 256; ++code) {
        if (kCp437[static_cast<std::size_t>(code)] == ch) {
            return code;
        }
    }
    return -1;
}

// Returns the bytes to consume; text must not be empty.
std::size_t readUtf8(std::string_view text, char32_t& ch) {
    ch = kNoCharacter;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        ch = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t c = 0;
    // C0 and C1 could only start overlong pairs, so the later check needs only lengths 3 and 4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 1; // a stray continuation byte or a byte no UTF-8 text holds
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) {
            // Valid so far but cut short: nothing is consumed, and the caller needs more bytes.
            return 0;
        }
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) {
            return i; // broken: what came is dropped, the byte is read afresh
        }
        c = (c << 6) | (b & 0x3F);
    }
    // E0 81 81 would decode to 0x41, so it is consumed without yielding a character.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (!overlong && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF) {
        ch = c;
    }
    return length;
}

int typedCode(char32_t ch) {
    if (ch >= 32 && ch < 127) {
        return static_cast<int>(ch);
    }
    if (ch == kNoCharacter) {
        return 0;
    }
    const int code = codeOfGlyph(ch);
    // A pasted U+263A has code 1, which as a key would be Ctrl+A, so low codes give 0, as does -1.
    return code >= 128 ? code : 0;
}

} // namespace zendrak
