#pragma once
// A browser's key press as the bytes an xterm sends for it, so that the terminal's own decoder
// turns it into the game's key: a character code, or 0 and the PC scan code. One decoder for
// every front end gives the page exactly the terminal's keys.

#include <string>
#include <string_view>
#include <vector>

namespace zendrak::web {

// The modifiers held with a key, as the page reads them from the keyboard event. AltGr
// counts as none of them: it only chooses the character.
enum Modifier : unsigned { kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8 };

struct PageKey {
    std::vector<std::string> keys; // the game's keys; none for a key its keyboard lacks
    bool claimed = false;          // the game uses this key: the browser must not act on it
};

// key: the event's `key` value ("a", "é", "ArrowLeft", "F1", "Escape", ...).
PageKey mapKey(std::string_view key, unsigned modifiers);

} // namespace zendrak::web
