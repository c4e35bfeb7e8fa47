/*
 * Builds the escape sequences and glyphs that update a terminal to match a screen. frame()
 * compares each cell with its record of what was sent, and moveTo() and setColour() add bytes only
 * where the tracked cursor or colours differ. That record is right only if the returned bytes
 * reach the terminal complete and in order; after anything else disturbs the display, invalidate()
 * has to come before the next frame.
 */
#include "console/terminal/Renderer.h"

#include "console/terminal/Cp437.h"

namespace zendrak {

namespace {

// Digits come out lowest first and are then reversed; the do loop makes 0 give one digit. n must
// not be negative.
void appendNumber(std::string& out, int n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) {
        out += digits[--count];
    }
}

} // namespace

bool Renderer::anyBlinking(const Screen& screen) {
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            if (screen.cell(row, col).blink) {
                return true;
            }
        }
    }
    return false;
}

void Renderer::moveTo(std::string& out, int row, int col) {
    if (row == row_ && col == col_) {
        return;
    }
    // Going from column 5 to 8 takes ESC[3C. A single step leaves the number out, because 1 is the
    // default, and a col_ of 0 is no known place to count from.
    if (row == row_ && col > col_ && col_ != 0) {
        // Forward on the same row: CUF is shorter than CUP.
        out += "\x1b[";
        if (col - col_ > 1) {
            appendNumber(out, col - col_);
        }
        out += 'C';
    } else {
        out += "\x1b[";
        appendNumber(out, row);
        out += ';';
        appendNumber(out, col);
        out += 'H';
    }
    row_ = row;
    col_ = col;
}

void Renderer::appendColour(std::string& out, int colour, bool background) const {
    if (colours_ == ColourMode::rgb) {
        const Rgb& c = kPalette[static_cast<std::size_t>(colour)];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, c.r);
        out += ';';
        appendNumber(out, c.g);
        out += ';';
        appendNumber(out, c.b);
    } else {
        appendNumber(out, background ? sgrBackground(colour) : sgrForeground(colour));
    }
}

// Both colours share one sequence, and only the one that changed is named in it.
void Renderer::setColour(std::string& out, int fg, int bg) {
    if (fg == fg_ && bg == bg_) {
        return;
    }
    out += "\x1b[";
    if (fg != fg_) {
        appendColour(out, fg, false);
        if (bg != bg_) {
            out += ';';
        }
    }
    if (bg != bg_) {
        appendColour(out, bg, true);
    }
    out += 'm';
    fg_ = fg;
    bg_ = bg;
}

std::string Renderer::frame(const Screen& screen, bool blinkOn) {
    std::string out;
    if (!known_) {
        // Nothing about the terminal is trusted: plain attributes, a cleared screen, and every
        // cell marked as different from anything it could hold.
        out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
        cursorShown_ = false;
        row_ = col_ = 0;
        fg_ = bg_ = -1;
        shown_.fill(Shown{0xFF, 0xFF, 0xFF});
        known_ = true;
    }
    // Collected apart from out, so that hiding the cursor can still go ahead of them once it is
    // known that something changed.
    std::string cells;
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const Cell& cell = screen.cell(row, col);
            Shown want{cell.code, cell.fg, cell.bg};
            if (cell.blink && !blinkOn) {
                want.code = 32;
            }
            // Code 0 is treated as a blank before the comparison, so swapping 0 and 32 in a cell
            // sends nothing.
            if (want.code == 0) {
                want.code = 32;
            }
            Shown& have = shown_[static_cast<std::size_t>((row - 1) * kCols + (col - 1))];
            if (have == want) {
                continue;
            }
            // A blank looks the same in any foreground: keep the current one.
            if (want.code == 32 && have.code == 32 && have.bg == want.bg) {
                continue;
            }
            moveTo(cells, row, col);
            // A blank borrows the current foreground to save a colour change, unless that is still
            // unknown (-1).
            setColour(cells, want.code == 32 && fg_ >= 0 ? fg_ : want.fg, want.bg);
            if (ascii_) {
                cells += glyphAscii(want.code);
            } else {
                cells += glyphUtf8(want.code);
            }
            have = want;
            // Records the foreground really sent, which for a blank may not be the cell's own.
            have.fg = static_cast<std::uint8_t>(fg_);
            // The terminal does not wrap (autowrap is off), so after column 80 the cursor's
            // place is not worth guessing.
            col_ = col == kCols ? 0 : col + 1;
            // With both at 0 the next moveTo() sends a full position.
            if (col_ == 0) {
                row_ = 0;
            }
        }
    }
    if (!cells.empty() && cursorShown_) {
        // The cursor would flicker along the changed cells.
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    out += cells;
    if (screen.cursorVisible()) {
        // The cursor's column may lie past the last one; it is then shown on the last.
        const int col = screen.cursorCol() > kCols ? kCols : screen.cursorCol();
        // A cursor already visible in the right place adds nothing, which lets an unchanged screen
        // give an empty string.
        if (!cursorShown_ || row_ != screen.cursorRow() || col_ != col) {
            moveTo(out, screen.cursorRow(), col);
            out += "\x1b[?25h";
            cursorShown_ = true;
        }
    } else if (cursorShown_) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    return out;
}

} // namespace zendrak
