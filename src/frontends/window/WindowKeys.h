#pragma once
// SDL's key and text events as the game's keys: the same key the terminal's key decoder gives
// for the same key pressed (a character of code page 437, or the PC scan code).

#include <vector>

#include "console/Key.h"

#include <SDL_events.h>

namespace zendrak {

class WindowKeys {
  public:
    // Appends the keys an event gives. Keys without a character (arrows, F1, Esc, Enter,
    // Backspace, Ctrl and Alt with a letter) come from key presses; characters come from text
    // input, so the player's keyboard layout decides them. Text that a press of Alt or Ctrl
    // with a letter also produced is dropped: the press already gave its key.
    void feed(const SDL_Event& event, std::vector<Key>& out);

    // Whether a key press toggles full screen (Alt+Enter) instead of reaching the game.
    static bool togglesFullScreen(const SDL_KeyboardEvent& key);

  private:
    bool pressGaveKey_ = false; // the last key press gave a key of its own
};

} // namespace zendrak
