#pragma once
// A browser's key press as the game's key: a character of code page 437, or the PC scan code
// of a key without a character, the same key the terminal and the window give for it.

#include <string_view>

#include "console/Key.h"

namespace zendrak::web {

// The modifiers held with a key, as the page reads them from the keyboard event. AltGr
// counts as none of them: it only chooses the character. kButton is none: the key is a
// button's (the touch screen's, a gamepad's), the game's own key, which the player's keys
// leave as it is.
enum Modifier : unsigned { kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kButton = 16 };

struct PageKey {
    Key key;              // the game's key; none for a key its keyboard lacks
    bool claimed = false; // the game uses this key: the browser must not act on it
};

// key: the event's `key` value ("a", "é", "ArrowLeft", "F1", "Escape", ...).
PageKey mapKey(std::string_view key, unsigned modifiers);

// The `key` value that mapKey makes this key of, with no modifier held: a character of ASCII,
// "Escape", "Enter", "Backspace" or a named key's ("ArrowLeft", "F1"); "" for any other (a
// button's key goes to the game as the page's keys do).
std::string_view keyName(Key key);

} // namespace zendrak::web
