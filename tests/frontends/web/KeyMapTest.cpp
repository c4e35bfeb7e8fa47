// The page's keys reach the game as the PC keyboard gives them: a character's code, or the
// key's scan code (F1 59, Left 75, Ctrl+Left 115, Alt+Q 16, ...).

#include <gtest/gtest.h>

#include "console/Buttons.h"
#include "frontends/web/KeyMap.h"
#include "support/KeyCases.h"
#include "support/Keys.h"

namespace zendrak::web {
namespace {

Key scan(int code) {
    return Key::extended(code);
}

// A key a case expects: an extended key, or a character written as its one byte; none for {}.
struct Expected {
    Expected() = default;
    Expected(std::initializer_list<Key> k) : key(k.size() == 0 ? Key() : *k.begin()) {}
    Expected(std::initializer_list<const char*> c) : key(Key::character((*c.begin())[0])) {}
    Key key;
};

struct Case {
    const char* key;
    unsigned modifiers;
    Expected expected;
    bool claimed;
};

unsigned modifiersOf(unsigned held) {
    return ((held & test::kHeldShift) ? kShift : 0u) | ((held & test::kHeldCtrl) ? kCtrl : 0u) |
           ((held & test::kHeldAlt) ? kAlt : 0u);
}

// The keys every front end must give alike, from the browser's `key` values.
TEST(PageKeys, TheSharedKeyTable) {
    for (const test::KeyCase& c : test::kKeyCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mapKey(c.key, modifiersOf(c.held)).key, c.expected);
    }
}

TEST(PageKeys, EachKeyGivesThePcKeyboardsCode) {
    const Case cases[] = {
        {"a", 0, {"a"}, true},
        {"X", kShift, {"X"}, true},
        {" ", 0, {" "}, true}, // fires, and must not scroll the page
        {";", 0, {";"}, true},
        {"Enter", 0, {"\r"}, true},
        {"Escape", 0, {"\x1b"}, true},
        {"Backspace", 0, {"\b"}, true},
        {"Tab", 0, {"\t"}, false},
        {"Tab", kShift, {scan(15)}, false},
        {"ArrowUp", 0, {scan(72)}, true},
        {"ArrowLeft", 0, {scan(75)}, true},
        {"ArrowRight", 0, {scan(77)}, true},
        {"ArrowDown", 0, {scan(80)}, true},
        {"ArrowRight", kShift, {scan(77)}, true},
        {"Home", 0, {scan(71)}, true},
        {"End", 0, {scan(79)}, true},
        {"PageUp", 0, {scan(73)}, true},
        {"PageDown", 0, {scan(81)}, true},
        {"Insert", 0, {scan(82)}, true},
        {"Delete", 0, {scan(83)}, true},
        {"ArrowLeft", kCtrl, {scan(115)}, true},
        {"ArrowRight", kCtrl, {scan(116)}, true},
        {"End", kCtrl, {scan(117)}, true},
        {"PageDown", kCtrl, {scan(118)}, true},
        {"Home", kCtrl, {scan(119)}, true},
        {"PageUp", kCtrl, {scan(132)}, true},
        {"F1", 0, {scan(59)}, true}, // the help pages, not the browser's help
        {"F2", 0, {scan(60)}, false},
        {"F5", 0, {scan(63)}, false},
        {"F10", 0, {scan(68)}, false},
        {"F11", 0, {scan(133)}, false},
        {"F12", 0, {scan(134)}, false},
        {"F1", kShift, {scan(84)}, true},
        {"F1", kCtrl, {scan(94)}, true},
        {"F1", kAlt, {scan(104)}, true},
        {"F10", kAlt, {scan(113)}, false},
        {"q", kAlt, {scan(16)}, false},
        {"x", kAlt, {scan(45)}, false},
        {"M", kAlt | kShift, {scan(50)}, false},
        {"1", kAlt, {scan(120)}, false},
        {"0", kAlt, {scan(129)}, false},
        {"c", kCtrl, {"\x03"}, true}, // breaks the name line
        {"C", kCtrl | kShift, {"\x03"}, true},
        {"Cancel", kCtrl, {scan(0)}, true}, // Ctrl+Break
        {"r", kCtrl, {}, false},            // the browser's reload stays the browser's
        {"a", kMeta, {}, false},
        {"Shift", kShift, {}, false},
        {"Dead", 0, {}, false},
        {"\xc3\xa9", 0, {"\x82"}, true},     // é, code 130
        {"\xc2\xa5", 0, {"\x9d"}, true},     // ¥, code 157
        {"\xe2\x96\x91", 0, {"\xb0"}, true}, // ░, code 176
        {"\xe2\x82\xac", 0, {}, true},       // €: no code page 437 glyph
        {"\xe2\x98\xba", 0, {}, true},       // ☺ is code 1's glyph, never a control key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with modifiers " + std::to_string(c.modifiers));
        const PageKey mapped = mapKey(c.key, c.modifiers);
        EXPECT_EQ(mapped.key, c.expected.key);
        EXPECT_EQ(mapped.claimed, c.claimed);
    }
}

// The page presses a button's key by its name, as it does its keyboard's: every key of the
// table of buttons has a name that comes back as the same key.
TEST(KeyMap, EveryButtonsKeyHasANameThePageCanPress) {
    int keys = 0;
    for (int button = 0; button <= static_cast<int>(Button::kTouchGoOn); ++button) {
        for (int prompt = 0; prompt < kPromptCount; ++prompt) {
            const Key key = buttonKey(static_cast<Button>(button), static_cast<Prompt>(prompt));
            if (!key) {
                continue;
            }
            ++keys;
            SCOPED_TRACE("button " + std::to_string(button) + " at prompt " +
                         std::to_string(prompt));
            const std::string_view name = keyName(key);
            ASSERT_FALSE(name.empty());
            EXPECT_EQ(mapKey(name, 0).key, key) << name;
        }
    }
    EXPECT_GT(keys, 0);
    EXPECT_EQ(keyName(Key::character(130)), "") << "é has no name of one ASCII character";
    EXPECT_EQ(keyName(Key::extended(104)), "") << "Alt+F1 is no key without a modifier";
}

} // namespace
} // namespace zendrak::web
