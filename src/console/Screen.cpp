#include "console/Screen.h"

#include <algorithm>

namespace zendrak {

Screen::Screen() {
    cells_.fill(Cell{});
}

void Screen::moveCursor(int row, int col) {
    row_ = row;
    col_ = col;
}

void Screen::setForeground(int fg) {
    fg_ = static_cast<std::uint8_t>(fg & 15);
    blink_ = fg >= 16;
}

void Screen::setBackground(int bg) {
    bg_ = static_cast<std::uint8_t>(bg & 7);
}

void Screen::clear() {
    cells_.fill(blankCell());
    row_ = 1;
    col_ = 1;
}

void Screen::scrollUp() {
    std::copy(cells_.begin() + kCols, cells_.begin() + kScrollBottom * kCols, cells_.begin());
    std::fill(cells_.begin() + (kScrollBottom - 1) * kCols, cells_.begin() + kScrollBottom * kCols,
              blankCell());
    ++scrolls_;
}

void Screen::lineEnd() {
    col_ = 1;
    if (row_ < kScrollBottom) {
        ++row_;
    } else {
        scrollUp();
        row_ = kScrollBottom;
    }
}

void Screen::putChar(std::uint8_t code) {
    if (col_ > kCols) {
        lineEnd();
    }
    cells_[index(row_, col_)] = Cell{code, fg_, bg_, blink_};
    ++col_;
}

void Screen::putText(std::string_view text) {
    if (text.empty()) {
        return;
    }
    const auto free = static_cast<std::size_t>(kCols + 1 - col_);
    if (text.size() > free && col_ != 1) {
        lineEnd();
    }
    for (const char c : text) {
        putChar(static_cast<std::uint8_t>(c));
    }
}

} // namespace zendrak
