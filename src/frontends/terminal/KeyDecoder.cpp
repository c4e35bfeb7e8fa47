#include "frontends/terminal/KeyDecoder.h"

#include <array>
#include <cstdint>
#include <optional>

#include "console/Cp437.h"
#include "console/PcKeys.h"

namespace zendrak {

namespace {

// A CSI or SS3 sequence longer than this is no key of any terminal: it is swallowed as soon as
// this many bytes have come, so a stream of parameter bytes cannot hold keys back for ever.
constexpr std::size_t kMaxSequence = 32;
// A terminal's string (a colour report, a title, a status reply) longer than this is broken:
// the string ends there and what follows is read as keys again.
constexpr std::size_t kMaxString = 1024;
constexpr char kEsc = 0x1B;
constexpr char kBel = 0x07;

constexpr KeyCodes kNone{0, 0, 0, 0};

// ESC [ n ~ (and rxvt's ESC [ n $ for Shift, ESC [ n ^ for Ctrl), by n.
constexpr std::array<KeyCodes, 35> kTildeKeys = {{
    kNone,
    kHome,
    kInsert,
    kDelete,
    kEnd,
    kPgUp,
    kPgDn,
    kHome,
    kEnd,
    kNone, // 0..9
    kNone,
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kNone,
    kF6,
    kF7,
    kF8, // 10..19
    kF9,
    kF10,
    kNone,
    kF11,
    kF12, // 20..24
    // rxvt's Shift+F3..F10 (its Shift+F1, F2 are 23 and 24, which read as F11, F12)
    {86, 86, 0, 0},
    {87, 87, 0, 0},
    kNone,
    {88, 88, 0, 0},
    {89, 89, 0, 0}, // 25..29
    kNone,
    {90, 90, 0, 0},
    {91, 91, 0, 0},
    {92, 92, 0, 0},
    {93, 93, 0, 0}, // 30..34
}};

// The final letter of ESC [ ... X and ESC O X.
std::optional<KeyCodes> letterKey(char final) {
    switch (final) {
    case 'A':
        return kUp;
    case 'B':
        return kDown;
    case 'C':
        return kRight;
    case 'D':
        return kLeft;
    case 'H':
        return kHome;
    case 'F':
        return kEnd;
    case 'P':
        return kF1;
    case 'Q':
        return kF2;
    case 'R':
        return kF3;
    case 'S':
        return kF4;
    default:
        return std::nullopt;
    }
}

// xterm's modifier parameter m = 1 + Shift + 2 Alt + 4 Ctrl. Ctrl wins over Alt over Shift.
int withModifier(const KeyCodes& key, int m) {
    const int bits = m > 1 ? m - 1 : 0;
    return key.with((bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0);
}

void emitScan(std::vector<Key>& out, int scan) {
    if (scan != 0) {
        out.push_back(Key::extended(scan));
    }
}

// The second byte of ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) and ESC X (SOS): a
// string the terminal sends, up to BEL or ESC \.
bool opensString(char c) {
    return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

// xterm's modifier parameter with Alt added: the Alt key held with a key that sends a sequence.
int withAlt(int m) {
    const int bits = m > 1 ? m - 1 : 0;
    return (bits | 2) + 1;
}

bool isFinal(char c) {
    return (c >= 0x40 && c <= 0x7E) || c == '$';
}
bool isParameter(char c) {
    return c >= 0x20 && c <= 0x3F && c != '$';
}

} // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& out) {
    held_.append(bytes);
    const std::string_view all(held_);
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t used = step(all.substr(at), out);
        if (used == 0) {
            break;
        }
        at += used;
    }
    held_.erase(0, at);
}

void KeyDecoder::flush(std::vector<Key>& out) {
    if (!inString_ && !held_.empty() && held_[0] == kEsc) {
        if (held_.size() == 1) {
            out.push_back(kEscKey);
        } else if (held_.size() == 2) {
            // ESC O, ESC P and ESC X would open a sequence or a string; nothing followed, so it
            // was Alt with the letter.
            emitScan(out, altScan(held_[1]));
        }
    }
    held_.clear();
    inString_ = false;
    skipping_ = false;
}

std::size_t KeyDecoder::step(std::string_view in, std::vector<Key>& out) {
    if (inString_) {
        return string(in, out);
    }
    const auto c = static_cast<unsigned char>(in[0]);
    if (skipping_) {
        if (isParameter(in[0])) {
            return 1;
        }
        skipping_ = false;
        if (isFinal(in[0])) {
            return 1;
        }
    }
    const bool wasCr = afterCr_;
    afterCr_ = false;
    if (c == 0x1B) {
        return escape(in, out);
    }
    if (c >= 0x80) {
        return utf8(in, out);
    }
    switch (c) {
    case 0: // Ctrl+Space or Ctrl+@: no key of the game's keyboard, dropped
        break;
    case '\r':
        afterCr_ = true;
        out.push_back(kEnterKey);
        break;
    case '\n':
        if (!wasCr) {
            out.push_back(kEnterKey);
        }
        break;
    case 127:
    case 8:
        out.push_back(kBackspaceKey);
        break;
    default:
        out.push_back(Key::character(c));
    }
    return 1;
}

// Swallows a terminal's string a byte at a time, so that it is never held whole.
std::size_t KeyDecoder::string(std::string_view in, std::vector<Key>& out) {
    if (in[0] == kBel) {
        inString_ = false;
        return 1;
    }
    if (in[0] == kEsc) {
        if (in.size() < 2) {
            return 0;
        }
        inString_ = false;
        // ESC \ ends the string; an ESC with anything else cuts it off and starts afresh.
        return in[1] == '\\' ? 2 : escape(in, out);
    }
    if (++stringLength_ >= kMaxString) {
        inString_ = false;
    }
    return 1;
}

// ESC and the bytes after it. Only an ESC with nothing after it is the Esc key, and that is for
// flush to say: here every ESC has company, so it is Alt with a key, or a sequence, or a string.
std::size_t KeyDecoder::escape(std::string_view in, std::vector<Key>& out) {
    if (in.size() < 2) {
        return 0;
    }
    const char second = in[1];
    if (second == '[' || second == 'O') {
        return sequence(in, false, out);
    }
    if (second == kEsc) {
        // Alt with a key that sends a sequence (rxvt's ESC ESC [ A), or Alt+Esc, which has no
        // code on the game's keyboard.
        if (in.size() < 3) {
            return 0;
        }
        if (in[2] == '[' || in[2] == 'O') {
            const std::size_t used = sequence(in.substr(1), true, out);
            return used == 0 ? 0 : used + 1;
        }
        return 2;
    }
    if (opensString(second)) {
        if (in.size() < 3) {
            return 0; // alone, it was Alt with the letter (flush)
        }
        inString_ = true;
        stringLength_ = 0;
        return 2;
    }
    // Alt with a character: letters and digits have their codes, anything else (space, Enter,
    // punctuation, a control, a character beyond ASCII) has none and is dropped. The rest of a
    // UTF-8 character after its first byte is dropped as stray bytes.
    emitScan(out, altScan(second));
    return 2;
}

// ESC [ ... and ESC O ...; alt when an ESC came before them.
std::size_t KeyDecoder::sequence(std::string_view in, bool alt, std::vector<Key>& out) {
    const char second = in[1];
    // Linux console F1..F5: ESC [ [ A..E
    if (second == '[' && in.size() >= 3 && in[2] == '[') {
        if (in.size() < 4) {
            return 0;
        }
        static constexpr std::array<KeyCodes, 5> kConsoleF = {kF1, kF2, kF3, kF4, kF5};
        const char k = in[3];
        if (k >= 'A' && k <= 'E') {
            emitScan(out, withModifier(kConsoleF[static_cast<std::size_t>(k - 'A')], alt ? 3 : 1));
        }
        return 4;
    }
    std::size_t i = 2;
    while (i < in.size() && isParameter(in[i])) {
        ++i;
    }
    if (i >= kMaxSequence) {
        // No terminal sends this: drop it and the rest of its run as it comes, the same
        // however the bytes were cut into reads.
        skipping_ = true;
        return i;
    }
    if (i >= in.size()) {
        return 0;
    }
    const char final = in[i];
    if (!isFinal(final)) {
        // A control byte inside the sequence: the sequence is broken; drop it up to there
        // and read the byte itself afresh.
        return i;
    }
    // Parameters: n ; m (the rest, if any, is ignored).
    int params[2] = {0, 0};
    int count = 0;
    bool plain = true; // only digits and semicolons
    for (std::size_t j = 2; j < i; ++j) {
        const char p = in[j];
        if (p >= '0' && p <= '9') {
            if (count < 2 && params[count] < 1000) {
                params[count] = params[count] * 10 + (p - '0');
            }
        } else if (p == ';') {
            ++count;
        } else {
            plain = false;
        }
    }
    if (!plain) {
        return i + 1;
    }
    const int n = params[0];
    // ESC O 5 P style: the modifier is the only parameter.
    const int modifier = count >= 1 ? params[1] : (second == 'O' ? n : 1);
    const auto held = [alt](int m) { return alt ? withAlt(m) : m; };
    if (final == '~' || final == '$' || final == '^') {
        if (second == '[' && n >= 0 && n < static_cast<int>(kTildeKeys.size())) {
            const KeyCodes& key = kTildeKeys[static_cast<std::size_t>(n)];
            const int m = final == '$' ? 2 : (final == '^' ? 5 : modifier);
            emitScan(out, withModifier(key, held(m)));
        }
    } else if ((final == 'I' || final == 'O') && second == '[' && i == 2 && !alt) {
        focus_ = final == 'I' ? Focus::in : Focus::out; // a focus report (mode 1004)
    } else if (final == 'Z' && second == '[') {
        if (!alt) {
            emitScan(out, 15); // Shift+Tab
        }
    } else if (final >= 'a' && final <= 'd') {
        // rxvt: ESC [ a..d Shift+arrow, ESC O a..d Ctrl+arrow
        const KeyCodes& key = final == 'a'   ? kUp
                              : final == 'b' ? kDown
                              : final == 'c' ? kRight
                                             : kLeft;
        emitScan(out, withModifier(key, held(second == '[' ? 2 : 5)));
    } else if (const auto key = letterKey(final)) {
        emitScan(out, withModifier(*key, held(modifier)));
    }
    return i + 1;
}

// Only the glyphs of codes 128..255 become keys here: the bytes below 128 are read above.
std::size_t KeyDecoder::utf8(std::string_view in, std::vector<Key>& out) {
    char32_t ch = kNoCharacter;
    const std::size_t used = readUtf8(in, ch);
    if (const int code = used > 0 ? typedCode(ch) : 0) {
        out.push_back(Key::character(code));
    }
    return used;
}

} // namespace zendrak
