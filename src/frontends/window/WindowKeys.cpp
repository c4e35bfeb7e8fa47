#include "frontends/window/WindowKeys.h"

#include <cstring>

#include "console/PcKeys.h"
#include "frontends/terminal/KeyDecoder.h"

namespace zendrak {

namespace {

const KeyCodes* cursorKey(SDL_Keycode sym, Uint16 mod) {
    switch (sym) {
    case SDLK_UP:
        return &kUp;
    case SDLK_DOWN:
        return &kDown;
    case SDLK_LEFT:
        return &kLeft;
    case SDLK_RIGHT:
        return &kRight;
    case SDLK_HOME:
        return &kHome;
    case SDLK_END:
        return &kEnd;
    case SDLK_PAGEUP:
        return &kPgUp;
    case SDLK_PAGEDOWN:
        return &kPgDn;
    case SDLK_INSERT:
        return &kInsert;
    case SDLK_DELETE:
        return &kDelete;
    default:
        break;
    }
    if ((mod & KMOD_NUM) != 0) {
        return nullptr; // the keypad types digits, as text
    }
    switch (sym) {
    case SDLK_KP_8:
        return &kUp;
    case SDLK_KP_2:
        return &kDown;
    case SDLK_KP_4:
        return &kLeft;
    case SDLK_KP_6:
        return &kRight;
    case SDLK_KP_7:
        return &kHome;
    case SDLK_KP_1:
        return &kEnd;
    case SDLK_KP_9:
        return &kPgUp;
    case SDLK_KP_3:
        return &kPgDn;
    case SDLK_KP_0:
        return &kInsert;
    case SDLK_KP_PERIOD:
        return &kDelete;
    default:
        return nullptr;
    }
}

// F1..F10 are 59..68 plain, 84..93 with Shift, 94..103 with Ctrl, 104..113 with Alt; F11
// and F12 133, 134 plain, then 135/136, 137/138, 139/140.
int functionKey(SDL_Keycode sym, bool shift, bool ctrl, bool alt) {
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        const int n = static_cast<int>(sym - SDLK_F1);
        return (ctrl ? 94 : alt ? 104 : shift ? 84 : 59) + n;
    }
    if (sym == SDLK_F11 || sym == SDLK_F12) {
        const int n = sym == SDLK_F11 ? 0 : 1;
        return (ctrl ? 137 : alt ? 139 : shift ? 135 : 133) + n;
    }
    return 0;
}

// Alt with a letter gives the letter key's scan code, Alt with a digit 120..129. The keys of
// letters and digits are their own lower-case characters.
int altKeyScan(SDL_Keycode sym) {
    if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9)) {
        return altScan(static_cast<char>(sym));
    }
    return 0;
}

// The key a press gives, empty for none (its character comes as text, or the game's keyboard
// has no code for it).
std::string keyOfPress(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    const Uint16 mod = key.mod;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    // Alt with a character key is the left Alt only: the right one is AltGr on many layouts,
    // which types characters.
    const bool leftAlt = (mod & KMOD_LALT) != 0;

    if (const KeyCodes* k = cursorKey(sym, mod)) {
        return extended(ctrl ? k->ctrl : alt ? k->alt : k->plain);
    }
    if (const int f = functionKey(sym, shift, ctrl, alt)) {
        return extended(f);
    }
    switch (sym) {
    case SDLK_ESCAPE:
        return "\x1b";
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return "\r";
    case SDLK_BACKSPACE:
        return "\b";
    case SDLK_TAB:
        return shift ? extended(15) : "\t";
    case SDLK_PAUSE:
        return ctrl ? extended(0) : ""; // Ctrl+Break
    default:
        break;
    }
    if (ctrl) {
        // Ctrl with a letter is its control code, as a terminal sends it. Ctrl+H is Backspace
        // and Ctrl+M, Ctrl+J Enter there too; Ctrl+Z suspends a terminal's game and is no key
        // of the game.
        if (sym >= SDLK_a && sym <= SDLK_z) {
            const int code = static_cast<int>(sym - SDLK_a) + 1;
            switch (code) {
            case 8:
                return "\b";
            case 10:
            case 13:
                return "\r";
            case 26:
                return "";
            default:
                return std::string(1, static_cast<char>(code));
            }
        }
        switch (sym) {
        case SDLK_LEFTBRACKET:
            return "\x1b";
        case SDLK_BACKSLASH:
            return "\x1c";
        case SDLK_RIGHTBRACKET:
            return "\x1d";
        default:
            return "";
        }
    }
    if (leftAlt) {
        if (const int scan = altKeyScan(sym)) {
            return extended(scan);
        }
    }
    return "";
}

} // namespace

bool WindowKeys::togglesFullScreen(const SDL_KeyboardEvent& key) {
    return (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) &&
           (key.keysym.mod & KMOD_ALT) != 0 && (key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT)) == 0;
}

void WindowKeys::feed(const SDL_Event& event, std::vector<std::string>& out) {
    if (event.type == SDL_KEYDOWN) {
        std::string key = keyOfPress(event.key.keysym);
        pressGaveKey_ = !key.empty() && (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
        if (!key.empty()) {
            out.push_back(std::move(key));
        }
    } else if (event.type == SDL_TEXTINPUT) {
        if (pressGaveKey_) {
            pressGaveKey_ = false;
            return;
        }
        // The terminal's own decoding: printable ASCII as its byte, other characters as the
        // code whose glyph they are when that is 128..255, anything else dropped.
        KeyDecoder decoder;
        const std::size_t length = strnlen(event.text.text, sizeof event.text.text);
        std::vector<std::string> keys;
        decoder.feed(std::string_view(event.text.text, length), keys);
        for (std::string& key : keys) {
            const auto c = static_cast<unsigned char>(key[0]);
            if (key.size() == 1 && (c >= 32 && c != 127)) {
                out.push_back(std::move(key));
            }
        }
    }
}

} // namespace zendrak
