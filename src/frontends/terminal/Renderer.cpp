#include "frontends/terminal/Renderer.h"

#include <cstring>

#include "console/Cp437.h"

namespace zendrak {

namespace {

// A short control sequence being put together, to be weighed against another before it is sent.
struct Seq {
    char bytes[32];
    std::size_t size = 0;

    void add(char c) { bytes[size++] = c; }
    void add(const char* text) {
        while (*text != '\0') {
            add(*text++);
        }
    }
    void number(int n) {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (count > 0) {
            add(digits[--count]);
        }
    }
    // CSI n final, with n left out where it is the default of 1.
    void csi(int n, char final) {
        add("\x1b[");
        if (n != 1) {
            number(n);
        }
        add(final);
    }
    void repeat(char c, int n) {
        for (int i = 0; i < n; ++i) {
            add(c);
        }
    }
    void append(const Seq& other) {
        std::memcpy(bytes + size, other.bytes, other.size);
        size += other.size;
    }
};

void appendNumber(std::string& out, int n) {
    Seq digits;
    digits.number(n);
    out.append(digits.bytes, digits.size);
}

// The cheapest way to move the cursor up or down by rows, from row `from` to row `to` (both
// known, of the picture that has `top` rows of the terminal above it): line feeds (which never
// scroll here, as the cursor only goes down to a row that exists), reverse index for one row up,
// CUD/CUU with a count, or VPA.
Seq verticalMove(int from, int to, int top) {
    Seq best;
    const int rows = to - from;
    if (rows == 0) {
        return best;
    }
    Seq relative;
    if (rows > 0 && rows <= 3) {
        relative.repeat('\n', rows);
    } else if (rows == -1) {
        relative.add("\x1bM");
    } else {
        relative.csi(rows > 0 ? rows : -rows, rows > 0 ? 'B' : 'A');
    }
    Seq absolute;
    absolute.csi(to + top, 'd');
    return relative.size <= absolute.size ? relative : absolute;
}

// The cheapest way along a row to column `to` from column `from` (0: unknown), in a picture with
// `left` columns of the terminal before it: a carriage return to the terminal's column 1,
// backspaces, CUF/CUB with a count, or CHA.
Seq horizontalMove(int from, int to, int left) {
    Seq best;
    if (from == to) {
        return best;
    }
    if (to + left == 1) {
        best.add('\r');
        return best;
    }
    best.csi(to + left, 'G');
    if (from != 0) {
        Seq relative;
        if (to < from && from - to <= 3) {
            relative.repeat('\b', from - to);
        } else {
            relative.csi(to > from ? to - from : from - to, to > from ? 'C' : 'D');
        }
        if (relative.size < best.size) {
            best = relative;
        }
    }
    return best;
}

constexpr bool isBlank(std::uint8_t code) {
    return code == 32;
}

} // namespace

Renderer::Renderer(bool ascii, ColourMode colours, const Appearance& appearance)
    : colours_(colours), look_(appearance) {
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const std::string bytes = ascii ? std::string(1, glyphAscii(c)) : glyphUtf8(c);
        Glyph& g = glyphs_[c];
        g.size = static_cast<std::uint8_t>(bytes.size());
        std::memcpy(g.bytes, bytes.data(), bytes.size());
    }
}

void Renderer::place(int top, int left) {
    if (top != top_ || left != left_) {
        top_ = top;
        left_ = left;
        known_ = false;
    }
}

bool Renderer::behind(const Screen& screen, bool blinkOn) const {
    return !known_ || screen.version() != drawnVersion_ || (blinkOn != drawnBlinkOn_ && blinks());
}

void Renderer::moveTo(std::string& out, int row, int col) {
    if (row == row_ && col == col_) {
        return;
    }
    Seq cup;
    cup.add("\x1b[");
    if (row + top_ != 1 || col + left_ != 1) {
        cup.number(row + top_);
        if (col + left_ != 1) {
            cup.add(';');
            cup.number(col + left_);
        }
    }
    cup.add('H');
    const Seq* best = &cup;
    Seq relative;
    if (row_ != 0) {
        relative = verticalMove(row_, row, top_);
        relative.append(horizontalMove(col_, col, left_));
        if (relative.size < cup.size) {
            best = &relative;
        }
    }
    // Writing the cells in between again can be cheaper still, when they show in the colours
    // the terminal has set.
    if (!overwriteTo(out, row, col, best->size)) {
        out.append(best->bytes, best->size);
    }
    row_ = row;
    col_ = col;
}

bool Renderer::overwriteTo(std::string& out, int row, int col, std::size_t limit) {
    if (row != row_ || col_ == 0 || col <= col_ || fg_ < 0) {
        return false;
    }
    std::size_t cost = 0;
    for (int c = col_; c < col; ++c) {
        const Shown& s = shownAt(row, c);
        if (s.bg != bg_ || (!isBlank(s.code) && s.fg != fg_)) {
            return false;
        }
        cost += glyphs_[s.code].size;
        if (cost >= limit) {
            return false;
        }
    }
    for (int c = col_; c < col; ++c) {
        Shown& s = shownAt(row, c);
        out.append(glyphs_[s.code].bytes, glyphs_[s.code].size);
        s.fg = static_cast<std::uint8_t>(fg_);
    }
    return true;
}

void Renderer::appendColour(std::string& out, int colour, bool background) const {
    if (colours_ == ColourMode::rgb) {
        const Rgb& c = background ? look_.backgroundRgb(colour) : look_.glyphRgb(colour);
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, c.r);
        out += ';';
        appendNumber(out, c.g);
        out += ';';
        appendNumber(out, c.b);
    } else if (colours_ == ColourMode::xterm256) {
        out += background ? "48;5;" : "38;5;";
        appendNumber(out, background ? look_.backgroundXterm(colour) : look_.glyphXterm(colour));
    } else {
        appendNumber(out, background ? sgrBackground(colour) : sgrForeground(colour));
    }
}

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

void Renderer::put(std::string& out, Shown& have, const Shown& want) {
    // A blank looks the same in any foreground: it keeps the current one.
    setColour(out, isBlank(want.code) && fg_ >= 0 ? fg_ : want.fg, want.bg);
    out.append(glyphs_[want.code].bytes, glyphs_[want.code].size);
    have = want;
    have.fg = static_cast<std::uint8_t>(fg_);
}

void Renderer::drawRow(std::string& out, const Screen& screen, int row, bool blinkOn) {
    ++rowsScanned_;
    bool blinking = false;
    for (int col = 1; col <= kCols; ++col) {
        const Cell& cell = screen.cell(row, col);
        blinking = blinking || cell.blink;
        Shown want{cell.code, static_cast<std::uint8_t>(look_.foreground(cell, row)), cell.bg};
        if (look_.hides(cell, blinkOn) || want.code == 0) {
            want.code = 32;
        }
        Shown& have = shownAt(row, col);
        if (have == want || (isBlank(want.code) && isBlank(have.code) && have.bg == want.bg)) {
            continue;
        }
        moveTo(out, row, col);
        put(out, have, want);
        // After column 80 the cursor stays on the row (autowrap is off, or a wrap is pending
        // where it is on); its column is not worth guessing.
        col_ = col == kCols ? 0 : col + 1;
    }
    const std::uint32_t bit = 1u << (row - 1);
    blinkingRows_ = blinking ? blinkingRows_ | bit : blinkingRows_ & ~bit;
}

void Renderer::frame(const Screen& screen, bool blinkOn, std::string& out) {
    const bool all = !known_;
    if (all) {
        // Nothing about the terminal is trusted: plain attributes, a cleared screen, and every
        // cell marked as different from anything it could hold.
        out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
        cursorShown_ = false;
        // The cursor stands at the terminal's top left corner: in the picture only when the
        // picture starts there.
        row_ = top_ == 0 ? 1 : 0;
        col_ = left_ == 0 ? 1 : 0;
        fg_ = bg_ = -1;
        shown_.fill(Shown{0xFF, 0xFF, 0xFF});
        known_ = true;
    } else if (!behind(screen, blinkOn)) {
        return;
    }
    const bool turned = blinkOn != drawnBlinkOn_ && blinkingShown();
    const std::size_t start = out.size();
    for (int row = 1; row <= kRows; ++row) {
        auto& drawn = drawnRows_[static_cast<std::size_t>(row - 1)];
        const std::uint32_t bit = 1u << (row - 1);
        if (all || drawn != screen.rowVersion(row) || (turned && (blinkingRows_ & bit) != 0)) {
            drawRow(out, screen, row, blinkOn);
            drawn = screen.rowVersion(row);
        }
    }
    if (out.size() > start && cursorShown_) {
        // The cursor would flicker along the changed cells.
        out.insert(start, "\x1b[?25l");
        cursorShown_ = false;
    }
    if (screen.cursorVisible()) {
        const int col = screen.cursorCol() > kCols ? kCols : screen.cursorCol();
        if (!cursorShown_ || row_ != screen.cursorRow() || col_ != col) {
            moveTo(out, screen.cursorRow(), col);
            out += "\x1b[?25h";
            cursorShown_ = true;
        }
    } else if (cursorShown_) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    drawnVersion_ = screen.version();
    drawnBlinkOn_ = blinkOn;
}

} // namespace zendrak
