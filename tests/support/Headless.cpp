/*
 * Reads a screen's cells back as text, either the whole grid with rulers or a run within one row,
 * and plays a rising sweep of tones.
 */
#include "support/Headless.h"

#include <sstream>

#include "console/Cp437.h"

namespace zendrak::test {

std::string dump(const Screen& screen) {
    std::ostringstream out;
    out << "\n     ";
    for (int col = 1; col <= kCols; ++col) {
        // Tens digit over each tenth column: 20 gives '2'. The five blanks before it match the row
        // label's width below.
        out << (col % 10 == 0 ? static_cast<char>('0' + (col / 10) % 10) : ' ');
    }
    out << "\n";
    for (int row = 1; row <= kRows; ++row) {
        out << (row < 10 ? " " : "") << row << " | ";
        for (int col = 1; col <= kCols; ++col) {
            out << glyphUtf8(screen.cell(row, col).code);
        }
        out << " |\n";
    }
    out << "cursor (" << screen.cursorRow() << ", " << screen.cursorCol() << ")\n";
    return out.str();
}

std::string textAt(const Screen& screen, int row, int col, int length) {
    std::string out;
    for (int c = col; c < col + length && c <= kCols; ++c) {
        // The raw code byte, not UTF-8 as in dump; a run past kCols comes back short.
        out += static_cast<char>(screen.cell(row, c).code);
    }
    return out;
}

std::string rowText(const Screen& screen, int row) {
    return textAt(screen, row, 1, kCols);
}

void playOpeningSweep(Console& console) {
    // 261 steps of two tones, 522 in all.
    for (int f = 140; f <= 400; ++f) {
        console.playTone(f, 0.05);
        console.playTone(f + 60, 0.05);
    }
}

} // namespace zendrak::test
