#include "frontends/window/WindowKeys.h"

#include <cstring>

#include "console/Cp437.h"
#include "console/PcKeys.h"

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

// The key a press gives, or no key (its character comes as text, or the game's keyboard has no
// code for it).
Key keyOfPress(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    const Uint16 mod = key.mod;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    // Alt with a character key is the left Alt only: the right one is AltGr on many layouts,
    // which types characters.
    const bool leftAlt = (mod & KMOD_LALT) != 0;

    if (const KeyCodes* k = cursorKey(sym, mod)) {
        return Key::extended(ctrl ? k->ctrl : alt ? k->alt : k->plain);
    }
    if (const int f = functionKey(sym, shift, ctrl, alt)) {
        return Key::extended(f);
    }
    switch (sym) {
    case SDLK_ESCAPE:
        return kEscKey;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return kEnterKey;
    case SDLK_BACKSPACE:
        return kBackspaceKey;
    case SDLK_TAB:
        return shift ? Key::extended(15) : Key::character('\t');
    case SDLK_PAUSE:
        return ctrl ? kCtrlBreakKey : Key();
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
                return kBackspaceKey;
            case 10:
            case 13:
                return kEnterKey;
            case 26:
                return {};
            default:
                return Key::character(code);
            }
        }
        switch (sym) {
        case SDLK_LEFTBRACKET:
            return kEscKey;
        case SDLK_BACKSLASH:
            return Key::character(0x1c);
        case SDLK_RIGHTBRACKET:
            return Key::character(0x1d);
        default:
            return {};
        }
    }
    if (leftAlt) {
        if (const int scan = altKeyScan(sym)) {
            return Key::extended(scan);
        }
    }
    return {};
}

} // namespace

bool WindowKeys::togglesFullScreen(const SDL_KeyboardEvent& key) {
    return (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) &&
           (key.keysym.mod & KMOD_ALT) != 0 && (key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT)) == 0;
}

void WindowKeys::feed(const SDL_Event& event, std::vector<Key>& out) {
    if (event.type == SDL_KEYDOWN) {
        const Key key = keyOfPress(event.key.keysym);
        pressGaveKey_ = key && (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
        if (key) {
            out.push_back(key);
        }
    } else if (event.type == SDL_TEXTINPUT) {
        if (pressGaveKey_) {
            pressGaveKey_ = false;
            return;
        }
        // Printable ASCII as its code, other characters as the code whose glyph they are when
        // that is 128..255, anything else dropped.
        const std::string_view text(event.text.text,
                                    strnlen(event.text.text, sizeof event.text.text));
        std::size_t at = 0;
        while (at < text.size()) {
            char32_t ch = kNoCharacter;
            const std::size_t used = readUtf8(text.substr(at), ch);
            if (used == 0) {
                break; // SDL sends whole characters: a cut one is dropped
            }
            if (const int code = typedCode(ch)) {
                out.push_back(Key::character(code));
            }
            at += used;
        }
    }
}

} // namespace zendrak
