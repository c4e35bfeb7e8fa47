// SDL's key and text events as game keys: the same keys the terminal and the page give for the
// same key pressed, checked against the PC keyboard's codes in the shared table, and the
// window's own keys (the keypad, Ctrl with a letter) against the terminal's decoder.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

#include "frontends/terminal/KeyDecoder.h"
#include "frontends/window/WindowKeys.h"
#include "support/KeyCases.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

SDL_Event press(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

Key ext(int scan) {
    return Key::extended(scan);
}

std::vector<Key> decodeTerminal(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed(bytes, keys);
    decoder.flush(keys);
    return keys;
}

// The SDL key of a browser's `key` value: the named keys, and a character key by its
// character (SDL names the keys of ASCII characters by their lower case).
SDL_Keycode sdlKey(std::string_view key) {
    static const std::pair<std::string_view, SDL_Keycode> kNamed[] = {
        {"Escape", SDLK_ESCAPE},
        {"Enter", SDLK_RETURN},
        {"Backspace", SDLK_BACKSPACE},
        {"Tab", SDLK_TAB},
        {"ArrowUp", SDLK_UP},
        {"ArrowDown", SDLK_DOWN},
        {"ArrowLeft", SDLK_LEFT},
        {"ArrowRight", SDLK_RIGHT},
        {"Home", SDLK_HOME},
        {"End", SDLK_END},
        {"PageUp", SDLK_PAGEUP},
        {"PageDown", SDLK_PAGEDOWN},
        {"Insert", SDLK_INSERT},
        {"Delete", SDLK_DELETE},
        {"F1", SDLK_F1},
        {"F2", SDLK_F2},
        {"F3", SDLK_F3},
        {"F4", SDLK_F4},
        {"F5", SDLK_F5},
        {"F6", SDLK_F6},
        {"F7", SDLK_F7},
        {"F8", SDLK_F8},
        {"F9", SDLK_F9},
        {"F10", SDLK_F10},
        {"F11", SDLK_F11},
        {"F12", SDLK_F12},
        {"Cancel", SDLK_PAUSE},
    };
    for (const auto& [name, sym] : kNamed) {
        if (key == name) {
            return sym;
        }
    }
    const auto c = static_cast<unsigned char>(key[0]);
    return key.size() == 1 ? static_cast<SDL_Keycode>(std::tolower(c)) : SDLK_UNKNOWN;
}

// The keys every front end must give alike: the press, then the text SDL sends for a
// character typed without Ctrl or Alt.
TEST(WindowKeys, TheSharedKeyTable) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.what);
        const std::string_view key(c.key);
        Uint16 mod = KMOD_NONE;
        mod |= (c.held & kHeldShift) ? KMOD_LSHIFT : 0;
        mod |= (c.held & kHeldCtrl) ? KMOD_LCTRL : 0;
        mod |= (c.held & kHeldAlt) ? KMOD_LALT : 0;
        WindowKeys keys;
        std::vector<Key> out;
        keys.feed(press(sdlKey(key), mod), out);
        const bool named = sdlKey(key) != SDLK_UNKNOWN && key.size() > 1;
        if (!named && (c.held & (kHeldCtrl | kHeldAlt)) == 0) {
            keys.feed(text(c.key), out);
        }
        const std::vector<Key> expected =
            c.expected.none() ? std::vector<Key>{} : std::vector<Key>{c.expected};
        EXPECT_EQ(show(out), show(expected));
    }
}

// The window's own cases, beyond the shared table.
TEST(WindowKeys, KeyPressesGiveTheTerminalsCodes) {
    struct Case {
        const char* name;
        SDL_Event event;
        std::string xterm; // what an xterm sends for the key ("" where the window alone has it)
        std::vector<Expected> keys;
    };
    const Case cases[] = {
        {"keypad 4 without Num Lock", press(SDLK_KP_4), "\x1b[D", {ext(75)}},
        {"keypad 4 with Num Lock", press(SDLK_KP_4, KMOD_NUM), "", {}},
        {"keypad Enter", press(SDLK_KP_ENTER), "\r", {"\r"}},
        {"Ctrl+A", press(SDLK_a, KMOD_RCTRL), "\x01", {"\x01"}},
        {"Ctrl+H", press(SDLK_h, KMOD_LCTRL), "\x08", {"\b"}},
        {"Ctrl+M", press(SDLK_m, KMOD_LCTRL), "\r", {"\r"}},
        {"Ctrl+[", press(SDLK_LEFTBRACKET, KMOD_LCTRL), "\x1b", {"\x1b"}},
        // Characters come as text: their presses give nothing of their own.
        {"a", press(SDLK_a), "", {}},
        {"Shift+a", press(SDLK_a, KMOD_LSHIFT), "", {}},
        {"space", press(SDLK_SPACE), "", {}},
        {"AltGr+q", press(SDLK_q, KMOD_RALT), "", {}},
        {"Pause", press(SDLK_PAUSE), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowKeys keys;
        std::vector<Key> out;
        keys.feed(c.event, out);
        EXPECT_EQ(show(out), show(keysOf(c.keys)));
        if (!c.xterm.empty()) {
            EXPECT_EQ(out, decodeTerminal(c.xterm))
                << "the terminal gives " << show(decodeTerminal(c.xterm));
        }
    }
}

TEST(WindowKeys, TypedTextGivesCodePageCharactersAsTheTerminalDoes) {
    struct Case {
        const char* utf8;
        std::vector<Expected> keys;
    };
    const Case cases[] = {
        {"a", {"a"}},
        {"A", {"A"}},
        {" ", {" "}},
        {"~", {"~"}},
        {"ab", {"a", "b"}},
        {"\xc3\xa9", {"\x82"}},     // é is code 130
        {"\xc3\x9c", {"\x9a"}},     // Ü is code 154
        {"\xe2\x96\x93", {"\xb2"}}, // ▓ is code 178
        {"\xe2\x82\xac", {}},       // € is no code of the game's
        {"\xe2\x99\xa5", {}},       // ♥ shares code 3 with Ctrl+C: not a key
        {"\xf0\x9f\x98\x80", {}},   // an emoji
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        WindowKeys keys;
        std::vector<Key> out;
        keys.feed(text(c.utf8), out);
        EXPECT_EQ(show(out), show(keysOf(c.keys)));
        EXPECT_EQ(out, decodeTerminal(c.utf8));
    }
}

TEST(WindowKeys, TextOfAPressThatGaveAKeyIsNotTypedTwice) {
    // Some systems send text for Alt+q or Ctrl+c too: the press already gave the key.
    WindowKeys keys;
    std::vector<Key> out;
    keys.feed(press(SDLK_q, KMOD_LALT), out);
    keys.feed(text("q"), out);
    keys.feed(press(SDLK_c, KMOD_LCTRL), out);
    keys.feed(text("c"), out);
    // A plain letter after them is typed, whether or not their text came.
    keys.feed(press(SDLK_x, KMOD_LALT), out);
    keys.feed(press(SDLK_y), out);
    keys.feed(text("y"), out);
    // Text after a key without a character is typed too (Enter gives no text of its own).
    keys.feed(press(SDLK_RETURN), out);
    keys.feed(text("z"), out);
    EXPECT_EQ(show(out), show(keysOf({ext(16), "\x03", ext(45), "y", "\r", "z"})));
}

TEST(WindowKeys, AltEnterTogglesFullScreenAndIsNoKey) {
    EXPECT_TRUE(WindowKeys::togglesFullScreen(press(SDLK_RETURN, KMOD_LALT).key));
    EXPECT_TRUE(WindowKeys::togglesFullScreen(press(SDLK_KP_ENTER, KMOD_RALT).key));
    EXPECT_FALSE(WindowKeys::togglesFullScreen(press(SDLK_RETURN).key));
    EXPECT_FALSE(WindowKeys::togglesFullScreen(press(SDLK_RETURN, KMOD_LCTRL | KMOD_LALT).key));
    EXPECT_FALSE(WindowKeys::togglesFullScreen(press(SDLK_a, KMOD_LALT).key));
}

} // namespace
} // namespace zendrak::test
