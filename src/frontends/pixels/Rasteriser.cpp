/*
 * Paints the text screen into a buffer of RGBA pixels, repainting only cells whose look has
 * changed, and works out when blinking or the cursor will next alter the picture. Time becomes a
 * frame count, which phasesAt turns into the on and off phases that draw takes. draw picks the
 * rows that may differ, drawRow compares their cells with the looks last painted, and paint writes
 * the pixels of those that differ. Each draw leaves behind the row stamps, looks, phases and
 * cursor place that the next one compares against.
 */
#include "frontends/pixels/Rasteriser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/Palette.h"
#include "frontends/pixels/Font.h"

namespace zendrak {

namespace {

constexpr Nanos kSecond = 1'000'000'000;
constexpr Nanos kRefreshHz = 70;
constexpr Nanos kCursorFrames = 8; // frames the cursor shows, then hides
constexpr Nanos kBlinkFrames = 16; // frames blinking cells show, then hide

Nanos framesAt(Nanos at) {
    return at * kRefreshHz / kSecond;
}

// The first time whose frame count is `frame`.
Nanos frameStart(Nanos frame) {
    // Rounds up, because framesAt rounds down: frame 8 starts at 114,285,714.3 ns, and 114,285,714
    // would still count as frame 7, so a caller waking then would find the phase unturned.
    return (frame * kSecond + kRefreshHz - 1) / kRefreshHz;
}

// Codes 192 to 223 are the line-drawing glyphs: their 9th column repeats the 8th so that
// lines join across cells; every other code leaves it in the background.
bool extendsIntoGap(int code) {
    return code >= 192 && code <= 223;
}

std::uint32_t packed(const Rgb& c) {
    const std::uint8_t bytes[4] = {c.r, c.g, c.b, 255};
    std::uint32_t value = 0;
    // Copying the bytes keeps red first in memory whatever the machine's byte order.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Codes whose glyph has no pixel at all look the same as a space.
const std::array<bool, 256>& blankGlyphs() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (std::size_t code = 0; code < t.size(); ++code) {
            const Glyph& g = kFont[code];
            t[code] = std::all_of(g.begin(), g.end(), [](std::uint8_t row) { return row == 0; });
        }
        return t;
    }();
    return table;
}

} // namespace

Phases phasesAt(Nanos at) {
    const Nanos frame = framesAt(at);
    // At frame 20 blinking cells are hidden (20 / 16 = 1, odd) and the cursor shows (20 / 8 = 2,
    // even).
    return Phases{(frame / kBlinkFrames) % 2 == 0, (frame / kCursorFrames) % 2 == 0};
}

Nanos nextPhaseFlip(Nanos at) {
    // Strictly later than the given time, even exactly on a flip: frames 16 to 23 all give the
    // start of frame 24.
    return frameStart((framesAt(at) / kCursorFrames + 1) * kCursorFrames);
}

Nanos nextBlinkFlip(Nanos at) {
    return frameStart((framesAt(at) / kBlinkFrames + 1) * kBlinkFrames);
}

Nanos nextPictureChange(const ShownScreen& shown, Nanos at, bool blink) {
    if (shown.screen().cursorVisible()) {
        // Serves blinking cells too: kBlinkFrames is a multiple of kCursorFrames, so each blink
        // flip falls on a cursor flip.
        return nextPhaseFlip(at);
    }
    return blink && shown.anyBlinking() ? nextBlinkFlip(at) : kNever;
}

Rasteriser::Rasteriser(const Appearance& appearance)
    : pixels_(static_cast<std::size_t>(kImageWidth) * kImageHeight, packed(kPalette[0])),
      shown_(static_cast<std::size_t>(kRows) * kCols) {
    setAppearance(appearance);
}

void Rasteriser::setAppearance(const Appearance& appearance) {
    colours_ = ShownColours(appearance);
    for (std::size_t i = 0; i < glyphPixels_.size(); ++i) {
        glyphPixels_[i] = packed(colours_.glyphRgb(static_cast<int>(i)));
        backgroundPixels_[i] = packed(colours_.backgroundRgb(static_cast<int>(i)));
    }
    // The looks kept in shown_ hold colour numbers, not RGB values, so comparing them would not
    // reveal that the colours behind the numbers are new.
    invalidate();
}

PixelRect Rasteriser::draw(const Screen& screen, Phases phases) {
    // A cursor behind a full row stands in its last column.
    const bool cursorDrawn = screen.cursorVisible() && phases.cursorOn;
    // A hidden cursor becomes row -1, which matches no row, so switching it off counts as a move
    // and its old row is looked at again.
    const int cursorRow = cursorDrawn ? screen.cursorRow() - 1 : -1;
    const int cursorCol = cursorDrawn ? std::min(screen.cursorCol(), kCols) - 1 : -1;
    const bool cursorMoved = cursorRow != cursorRow_ || cursorCol != cursorCol_;
    const bool blinkTurned = appearance().blink && phases.blinkOn != phases_.blinkOn;
    int top = kRows, bottom = -1, left = kCols, right = -1; // changed cells, 0-based
    for (int row = 0; row < kRows; ++row) {
        const auto at = static_cast<std::size_t>(row);
        const bool look = !known_ || screen.rowVersion(row + 1) != rowStamps_[at] ||
                          (blinkTurned && ((blinkingRows_ >> row) & 1u) != 0) ||
                          (cursorMoved && (row == cursorRow || row == cursorRow_));
        changed_[at] = RowCells{};
        int first = kCols, last = -1;
        if (look) {
            drawRow(screen, row, phases, row == cursorRow ? cursorCol : -1, first, last);
        }
        rowStamps_[at] = screen.rowVersion(row + 1);
        if (last < 0) {
            continue;
        }
        top = std::min(top, row);
        bottom = row;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    known_ = true;
    phases_ = phases;
    cursorRow_ = cursorRow;
    cursorCol_ = cursorCol;
    if (bottom < 0) {
        return PixelRect{};
    }
    // One box around all changes, unchanged cells included: cells at row 2, column 10 and row 5,
    // column 40 give 31 columns by 4 rows.
    return PixelRect{left * kCellWidth, top * kCellHeight, (right - left + 1) * kCellWidth,
                     (bottom - top + 1) * kCellHeight};
}

void Rasteriser::drawRow(const Screen& screen, int row, Phases phases, int cursorCol, int& first,
                         int& last) {
    const auto& blank = blankGlyphs();
    RowCells& changed = changed_[static_cast<std::size_t>(row)];
    bool blinks = false;
    for (int col = 0; col < kCols; ++col) {
        const Cell& cell = screen.cell(row + 1, col + 1);
        // Must come before the skip of unchanged cells, since the row's bit has to count every
        // blinking cell, including one hidden in this phase.
        blinks = blinks || cell.blink;
        Look look{cell.code, static_cast<std::uint8_t>(colours_.foreground(cell, row + 1)),
                  static_cast<std::uint8_t>(cell.bg & 7), !colours_.hides(cell, phases.blinkOn),
                  col == cursorCol};
        // Cells that look alike get equal looks here, so a space whose foreground changes is not
        // repainted. Under the cursor the foreground stays, as the cursor is drawn in it.
        if (!look.glyph || blank[look.code]) {
            look.glyph = false;
            look.code = 0;
            if (!look.cursor) {
                look.fg = 0; // nothing shows in the foreground colour
            }
        }
        Look& before = shown_[static_cast<std::size_t>(row * kCols + col)];
        // Until a first draw has finished, an equal look proves nothing about the pixels, so the
        // cell is painted anyway.
        if (known_ && look == before) {
            continue;
        }
        before = look;
        paint(row, col, look);
        changed.add(col);
        first = std::min(first, col);
        last = col;
    }
    const std::uint32_t bit = 1u << row;
    blinkingRows_ = blinks ? blinkingRows_ | bit : blinkingRows_ & ~bit;
}

void Rasteriser::paint(int row, int col, const Look& look) {
    const std::uint32_t fg = glyphPixels_[look.fg];
    const std::uint32_t bg = backgroundPixels_[look.bg];
    const Glyph& glyph = kFont[look.code];
    const bool gap = look.glyph && extendsIntoGap(look.code);
    std::uint32_t* line = pixels_.data() +
                          static_cast<std::size_t>(row * kCellHeight) * kImageWidth +
                          static_cast<std::size_t>(col * kCellWidth);
    // The line pointer advances in the loop header, so the cursor's early continue still moves
    // down a row.
    for (int y = 0; y < kCellHeight; ++y, line += kImageWidth) {
        if (look.cursor && y >= kCursorFirstLine && y <= kCursorLastLine) {
            std::fill(line, line + kCellWidth, fg);
            continue;
        }
        const unsigned bits = look.glyph ? glyph[static_cast<std::size_t>(y)] : 0u;
        for (int x = 0; x < 8; ++x) {
            line[x] = (bits & (0x80u >> x)) != 0 ? fg : bg;
        }
        // Bit 0 is the 8th column: a row of 0x01 also lights the 9th for code 196, but not for
        // code 65.
        line[8] = gap && (bits & 1u) != 0 ? fg : bg;
    }
}

} // namespace zendrak
