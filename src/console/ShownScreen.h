#pragma once
// A display's copy of the screen it shows, and which of its rows hold blinking cells, so that
// a display knows when its picture changes by itself. The copy follows the game's screen row by
// row by the screen's stamps, and a row's blinking cells are counted again only when the row is
// copied: the count is the display's, the screen knows nothing of it.

#include <array>
#include <cstdint>

#include "console/Screen.h"

namespace zendrak {

class ShownScreen {
  public:
    // Becomes a copy of screen, copying only the rows whose stamps differ.
    void follow(const Screen& screen);

    const Screen& screen() const { return copy_; }
    bool rowBlinks(int row) const { return (blinkingRows_ >> (row - 1)) & 1u; }
    bool anyBlinking() const { return blinkingRows_ != 0; }

  private:
    Screen copy_;
    std::uint32_t blinkingRows_ = 0; // bit row - 1: the row has a blinking cell
};

} // namespace zendrak
