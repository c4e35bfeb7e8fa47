/*
 * Keeps the display's copy of the screen up to date and, for the rows that were copied, works out
 * anew whether they blink.
 */
#include "console/ShownScreen.h"

#include <utility>

namespace zendrak {

void ShownScreen::follow(const Screen& screen) {
    if (screen.version() == copy_.version()) {
        return;
    }
    // The stamps have to be saved first: after the copy they equal the screen's and no longer tell
    // which rows changed.
    std::array<std::uint64_t, kRows> before{};
    for (int row = 1; row <= kRows; ++row) {
        before[static_cast<std::size_t>(row - 1)] = copy_.rowVersion(row);
    }
    copy_.follow(screen);
    for (int row = 1; row <= kRows; ++row) {
        if (copy_.rowVersion(row) == before[static_cast<std::size_t>(row - 1)]) {
            continue;
        }
        bool blinks = false;
        for (int col = 1; col <= kCols && !blinks; ++col) {
            blinks = std::as_const(copy_).cell(row, col).blink;
        }
        const std::uint32_t bit = 1u << (row - 1);
        blinkingRows_ = blinks ? blinkingRows_ | bit : blinkingRows_ & ~bit;
    }
}

} // namespace zendrak
