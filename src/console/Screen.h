#pragma once
// The 25 x 80 text screen: cells, current colour, cursor, wrap and scroll. Pure: no I/O. The
// game reads collisions back from these cells, so the rules here decide where every character
// of the playfield lands.

#include <array>
#include <cstdint>
#include <string_view>

namespace zendrak {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kScrollBottom = 24; // rows 1..24 scroll; row 25 never moves

struct Cell {
    std::uint8_t code = 32; // code page 437 character, 0..255
    std::uint8_t fg = 7;    // foreground 0..15
    std::uint8_t bg = 0;    // background 0..7
    bool blink = false;

    bool operator==(const Cell&) const = default;
};

class Screen {
  public:
    Screen();

    const Cell& cell(int row, int col) const { return cells_[index(row, col)]; }
    // For a write right away: the row counts as changed from here on.
    Cell& cell(int row, int col) {
        changed(row);
        return cells_[index(row, col)];
    }

    int cursorRow() const { return row_; }
    int cursorCol() const { return col_; } // 1..81; 81: the row is full
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool visible) {
        if (visible != cursorVisible_) {
            cursorVisible_ = visible;
            version_ = ++gStamps;
        }
    }

    // Callers check ranges; the screen trusts them.
    void moveCursor(int row, int col);

    // The colour that written characters and cleared cells take.
    void setForeground(int fg); // 0..31, 16..31 blinking
    void setBackground(int bg); // 0..15, 8..15 shown as bg - 8
    Cell blankCell() const { return Cell{32, fg_, bg_, blink_}; }

    void clear();
    // Writes text with the fit rule: a text that does not fit on the rest of the row starts on
    // the next one, unless the cursor is in column 1.
    void putText(std::string_view text);
    // Stores one byte at the cursor, wrapping first when the row is full.
    void putChar(std::uint8_t code);
    void lineEnd();

    // How often rows 1..24 have moved up since the screen was made.
    std::uint64_t scrolls() const { return scrolls_; }
    // Cells written since the screen was made (a clear writes all 2000), whether or not that
    // changed them: the work of drawing as the game sees it.
    std::uint64_t cellsWritten() const { return cellsWritten_; }

    // What changed, for a display that draws in proportion to it. Each change of a row takes a
    // new stamp from one count that all screens share, so an equal stamp means equal cells, also
    // between a screen and its copy. version() moves with any change of the cells or the cursor.
    std::uint64_t version() const { return version_; }
    std::uint64_t rowVersion(int row) const { return rowVersions_[rowIndex(row)]; }

    // Becomes a copy of other, copying only the rows whose stamps differ.
    void follow(const Screen& other);

  private:
    static std::size_t index(int row, int col) {
        return static_cast<std::size_t>((row - 1) * kCols + (col - 1));
    }
    static std::size_t rowIndex(int row) { return static_cast<std::size_t>(row - 1); }
    void scrollUp();
    void changed(int row) { rowVersions_[rowIndex(row)] = version_ = ++gStamps; }

    // A screen, its copies and the displays that follow them live on one thread, the game's;
    // each thread counts its own stamps, so games played on several threads at once (a server
    // checking replays) neither race on one count nor wait for one another's cache line.
    static inline thread_local std::uint64_t gStamps = 0;

    std::array<Cell, kRows * kCols> cells_{};
    int row_ = 1;
    int col_ = 1;
    std::uint8_t fg_ = 7;
    std::uint8_t bg_ = 0;
    bool blink_ = false;
    bool cursorVisible_ = false;
    std::uint64_t scrolls_ = 0;
    std::uint64_t cellsWritten_ = 0;
    std::uint64_t version_ = 0;
    std::array<std::uint64_t, kRows> rowVersions_{};
};

} // namespace zendrak
