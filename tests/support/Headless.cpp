/*
 * Feeds scripted keys to code under test and turns screens into text that a test can compare or
 * print. Polls, blocking waits and drops all consume one queue from the front, so the order in
 * which a script was built decides what each call finds. The remaining helpers set up a level,
 * play a tone sweep and fill screens from a seeded generator.
 */
#include "support/Headless.h"

#include <sstream>

#include "console/Cp437.h"

namespace zendrak::test {

void ScriptedKeys::type(std::string_view text) {
    for (const char c : text) {
        push(c);
    }
}

Key ScriptedKeys::nextKey() {
    ++polls;
    if (entries_.empty()) {
        // Counts only empty polls in a row, since finding any entry resets it. With a limit of 2,
        // the third such poll throws.
        if (++emptyPolls_ > emptyPollLimit) {
            throw ScriptExhausted{};
        }
        return {};
    }
    emptyPolls_ = 0;
    Entry& front = entries_.front();
    if (front.idle > 0) {
        // The entry goes on its last empty poll, so after idle(2) two polls find nothing and the
        // third gets the next key.
        if (--front.idle == 0) {
            entries_.pop_front();
        }
        return {};
    }
    const Key key = front.key;
    entries_.pop_front();
    return key;
}

Key ScriptedKeys::waitKey() {
    ++waits;
    // A blocking wait has no polls to count, so idle entries ahead of the key are discarded, even
    // half-used ones.
    while (!entries_.empty() && entries_.front().idle > 0) {
        entries_.pop_front();
    }
    if (entries_.empty()) {
        throw ScriptExhausted{};
    }
    const Key key = entries_.front().key;
    entries_.pop_front();
    return key;
}

void ScriptedKeys::dropWaiting() {
    ++drops;
    // Stops at the first key marked afterDrop; everything queued behind it stays, ordinary keys
    // included.
    while (!entries_.empty() && !entries_.front().afterDrop) {
        entries_.pop_front();
    }
}

std::string dump(const Screen& screen) {
    std::ostringstream out;
    out << "\n     ";
    for (int col = 1; col <= kCols; ++col) {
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
    // Clipped at the right edge, so the result can be shorter than length.
    for (int c = col; c < col + length && c <= kCols; ++c) {
        out += static_cast<char>(screen.cell(row, c).code);
    }
    return out;
}

std::string rowText(const Screen& screen, int row) {
    return textAt(screen, row, 1, kCols);
}

void drawLevel(Game& game, Integer level) {
    game.state.level = level;
    game.state.stealthBombs = 3;
    game.startLevel();
    game.console().setColor(2, 0);
    game.resetLevel();
    game.seedMissiles();
    game.drawPlayfield();
}

void playOpeningSweep(Console& console) {
    for (int f = 140; f <= 400; ++f) {
        console.playTone(f, 0.05);
        console.playTone(f + 60, 0.05);
    }
}

Screen randomScreen(std::mt19937& random, unsigned blinkOneIn) {
    Screen screen;
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            Cell& cell = screen.cell(row, col);
            cell.code = static_cast<std::uint8_t>(random() % 256);
            cell.fg = static_cast<std::uint8_t>(random() % 16);
            cell.bg = static_cast<std::uint8_t>(random() % 8);
            // Zero skips the draw as well as the modulo, so one seed gives different cells with
            // and without blinking.
            if (blinkOneIn != 0) {
                cell.blink = random() % blinkOneIn == 0;
            }
        }
    }
    return screen;
}

} // namespace zendrak::test
