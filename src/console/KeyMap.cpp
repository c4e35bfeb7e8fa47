/*
 * Fills the per-place table that map() looks keys up in; a later bind of the same key at the same
 * place replaces the earlier one.
 */
#include "console/KeyMap.h"

namespace zendrak {

void KeyMap::bind(Key physical, Key game, KeyPlace place) {
    auto& row = table_[static_cast<std::size_t>(place)];
    row[index(physical)] = game;
    if (physical.isCharacter()) {
        const auto c = static_cast<char>(physical.code());
        if (c >= 'a' && c <= 'z') {
            row[index(Key::character(static_cast<char>(c - 'a' + 'A')))] = game;
        } else if (c >= 'A' && c <= 'Z') {
            row[index(Key::character(static_cast<char>(c - 'A' + 'a')))] = game;
        }
    }
    // Nothing sets this back, even if game is no key and the slot still reads as unbound.
    empty_ = false;
}

} // namespace zendrak
