#pragma once
// The text mode's picture of the screen: 80 x 25 cells of 9 x 16 pixels in the sixteen
// colours, blinking cells and the underline cursor at the text mode's own rates. Pure: cells
// in, RGBA pixels out; the window and the web page only put the pixels on show.

#include <array>
#include <cstdint>
#include <vector>

#include "console/Appearance.h"
#include "console/Ports.h"
#include "console/Screen.h"
#include "console/ShownScreen.h"

namespace zendrak {

constexpr int kCellWidth = 9;                   // pixels; the 9th column is the gap between glyphs
constexpr int kCellHeight = 16;                 // pixels, scan lines 0..15
constexpr int kImageWidth = kCols * kCellWidth; // 720
constexpr int kImageHeight = kRows * kCellHeight; // 400

// The underline cursor covers these scan lines of its cell.
constexpr int kCursorFirstLine = 14;
constexpr int kCursorLastLine = 15;

// Which half of their cycles blinking cells and the cursor are in. The text mode refreshes 70
// times a second; blinking cells show for 16 frames and hide for 16 (about 229 ms each), the
// cursor shows for 8 and hides for 8.
struct Phases {
    bool blinkOn = true;  // blinking cells show their glyph
    bool cursorOn = true; // the cursor, where the screen shows one, is drawn
    bool operator==(const Phases&) const = default;
};

// The phases at a time on the clock's time line (time 0 starts both cycles shown).
Phases phasesAt(Nanos at);
// The first time after `at` when the cursor's phase flips (every other one flips the blink
// phase too): a front end that waits sleeps no longer than this while anything blinks.
Nanos nextPhaseFlip(Nanos at);
// When the blink phase next flips, for a screen with blinking cells and no cursor.
Nanos nextBlinkFlip(Nanos at);

// When the picture of the screen a display shows next changes by itself, after `at`: the
// cursor's turn where the screen shows the cursor, else the blink's where a cell blinks;
// kNever when nothing on it changes. A front end needs no turn before then while it waits.
// blink: whether blinking cells blink (else they show steadily and ask for no turn).
Nanos nextPictureChange(const ShownScreen& shown, Nanos at, bool blink = true);

// A rectangle of pixels; empty when width or height is 0.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width == 0 || height == 0; }
    bool operator==(const PixelRect&) const = default;
};

// Which cells of one row (0-based columns) a draw changed.
struct RowCells {
    std::array<std::uint64_t, 2> bits{}; // bit col % 64 of word col / 64
    void add(int col) {
        bits[static_cast<std::size_t>(col / 64)] |= std::uint64_t{1} << (col % 64);
    }
    bool has(int col) const {
        return ((bits[static_cast<std::size_t>(col / 64)] >> (col % 64)) & 1u) != 0;
    }
    bool empty() const { return (bits[0] | bits[1]) == 0; }
    RowCells& operator|=(const RowCells& other) {
        bits[0] |= other.bits[0];
        bits[1] |= other.bits[1];
        return *this;
    }
    bool operator==(const RowCells&) const = default;
};

class Rasteriser {
  public:
    static constexpr int kPitch = kImageWidth * 4; // bytes from one pixel row to the next

    // Starts with every pixel black, as no screen has been drawn yet; draws in the appearance's
    // palette, blink and flashes.
    explicit Rasteriser(const Appearance& appearance = {});

    // Draws from now on in another appearance: the next draw redraws every cell.
    void setAppearance(const Appearance& appearance);
    const Appearance& appearance() const { return colours_.appearance(); }

    // Brings the image to the screen in these phases, redrawing only the cells whose picture
    // changed. Returns the smallest rectangle holding every changed cell (empty: no pixel
    // changed, nothing to put on show). Rows whose cells, blink and cursor are as last drawn
    // are not looked at again.
    PixelRect draw(const Screen& screen, Phases phases);
    // The next draw redraws every cell.
    void invalidate() { known_ = false; }
    // The cells of each row (0-based) that the last draw changed: a display that puts only
    // these on show moves no pixel the draw left alone.
    const RowCells& changedCells(int row) const { return changed_[static_cast<std::size_t>(row)]; }

    // kImageHeight rows of kImageWidth pixels, each 4 bytes R, G, B, A (A always 255).
    const std::uint8_t* pixels() const {
        return reinterpret_cast<const std::uint8_t*>(pixels_.data());
    }
    std::size_t size() const { return pixels_.size() * 4; } // bytes

  private:
    // What one cell shows; two cells that compare equal have the same pixels.
    struct Look {
        std::uint8_t code = 0;
        std::uint8_t fg = 0;
        std::uint8_t bg = 0;
        bool glyph = false;  // false: hidden by the blink, the cell is its background
        bool cursor = false; // the underline is drawn
        bool operator==(const Look&) const = default;
    };

    void paint(int row, int col, const Look& look);
    // Brings one row (0-based) up to date: the cells it changed go to changed_[row], the
    // first and last of them to first and last (untouched when none).
    void drawRow(const Screen& screen, int row, Phases phases, int cursorCol, int& first,
                 int& last);

    ShownColours colours_;
    std::array<std::uint32_t, 16> glyphPixels_{};      // colour 0..15 of a glyph, packed
    std::array<std::uint32_t, 16> backgroundPixels_{}; // and of a background
    std::vector<std::uint32_t> pixels_;                // in memory order R, G, B, A
    std::vector<Look> shown_;
    bool known_ = false;
    std::array<std::uint64_t, kRows> rowStamps_{}; // the screen's row stamps last drawn
    std::uint32_t blinkingRows_ = 0;               // bit row: the row has blinking cells
    Phases phases_;                                // the phases last drawn
    int cursorRow_ = -1;                           // 0-based row of the cursor drawn, -1: none
    int cursorCol_ = -1;                           // 0-based column of the cursor drawn
    std::array<RowCells, kRows> changed_{};        // by the last draw
};

} // namespace zendrak
