#include "frontends/web/KeyMap.h"

#include <array>

#include "console/Cp437.h"
#include "console/PcKeys.h"

namespace zendrak::web {

namespace {

// The keys of the cursor block and the function keys, by their `key` value.
struct NamedKey {
    std::string_view name;
    KeyCodes codes;
    bool claimed; // the game uses it, or the browser would act on it in the game's place
};

constexpr std::array<NamedKey, 22> kNamed{{
    {"ArrowUp", kUp, true},     {"ArrowDown", kDown, true}, {"ArrowRight", kRight, true},
    {"ArrowLeft", kLeft, true}, {"Home", kHome, true},      {"End", kEnd, true},
    {"Insert", kInsert, true},  {"Delete", kDelete, true},  {"PageUp", kPgUp, true},
    {"PageDown", kPgDn, true},  {"F1", kF1, true}, // the help pages, not the browser's
    {"F2", kF2, false},         {"F3", kF3, false},         {"F4", kF4, false},
    {"F5", kF5, false},         {"F6", kF6, false},         {"F7", kF7, false},
    {"F8", kF8, false},         {"F9", kF9, false},         {"F10", kF10, false},
    {"F11", kF11, false},       {"F12", kF12, false},
}};

constexpr int kShiftTabScan = 15;

// The printable characters of ASCII, each its own `key` value.
constexpr std::string_view kAscii = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// The one character a `key` value holds, or kNoCharacter when it names a key ("Shift",
// "Dead").
char32_t singleCharacter(std::string_view key) {
    if (key.empty()) {
        return kNoCharacter;
    }
    char32_t ch = kNoCharacter;
    return readUtf8(key, ch) == key.size() ? ch : kNoCharacter;
}

} // namespace

PageKey mapKey(std::string_view key, unsigned modifiers) {
    const bool shift = (modifiers & kShift) != 0;
    const bool ctrl = (modifiers & kCtrl) != 0;
    const bool alt = (modifiers & kAlt) != 0;
    if (modifiers & kMeta) {
        return {}; // the desktop's and the browser's shortcuts
    }
    if (key == "Escape") {
        return {kEscKey, true};
    }
    if (key == "Enter") {
        return {kEnterKey, true};
    }
    if (key == "Backspace") {
        return {kBackspaceKey, true};
    }
    if (key == "Tab") {
        // Tab still moves the page's focus: the game has no use for it. Alt+Shift+Tab has no
        // code on the game's keyboard.
        if (shift) {
            return {alt ? Key() : Key::extended(kShiftTabScan), false};
        }
        return {Key::character('\t'), false};
    }
    if (key == "Cancel" || (key == "Pause" && ctrl)) {
        return {kCtrlBreakKey, true};
    }
    for (const NamedKey& k : kNamed) {
        if (key == k.name) {
            const int scan = k.codes.with(shift, ctrl, alt);
            return {scan != 0 ? Key::extended(scan) : Key(), k.claimed};
        }
    }
    const char32_t ch = singleCharacter(key);
    if (ch == kNoCharacter || ch < 0x20 || ch == 0x7F) {
        return {};
    }
    if (ctrl) {
        // Ctrl+C breaks the name line; every other Ctrl key stays the browser's.
        if ((ch == 'c' || ch == 'C') && !alt) {
            return {kCtrlCKey, true};
        }
        return {};
    }
    if (alt) {
        // Alt with a letter or digit has its code; any other character has none.
        const int scan = ch < 0x80 ? altScan(static_cast<char>(ch)) : 0;
        return {scan != 0 ? Key::extended(scan) : Key(), false};
    }
    const int code = typedCode(ch);
    return {code != 0 ? Key::character(code) : Key(), true};
}

std::string_view keyName(Key key) {
    if (key == kEscKey) {
        return "Escape";
    }
    if (key == kEnterKey) {
        return "Enter";
    }
    if (key == kBackspaceKey) {
        return "Backspace";
    }
    if (key.isExtended()) {
        for (const NamedKey& k : kNamed) {
            if (k.codes.plain == key.code()) {
                return k.name;
            }
        }
        return {};
    }
    const std::size_t at = kAscii.find(static_cast<char>(key.code()));
    return key.isCharacter() && at != std::string_view::npos ? kAscii.substr(at, 1)
                                                             : std::string_view{};
}

} // namespace zendrak::web
