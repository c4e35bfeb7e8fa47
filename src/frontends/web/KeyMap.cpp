#include "frontends/web/KeyMap.h"

#include <array>
#include <cstdint>
#include <optional>

#include "frontends/terminal/KeyDecoder.h"

namespace zendrak::web {

namespace {

// xterm's modifier parameter: 1 + Shift + 2 Alt + 4 Ctrl.
int xtermModifier(unsigned modifiers) {
    return 1 + ((modifiers & kShift) ? 1 : 0) + ((modifiers & kAlt) ? 2 : 0) +
           ((modifiers & kCtrl) ? 4 : 0);
}

// A key of the cursor block or a function key: ESC [ 1 ; m X for the letter forms (ESC [ X,
// or ESC O X for F1..F4, without modifiers) and ESC [ n ; m ~ for the numbered ones.
struct NamedKey {
    std::string_view name;
    char final;   // the letter, or '~'
    int number;   // the number before '~'
    bool ss3;     // sent as ESC O X without modifiers
    bool claimed; // the game uses it, or the browser would act on it in the game's place
};

constexpr std::array<NamedKey, 22> kNamed{{
    {"ArrowUp", 'A', 0, false, true},    {"ArrowDown", 'B', 0, false, true},
    {"ArrowRight", 'C', 0, false, true}, {"ArrowLeft", 'D', 0, false, true},
    {"Home", 'H', 0, false, true},       {"End", 'F', 0, false, true},
    {"Insert", '~', 2, false, true},     {"Delete", '~', 3, false, true},
    {"PageUp", '~', 5, false, true},     {"PageDown", '~', 6, false, true},
    {"F1", 'P', 0, true, true}, // the help pages, not the browser's
    {"F2", 'Q', 0, true, false},         {"F3", 'R', 0, true, false},
    {"F4", 'S', 0, true, false},         {"F5", '~', 15, false, false},
    {"F6", '~', 17, false, false},       {"F7", '~', 18, false, false},
    {"F8", '~', 19, false, false},       {"F9", '~', 20, false, false},
    {"F10", '~', 21, false, false},      {"F11", '~', 23, false, false},
    {"F12", '~', 24, false, false},
}};

std::string namedBytes(const NamedKey& k, unsigned modifiers) {
    const int m = xtermModifier(modifiers);
    std::string out = "\x1b";
    // Each piece appended on its own: GCC 12 at -O2 and above warns (falsely) of an overlapping
    // copy in a literal + std::string.
    if (k.final == '~') {
        out += '[';
        out += std::to_string(k.number);
        if (m > 1) {
            out += ';';
            out += std::to_string(m);
        }
        out += '~';
    } else if (m > 1) {
        out += "[1;";
        out += std::to_string(m);
        out += k.final;
    } else {
        out += k.ss3 ? "O" : "[";
        out += k.final;
    }
    return out;
}

// The one character a `key` value holds, or nothing when it names a key ("Shift", "Dead").
std::optional<char32_t> singleCharacter(std::string_view key) {
    if (key.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<std::uint8_t>(key[0]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (key.size() != length) {
        return std::nullopt;
    }
    char32_t ch = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        ch = (ch << 6) | (static_cast<std::uint8_t>(key[i]) & 0x3F);
    }
    return ch;
}

struct Sent {
    std::string bytes; // what a terminal would send
    bool claimed = false;
};

Sent terminalBytes(std::string_view key, unsigned modifiers) {
    if (modifiers & kMeta) {
        return {}; // the desktop's and the browser's shortcuts
    }
    if (key == "Escape") {
        return {"\x1b", true};
    }
    if (key == "Enter") {
        return {"\r", true};
    }
    if (key == "Backspace") {
        return {"\x7f", true};
    }
    if (key == "Tab") {
        // Tab still moves the page's focus: the game has no use for it.
        return {(modifiers & kShift) ? "\x1b[Z" : "\t", false};
    }
    if (key == "Cancel" || (key == "Pause" && (modifiers & kCtrl))) {
        return {std::string(2, '\0'), true}; // Ctrl+Break, which no terminal sends
    }
    for (const NamedKey& k : kNamed) {
        if (key == k.name) {
            return {namedBytes(k, modifiers), k.claimed};
        }
    }
    const std::optional<char32_t> ch = singleCharacter(key);
    if (!ch || *ch < 0x20 || *ch == 0x7F) {
        return {};
    }
    if (modifiers & kCtrl) {
        // Ctrl+C breaks the name line; every other Ctrl key stays the browser's.
        if ((*ch == 'c' || *ch == 'C') && !(modifiers & kAlt)) {
            return {"\x03", true};
        }
        return {};
    }
    if (modifiers & kAlt) {
        std::string bytes = "\x1b";
        bytes += key;
        return {bytes, false};
    }
    return {std::string(key), true};
}

} // namespace

PageKey mapKey(std::string_view key, unsigned modifiers) {
    const Sent sent = terminalBytes(key, modifiers);
    PageKey mapped{{}, sent.claimed};
    if (!sent.bytes.empty() && sent.bytes[0] == '\0') {
        mapped.keys.push_back(sent.bytes); // a key with no terminal form of its own
        return mapped;
    }
    // The browser knows where a key ends: an Esc is never the start of a longer sequence.
    KeyDecoder decoder;
    decoder.feed(sent.bytes, mapped.keys);
    decoder.flush(mapped.keys);
    return mapped;
}

} // namespace zendrak::web
