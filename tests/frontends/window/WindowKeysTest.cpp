// SDL's key and text events as game keys: the same codes the terminal gives for the same key,
// checked against the PC keyboard's codes and against the terminal's decoder fed what an
// xterm sends for that key.

#include <gtest/gtest.h>

#include <cstring>

#include "frontends/terminal/KeyDecoder.h"
#include "frontends/window/WindowKeys.h"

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

std::string ext(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

std::vector<std::string> decodeTerminal(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<std::string> keys;
    decoder.feed(bytes, keys);
    decoder.flush(keys);
    return keys;
}

std::string show(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) {
        out += "[";
        for (const char c : k) {
            out += std::to_string(static_cast<unsigned char>(c)) + " ";
        }
        out += "]";
    }
    return out;
}

TEST(WindowKeys, KeyPressesGiveTheTerminalsCodes) {
    struct Case {
        const char* name;
        SDL_Event event;
        std::string xterm; // what an xterm sends for the key ("" where the window alone has it)
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"Up", press(SDLK_UP), "\x1b[A", {ext(72)}},
        {"Down", press(SDLK_DOWN), "\x1b[B", {ext(80)}},
        {"Left", press(SDLK_LEFT), "\x1b[D", {ext(75)}},
        {"Right", press(SDLK_RIGHT), "\x1b[C", {ext(77)}},
        {"Shift+Right", press(SDLK_RIGHT, KMOD_LSHIFT), "\x1b[1;2C", {ext(77)}},
        {"Ctrl+Left", press(SDLK_LEFT, KMOD_LCTRL), "\x1b[1;5D", {ext(115)}},
        {"Ctrl+Right", press(SDLK_RIGHT, KMOD_RCTRL), "\x1b[1;5C", {ext(116)}},
        {"Alt+Up", press(SDLK_UP, KMOD_LALT), "\x1b[1;3A", {ext(152)}},
        {"Home", press(SDLK_HOME), "\x1b[H", {ext(71)}},
        {"End", press(SDLK_END), "\x1b[F", {ext(79)}},
        {"PgUp", press(SDLK_PAGEUP), "\x1b[5~", {ext(73)}},
        {"PgDn", press(SDLK_PAGEDOWN), "\x1b[6~", {ext(81)}},
        {"Insert", press(SDLK_INSERT), "\x1b[2~", {ext(82)}},
        {"Delete", press(SDLK_DELETE), "\x1b[3~", {ext(83)}},
        {"keypad 4 without Num Lock", press(SDLK_KP_4), "\x1b[D", {ext(75)}},
        {"keypad 4 with Num Lock", press(SDLK_KP_4, KMOD_NUM), "", {}},
        {"F1", press(SDLK_F1), "\x1bOP", {ext(59)}},
        {"F10", press(SDLK_F10), "\x1b[21~", {ext(68)}},
        {"F11", press(SDLK_F11), "\x1b[23~", {ext(133)}},
        {"F12", press(SDLK_F12), "\x1b[24~", {ext(134)}},
        {"Shift+F1", press(SDLK_F1, KMOD_LSHIFT), "\x1b[1;2P", {ext(84)}},
        {"Ctrl+F2", press(SDLK_F2, KMOD_LCTRL), "\x1b[1;5Q", {ext(95)}},
        {"Alt+F4", press(SDLK_F4, KMOD_LALT), "\x1b[1;3S", {ext(107)}},
        {"Esc", press(SDLK_ESCAPE), "\x1b", {"\x1b"}},
        {"Enter", press(SDLK_RETURN), "\r", {"\r"}},
        {"keypad Enter", press(SDLK_KP_ENTER), "\r", {"\r"}},
        {"Backspace", press(SDLK_BACKSPACE), "\x7f", {"\b"}},
        {"Tab", press(SDLK_TAB), "\t", {"\t"}},
        {"Shift+Tab", press(SDLK_TAB, KMOD_LSHIFT), "\x1b[Z", {ext(15)}},
        {"Ctrl+C", press(SDLK_c, KMOD_LCTRL), "\x03", {"\x03"}},
        {"Ctrl+Shift+C", press(SDLK_c, KMOD_LCTRL | KMOD_LSHIFT), "\x03", {"\x03"}},
        {"Ctrl+A", press(SDLK_a, KMOD_RCTRL), "\x01", {"\x01"}},
        {"Ctrl+H", press(SDLK_h, KMOD_LCTRL), "\x08", {"\b"}},
        {"Ctrl+M", press(SDLK_m, KMOD_LCTRL), "\r", {"\r"}},
        {"Ctrl+[", press(SDLK_LEFTBRACKET, KMOD_LCTRL), "\x1b", {"\x1b"}},
        {"Alt+Q", press(SDLK_q, KMOD_LALT), "\x1bq", {ext(16)}},
        {"Alt+S", press(SDLK_s, KMOD_LALT), "\x1bs", {ext(31)}},
        {"Alt+Shift+M", press(SDLK_m, KMOD_LALT | KMOD_LSHIFT), "\x1bM", {ext(50)}},
        {"Alt+1",
         press(SDLK_1, KMOD_LALT),
         "\x1b"
         "1",
         {ext(120)}},
        {"Alt+0",
         press(SDLK_0, KMOD_LALT),
         "\x1b"
         "0",
         {ext(129)}},
        // Characters come as text: their presses give nothing of their own.
        {"a", press(SDLK_a), "", {}},
        {"Shift+a", press(SDLK_a, KMOD_LSHIFT), "", {}},
        {"space", press(SDLK_SPACE), "", {}},
        {"AltGr+q", press(SDLK_q, KMOD_RALT), "", {}},
        // The PC's Ctrl+Break, which no terminal sends.
        {"Ctrl+Break", press(SDLK_PAUSE, KMOD_LCTRL), "", {ext(0)}},
        {"Pause", press(SDLK_PAUSE), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowKeys keys;
        std::vector<std::string> out;
        keys.feed(c.event, out);
        EXPECT_EQ(out, c.keys) << show(out);
        if (!c.xterm.empty()) {
            EXPECT_EQ(out, decodeTerminal(c.xterm))
                << "the terminal gives " << show(decodeTerminal(c.xterm));
        }
    }
}

TEST(WindowKeys, TypedTextGivesCodePageCharactersAsTheTerminalDoes) {
    struct Case {
        const char* utf8;
        std::vector<std::string> keys;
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
        std::vector<std::string> out;
        keys.feed(text(c.utf8), out);
        EXPECT_EQ(out, c.keys) << show(out);
        EXPECT_EQ(out, decodeTerminal(c.utf8));
    }
}

TEST(WindowKeys, TextOfAPressThatGaveAKeyIsNotTypedTwice) {
    // Some systems send text for Alt+q or Ctrl+c too: the press already gave the key.
    WindowKeys keys;
    std::vector<std::string> out;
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
    EXPECT_EQ(out, (std::vector<std::string>{ext(16), "\x03", ext(45), "y", "\r", "z"}))
        << show(out);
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
