/*
 * Applies the game's writes to a flat array of cells and stamps what they change. Text goes from
 * putText through putChar, which wraps by way of lineEnd and, at row 24, scrollUp. follow relies
 * on these stamps, so code that changes cells has to call changed for their rows.
 */
#include "console/Screen.h"

#include <algorithm>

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
    // 20 gives colour 4, blinking.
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
    }
}

void Screen::scrollUp() {
    // Rows 2..24 move onto 1..23. The ranges overlap, which std::copy allows because the
    // destination begins before the source.
    std::copy(cells_.begin() + kCols, cells_.begin() + kScrollBottom * kCols, cells_.begin());
    std::fill(cells_.begin() + (kScrollBottom - 1) * kCols, cells_.begin() + kScrollBottom * kCols,
              blankCell());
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
    // The wrap waits for the next character: filling column 80 leaves the cursor at 81, so a full
    // row 24 does not scroll yet.
    if (col_ > kCols) {
        lineEnd();
    }
    cells_[index(row_, col_)] = Cell{code, fg_, bg_, blink_};
    ++cellsWritten_;
    changed(row_);
    ++col_;
}

void Screen::putText(std::string_view text) {
    if (text.empty()) {
        return;
    }
    // From column 78 three characters fit (81 - 78).
    const auto free = static_cast<std::size_t>(kCols + 1 - col_);
    // In column 1 a longer text stays and putChar wraps it after 80 characters.
    if (text.size() > free && col_ != 1) {
        lineEnd();
    }
    for (const char c : text) {
        putChar(static_cast<std::uint8_t>(c));
    }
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
            // The stamp travels with the cells, so the next call skips this row until it changes
            // again.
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
}

} // namespace zendrak
