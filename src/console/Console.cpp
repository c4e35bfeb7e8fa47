#include "console/Console.h"

#include <algorithm>
#include <vector>

#include "console/Numbers.h"

namespace zendrak {

namespace {

constexpr const char* kIllegal = "Illegal function call";
constexpr int kBeepFrequency = 800;
constexpr double kBeepTicks = 4.55; // a quarter of a second

bool inRange(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

} // namespace

Console::Console(KeySource& keys, Display& display, Speaker& speaker, Clock& clock)
    : keys_(keys), display_(display), clock_(clock),
      tones_(clock, speaker, [this] { display_.show(screen_); }) {}

void Console::clearScreen() {
    screen_.clear();
}

void Console::moveCursor(int row, int col) {
    if (!inRange(row, 1, kRows) || !inRange(col, 1, kCols)) {
        fail(kIllegal);
    }
    screen_.moveCursor(row, col);
}

void Console::hideCursor() {
    screen_.setCursorVisible(false);
}

void Console::setColor(int fg) {
    if (!inRange(fg, 0, 31)) {
        fail(kIllegal);
    }
    screen_.setForeground(fg);
}

void Console::setColor(int fg, int bg) {
    if (!inRange(fg, 0, 31) || !inRange(bg, 0, 15)) {
        fail(kIllegal);
    }
    screen_.setForeground(fg);
    screen_.setBackground(bg);
}

void Console::setColor(int fg, int bg, int border) {
    if (!inRange(fg, 0, 31) || !inRange(bg, 0, 15) || !inRange(border, 0, 15)) {
        fail(kIllegal);
    }
    screen_.setForeground(fg);
    screen_.setBackground(bg);
    // No display here has a border to colour: the window leaves its margin black, the colour
    // the game always asks for, so the value is only checked.
}

void Console::putText(std::string_view text) {
    screen_.putText(text);
}

void Console::putLine(std::string_view text) {
    screen_.putText(text);
    screen_.lineEnd();
}

void Console::putSpaces(int n) {
    if (n < 0) {
        n = 0;
    }
    for (int i = 0; i < n % kCols; ++i) {
        screen_.putChar(' ');
    }
}

void Console::putNumber(std::int32_t value) {
    screen_.putText(numberText(value) + " ");
}

void Console::putNumber(double value) {
    screen_.putText(numberText(value) + " ");
}

void Console::putNumberUsing(std::string_view pattern, double value) {
    for (const char c : fieldText(pattern, value)) {
        screen_.putChar(static_cast<std::uint8_t>(c));
    }
    screen_.lineEnd();
}

int Console::cellChar(int row, int col) {
    if (!inRange(row, 1, kRows) || !inRange(col, 1, kCols)) {
        fail(kIllegal);
    }
    const int code = screen_.cell(row, col).code;
    return code == 0 ? 32 : code;
}

std::string Console::pollKey() {
    return readKey(KeyRead::poll);
}

std::string Console::waitKey() {
    return readKey(KeyRead::wait);
}

std::string Console::readKey(KeyRead read) {
    display_.show(screen_);
    if (tap_ != nullptr) {
        if (std::optional<std::string> replayed = tap_->replace(read)) {
            tap_->read(*replayed, read);
            return *replayed;
        }
    }
    std::string key =
        read == KeyRead::poll ? keys_.nextKey().value_or(std::string()) : keys_.waitKey();
    if (keys_.takeDropped()) {
        beep();
    }
    if (tap_ != nullptr) {
        tap_->read(key, read);
    }
    return key;
}

// A refused key's beep. It sounds only into silence: a beep never waits for another tone, so
// it never delays the game by more than its own length, and keys refused while something
// sounds add nothing to hear.
void Console::beep() {
    if (clock_.now() >= tones_.end()) {
        tones_.play(kBeepFrequency, kBeepTicks);
    }
}

void Console::playTone(int frequency, double ticks) {
    if (!inRange(frequency, 37, 32767) || !(ticks >= 0 && ticks < 65536)) {
        fail(kIllegal);
    }
    tones_.play(frequency, ticks);
}

void Console::setSoundBackground() {
    tones_.setBackground();
}

float Console::randomUnit() {
    randomState_ = (randomState_ * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(randomState_) / 16777216.0f;
}

void Console::pause(Nanos duration) {
    display_.show(screen_);
    clock_.sleepUntil(clock_.now() + duration);
}

void Console::restart() {
    tones_.silence();
    screen_ = Screen();
    randomState_ = kRandomStart;
}

void Console::endProgram() {
    tones_.silence();
    throw ProgramEnd{0, {}};
}

void Console::fail(std::string_view message) {
    fail(message, message);
}

void Console::fail(std::string_view message, std::string_view report) {
    tones_.silence();
    screen_.setCursorVisible(false);
    if (screen_.cursorCol() != 1) {
        screen_.lineEnd();
    }
    screen_.putText(message);
    screen_.lineEnd();
    screen_.putText("Hit any key to return to system");
    // A key pressed before the report must not dismiss it unread.
    keys_.dropWaiting();
    waitKey();
    throw ProgramEnd{1, std::string(report)};
}

void Console::breakLine() {
    tones_.silence();
    keys_.dropWaiting();
    screen_.setCursorVisible(false);
    screen_.putText("*Break*");
    screen_.lineEnd();
    screen_.putText("Hit any key to return to system");
    waitKey();
    throw ProgramEnd{1, "*Break*"};
}

// The line readLine edits, and the rows its echo stands on.
struct Console::LineEdit {
    std::string text;
    std::size_t at = 0; // edit point, 0..text.size()
    int startCol = 1;   // the column of the line's first character, 1..81
    // The row of each run of 80 cells of the line, counted from column 1 of the row it starts
    // on; a run is added when the echo first wraps onto a new row.
    std::vector<int> rows;
    std::size_t shown = 0; // characters on screen after the last redraw
};

// Edits one line at the cursor: characters are inserted at the edit point, Backspace and
// Delete remove, Left, Right, Home and End move, Esc empties the line, Enter accepts it.
std::string Console::readLine() {
    LineEdit edit = startLine();
    for (;;) {
        const std::string key = readKey(KeyRead::line);
        if (key == "\r") {
            break;
        }
        if (key == "\x03" || key == std::string_view("\0\0", 2)) {
            breakLine(); // Ctrl+C, Ctrl+Break
        }
        if (editLine(edit, key)) {
            redrawLine(edit);
        }
    }
    finishLine(edit);
    return edit.text;
}

Console::LineEdit Console::startLine() {
    LineEdit edit;
    edit.startCol = screen_.cursorCol();
    edit.rows.push_back(screen_.cursorRow());
    screen_.setCursorVisible(true);
    return edit;
}

bool Console::editLine(LineEdit& edit, std::string_view key) {
    if (key.size() == 2 && key[0] == '\0') {
        return editWithScanCode(edit, static_cast<unsigned char>(key[1]));
    }
    if (key.size() == 1) {
        return editWithCharacter(edit, static_cast<unsigned char>(key[0]));
    }
    return false;
}

bool Console::editWithScanCode(LineEdit& edit, unsigned char scan) {
    switch (scan) {
    case 75: // Left
        edit.at = edit.at > 0 ? edit.at - 1 : 0;
        return true;
    case 77: // Right
        edit.at = edit.at < edit.text.size() ? edit.at + 1 : edit.at;
        return true;
    case 71: // Home
        edit.at = 0;
        return true;
    case 79: // End
        edit.at = edit.text.size();
        return true;
    case 83: // Delete
        if (edit.at < edit.text.size()) {
            edit.text.erase(edit.at, 1);
        }
        return true;
    default:
        return false;
    }
}

bool Console::editWithCharacter(LineEdit& edit, unsigned char c) {
    if (c == 8 || c == 127) { // Backspace
        if (edit.at > 0) {
            edit.text.erase(--edit.at, 1);
        }
    } else if (c == 27) { // Esc
        edit.text.clear();
        edit.at = 0;
    } else if (c < 32) {
        return false; // other controls are not part of a name
    } else if (edit.text.size() >= kMaxLineLength) {
        beep();
        return false;
    } else {
        edit.text.insert(edit.at++, 1, static_cast<char>(c));
    }
    return true;
}

// Redraws the line from its start and blanks what a shorter line left behind, then puts the
// cursor at the edit point.
void Console::redrawLine(LineEdit& edit) {
    for (std::size_t i = 0; i < std::max(edit.text.size(), edit.shown); ++i) {
        echoCell(edit, i, static_cast<std::uint8_t>(i < edit.text.size() ? edit.text[i] : ' '));
    }
    edit.shown = edit.text.size();
    placeEditPoint(edit);
}

// Echoed text wraps like any other: a wrap from row 24 or 25 scrolls rows 1..24, and the runs
// of the line on those rows move up with them, while row 25 stays.
void Console::echoCell(LineEdit& edit, std::size_t i, std::uint8_t code) {
    const int offset = edit.startCol - 1 + static_cast<int>(i);
    const auto run = static_cast<std::size_t>(offset / kCols);
    if (run < edit.rows.size()) {
        screen_.moveCursor(edit.rows[run], offset % kCols + 1);
        screen_.putChar(code);
        return;
    }
    const std::uint64_t before = screen_.scrolls();
    screen_.moveCursor(edit.rows.back(), kCols + 1);
    screen_.putChar(code);
    if (screen_.scrolls() != before) {
        for (int& row : edit.rows) {
            row -= row <= kScrollBottom ? 1 : 0;
        }
    }
    edit.rows.push_back(screen_.cursorRow());
}

// Behind a line (or a prompt, when the line is empty) that fills its last row the cursor
// stands in column 81 of that row, as after any text that ends in column 80.
void Console::placeEditPoint(const LineEdit& edit) {
    const int offset = edit.startCol - 1 + static_cast<int>(edit.at);
    if (offset > 0 && offset % kCols == 0 && edit.at == edit.text.size()) {
        screen_.moveCursor(edit.rows[static_cast<std::size_t>(offset / kCols) - 1], kCols + 1);
    } else {
        screen_.moveCursor(edit.rows[static_cast<std::size_t>(offset / kCols)], offset % kCols + 1);
    }
}

// The cursor leaves from the end of the line, wherever the edit point stood.
void Console::finishLine(LineEdit& edit) {
    screen_.setCursorVisible(false);
    edit.at = edit.text.size();
    redrawLine(edit);
    screen_.lineEnd();
}

namespace {

// Takes a line apart as a single string answer: true and the answer when it is one.
bool parseAnswer(const std::string& line, std::string& answer) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    std::size_t rest;
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        if (close == std::string::npos) {
            answer = line.substr(i + 1);
            return true;
        }
        answer = line.substr(i + 1, close - i - 1);
        rest = close + 1;
    } else {
        const std::size_t comma = line.find(',', i);
        std::size_t end = comma == std::string::npos ? line.size() : comma;
        rest = end;
        while (end > i && line[end - 1] == ' ') {
            --end;
        }
        answer = line.substr(i, end - i);
    }
    return line.find_first_not_of(' ', rest) == std::string::npos;
}

} // namespace

std::string Console::inputLine(std::string_view prompt) {
    for (;;) {
        screen_.putText(prompt);
        screen_.putText("? ");
        const std::string line = readLine();
        std::string answer;
        if (parseAnswer(line, answer)) {
            return answer;
        }
        screen_.lineEnd();
        screen_.putText("Redo from start");
        screen_.lineEnd();
    }
}

} // namespace zendrak
