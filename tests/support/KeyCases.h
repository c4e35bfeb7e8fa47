#pragma once
// One table of keys pressed on a PC keyboard, as each front end sees them, and the key the game
// must read for each: the terminal's bytes (as an xterm sends them), and the browser's
// KeyboardEvent `key` value with the modifiers held, which the window's test turns into SDL's
// key and text events. The expected codes are written out from the PC keyboard's chart of
// character codes and scan codes: Esc 27, Enter 13, Backspace 8, Tab 9, Ctrl+C 3; Up 72,
// Left 75, Right 77, Down 80, F1 59 ... F10 68, F11 133, F12 134, Alt+Q 16, and so on.

#include <array>

#include "console/Key.h"

namespace zendrak::test {

// The modifiers held with a key; each front end's test turns them into its own.
enum Held : unsigned { kPlain = 0, kHeldShift = 1, kHeldCtrl = 2, kHeldAlt = 4 };

struct KeyCase {
    const char* what;
    const char* key;   // the browser's `key` value: "ArrowLeft", "F1", "a", "é", ...
    unsigned held;     // Held bits
    const char* xterm; // what an xterm sends; nullptr for a key no terminal sends
    Key expected;
};

constexpr Key character(int code) {
    return Key::character(code);
}
constexpr Key scan(int code) {
    return Key::extended(code);
}

inline constexpr std::array<KeyCase, 56> kKeyCases{{
    // Characters
    {"a", "a", kPlain, "a", character(97)},
    {"Shift+X", "X", kHeldShift, "X", character(88)},
    {"space", " ", kPlain, " ", character(32)},
    {"semicolon", ";", kPlain, ";", character(59)},
    {"é", "\xc3\xa9", kPlain, "\xc3\xa9", character(130)},
    {"¥", "\xc2\xa5", kPlain, "\xc2\xa5", character(157)},
    {"░", "\xe2\x96\x91", kPlain, "\xe2\x96\x91", character(176)},
    {"Ü", "\xc3\x9c", kPlain, "\xc3\x9c", character(154)},
    // Keys with a control code
    {"Esc", "Escape", kPlain, "\x1b", character(27)},
    {"Enter", "Enter", kPlain, "\r", character(13)},
    {"Backspace", "Backspace", kPlain, "\x7f", character(8)},
    {"Tab", "Tab", kPlain, "\t", character(9)},
    {"Ctrl+C", "c", kHeldCtrl, "\x03", character(3)},
    {"Ctrl+Shift+C", "C", kHeldCtrl | kHeldShift, "\x03", character(3)},
    // The cursor block
    {"Shift+Tab", "Tab", kHeldShift, "\x1b[Z", scan(15)},
    {"Up", "ArrowUp", kPlain, "\x1b[A", scan(72)},
    {"Down", "ArrowDown", kPlain, "\x1b[B", scan(80)},
    {"Left", "ArrowLeft", kPlain, "\x1b[D", scan(75)},
    {"Right", "ArrowRight", kPlain, "\x1b[C", scan(77)},
    {"Shift+Right is Right", "ArrowRight", kHeldShift, "\x1b[1;2C", scan(77)},
    {"Home", "Home", kPlain, "\x1b[H", scan(71)},
    {"End", "End", kPlain, "\x1b[F", scan(79)},
    {"PgUp", "PageUp", kPlain, "\x1b[5~", scan(73)},
    {"PgDn", "PageDown", kPlain, "\x1b[6~", scan(81)},
    {"Insert", "Insert", kPlain, "\x1b[2~", scan(82)},
    {"Delete", "Delete", kPlain, "\x1b[3~", scan(83)},
    {"Ctrl+Left", "ArrowLeft", kHeldCtrl, "\x1b[1;5D", scan(115)},
    {"Ctrl+Right", "ArrowRight", kHeldCtrl, "\x1b[1;5C", scan(116)},
    {"Ctrl+End", "End", kHeldCtrl, "\x1b[1;5F", scan(117)},
    {"Ctrl+PgDn", "PageDown", kHeldCtrl, "\x1b[6;5~", scan(118)},
    {"Ctrl+Home", "Home", kHeldCtrl, "\x1b[1;5H", scan(119)},
    {"Ctrl+PgUp", "PageUp", kHeldCtrl, "\x1b[5;5~", scan(132)},
    {"Alt+Up", "ArrowUp", kHeldAlt, "\x1b[1;3A", scan(152)},
    // Function keys
    {"F1", "F1", kPlain, "\x1bOP", scan(59)},
    {"F2", "F2", kPlain, "\x1bOQ", scan(60)},
    {"F5", "F5", kPlain, "\x1b[15~", scan(63)},
    {"F10", "F10", kPlain, "\x1b[21~", scan(68)},
    {"F11", "F11", kPlain, "\x1b[23~", scan(133)},
    {"F12", "F12", kPlain, "\x1b[24~", scan(134)},
    {"Shift+F1", "F1", kHeldShift, "\x1b[1;2P", scan(84)},
    {"Ctrl+F1", "F1", kHeldCtrl, "\x1b[1;5P", scan(94)},
    {"Alt+F1", "F1", kHeldAlt, "\x1b[1;3P", scan(104)},
    {"Ctrl+F2", "F2", kHeldCtrl, "\x1b[1;5Q", scan(95)},
    {"Alt+F4", "F4", kHeldAlt, "\x1b[1;3S", scan(107)},
    {"Alt+F10", "F10", kHeldAlt, "\x1b[21;3~", scan(113)},
    {"Shift+F5", "F5", kHeldShift, "\x1b[15;2~", scan(88)},
    // Alt with a letter or a digit
    {"Alt+Q", "q", kHeldAlt, "\x1bq", scan(16)},
    {"Alt+S", "s", kHeldAlt, "\x1bs", scan(31)},
    {"Alt+D", "d", kHeldAlt,
     "\x1b"
     "d",
     scan(32)},
    {"Alt+X", "x", kHeldAlt, "\x1bx", scan(45)},
    {"Alt+O", "o", kHeldAlt, "\x1bo", scan(24)},
    {"Alt+Shift+M", "M", kHeldAlt | kHeldShift, "\x1bM", scan(50)},
    {"Alt+1", "1", kHeldAlt,
     "\x1b"
     "1",
     scan(120)},
    {"Alt+0", "0", kHeldAlt,
     "\x1b"
     "0",
     scan(129)},
    // Ctrl+Break, which no terminal sends
    {"Ctrl+Break", "Cancel", kHeldCtrl, nullptr, scan(0)},
    // A glyph of a control code is no key (♥ would be Ctrl+C)
    {"♥", "\xe2\x99\xa5", kPlain, "\xe2\x99\xa5", Key()},
}};

} // namespace zendrak::test
