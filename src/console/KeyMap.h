#pragma once
// The player's own keys: a physical key that a front end posts, given as the game's key at the
// places the game reads it. One lookup in a fixed table a key; the name line is never
// remapped, nor a key given as the game's own (Key::given), and where nothing is bound a key
// passes as it came.

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/Key.h"
#include "console/Prompt.h"

namespace zendrak {

// Where the game reads a key that can be remapped.
enum class KeyPlace : std::uint8_t {
    kPlay,     // in play (and every poll)
    kSpeed,    // the speed screen: only Esc's keys count
    kContinue, // after a lost gun
    kPause,    // the level pause
};
constexpr std::size_t kKeyPlaceCount = 4;

class KeyMap {
  public:
    // physical gives game at place (a letter in either case, as the game reads letters).
    void bind(Key physical, Key game, KeyPlace place);
    // What the game reads for the key pressed at this prompt.
    Key map(Key key, Prompt prompt) const {
        const int place = kPlaceOf[static_cast<std::size_t>(prompt)];
        if (place < 0 || key.none() || key.isGiven()) {
            return key.plain();
        }
        const Key bound = table_[static_cast<std::size_t>(place)][index(key)];
        return bound.none() ? key : bound;
    }
    // The game key bound to physical at place, or no key.
    Key bound(Key physical, KeyPlace place) const {
        return table_[static_cast<std::size_t>(place)][index(physical)];
    }
    bool empty() const { return empty_; }

  private:
    static constexpr std::size_t index(Key key) {
        return (key.isExtended() ? 256U : 0U) + key.code();
    }
    // The place of each prompt, or -1 where no key is remapped (the name line, any key).
    static constexpr std::array<int, kPromptCount> kPlaceOf = {
        0,  // kPlay
        -1, // kAnyKey
        1,  // kSpeed
        -1, // kLine
        2,  // kContinue
        3,  // kPause
        -1, // kHelp
        -1, // kChampions
        -1, // kFailure
    };
    std::array<std::array<Key, 512>, kKeyPlaceCount> table_{};
    bool empty_ = true;
};

} // namespace zendrak
