#include "console/Screen.h"

#include <algorithm>
#include <numeric>

namespace zendrak {

Screen::Screen() {
    cells_.fill(Cell{});
}

void Screen::moveCursor(int row, int col) {
    if (row != row_ || col != col_) {
        row_ = row;
        col_ = col;
        version_ = ++gStamps;
    }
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
    cellsWritten_ += kRows * kCols;
    row_ = 1;
    col_ = 1;
    for (int row = 1; row <= kRows; ++row) {
        changed(row);
        setRowBlinks(row, blink_ ? kCols : 0);
    }
    stale_ = 0;
}

void Screen::scrollUp() {
    std::copy(cells_.begin() + kCols, cells_.begin() + kScrollBottom * kCols, cells_.begin());
    std::fill(cells_.begin() + (kScrollBottom - 1) * kCols, cells_.begin() + kScrollBottom * kCols,
              blankCell());
    std::copy(blinking_.begin() + 1, blinking_.begin() + kScrollBottom, blinking_.begin());
    setRowBlinks(kScrollBottom, blink_ ? kCols : 0);
    const std::uint32_t scrolling = (1u << kScrollBottom) - 1;
    stale_ = (stale_ & ~scrolling) | ((stale_ >> 1) & (scrolling >> 1));
    for (int row = 1; row <= kScrollBottom; ++row) {
        changed(row);
    }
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
    version_ = ++gStamps;
}

void Screen::putChar(std::uint8_t code) {
    if (col_ > kCols) {
        lineEnd();
    }
    Cell& cell = cells_[index(row_, col_)];
    if (cell.blink != blink_) {
        auto& count = blinking_[rowIndex(row_)];
        count = static_cast<std::uint8_t>(blink_ ? count + 1 : count - 1);
    }
    cell = Cell{code, fg_, bg_, blink_};
    ++cellsWritten_;
    changed(row_);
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

void Screen::recount(int row) const {
    const auto begin = cells_.begin() + index(row, 1);
    setRowBlinks(row, static_cast<int>(std::count_if(begin, begin + kCols,
                                                     [](const Cell& c) { return c.blink; })));
    stale_ &= ~(1u << (row - 1));
}

bool Screen::rowBlinks(int row) const {
    if (stale_ & (1u << (row - 1))) {
        recount(row);
    }
    return blinking_[rowIndex(row)] != 0;
}

bool Screen::anyBlinking() const {
    for (int row = 1; stale_ != 0 && row <= kRows; ++row) {
        if (stale_ & (1u << (row - 1))) {
            recount(row);
        }
    }
    return std::any_of(blinking_.begin(), blinking_.end(), [](std::uint8_t n) { return n != 0; });
}

void Screen::follow(const Screen& other) {
    if (other.version_ == version_) {
        return;
    }
    for (int row = 1; row <= kRows; ++row) {
        const std::size_t r = rowIndex(row);
        if (other.rowVersions_[r] != rowVersions_[r]) {
            const auto from = other.cells_.begin() + index(row, 1);
            std::copy(from, from + kCols, cells_.begin() + index(row, 1));
            rowVersions_[r] = other.rowVersions_[r];
        }
    }
    row_ = other.row_;
    col_ = other.col_;
    fg_ = other.fg_;
    bg_ = other.bg_;
    blink_ = other.blink_;
    cursorVisible_ = other.cursorVisible_;
    scrolls_ = other.scrolls_;
    cellsWritten_ = other.cellsWritten_;
    version_ = other.version_;
    blinking_ = other.blinking_;
    stale_ = other.stale_;
}

} // namespace zendrak
