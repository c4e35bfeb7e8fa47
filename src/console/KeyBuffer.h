#pragma once
// The keyboard's buffer of keys pressed and not yet read. Like the keyboard of the game's machine
// it holds 15 keys; a key pressed into a full buffer is dropped, and the console beeps for it.
// Esc and the break keys (Ctrl+C, Ctrl+Break) are never lost to a full buffer: one of them takes
// the place of the newest other key. So a paste or a stuck key costs at most the buffer, and
// whatever arrives, the buffer's memory stays the same. Every front end keeps its keys in one.

#include <array>
#include <cstddef>

#include "console/Key.h"

namespace zendrak {

class KeyBuffer {
  public:
    static constexpr std::size_t kCapacity = 15; // keys waiting at most

    // Adds a key, or drops it (or the key it displaces) when 15 wait. No key adds nothing.
    void push(Key key);
    // The oldest key, or no key when none waits.
    Key pop();
    void clear() { count_ = 0; }
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    // Whether a key was dropped since the last call.
    bool takeDropped();

  private:
    static bool neverLost(Key key);
    Key& at(std::size_t i) { return keys_[(first_ + i) % kCapacity]; }

    std::array<Key, kCapacity> keys_{};
    std::size_t first_ = 0; // ring index of the oldest key
    std::size_t count_ = 0; // 0..kCapacity
    bool dropped_ = false;
};

} // namespace zendrak
