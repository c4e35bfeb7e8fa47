#include "console/LineInput.h"

#include <algorithm>

#include "console/PcKeys.h"

namespace zendrak {

LineInput::LineInput(Screen& screen) : screen_(screen) {
    startCol_ = screen_.cursorCol();
    rows_.push_back(screen_.cursorRow());
    screen_.setCursorVisible(true);
}

bool LineInput::apply(Key key) {
    refused_ = false;
    const bool changed =
        key.isExtended() ? editWithScanCode(key.code()) : editWithCharacter(key.code());
    if (changed) {
        redraw();
    }
    return !refused_;
}

bool LineInput::editWithScanCode(std::uint8_t scan) {
    if (scan == kLeft.plain) {
        at_ = at_ > 0 ? at_ - 1 : 0;
    } else if (scan == kRight.plain) {
        at_ = at_ < text_.size() ? at_ + 1 : at_;
    } else if (scan == kHome.plain) {
        at_ = 0;
    } else if (scan == kEnd.plain) {
        at_ = text_.size();
    } else if (scan == kDelete.plain) {
        if (at_ < text_.size()) {
            text_.erase(at_, 1);
        }
    } else {
        return false;
    }
    return true;
}

bool LineInput::editWithCharacter(std::uint8_t c) {
    if (c == kBackspaceKey.code() || c == 127) { // Backspace, or the DEL some keyboards send
        if (at_ > 0) {
            text_.erase(--at_, 1);
        }
    } else if (c == kEscKey.code()) {
        text_.clear();
        at_ = 0;
    } else if (c < 32) {
        return false; // other controls are not part of a name
    } else if (text_.size() >= kMaxLineLength) {
        refused_ = true;
        return false;
    } else {
        text_.insert(at_++, 1, static_cast<char>(c));
    }
    return true;
}

// Redraws the line from its start and blanks what a shorter line left behind, then puts the
// cursor at the edit point.
void LineInput::redraw() {
    for (std::size_t i = 0; i < std::max(text_.size(), shown_); ++i) {
        echoCell(i, static_cast<std::uint8_t>(i < text_.size() ? text_[i] : ' '));
    }
    shown_ = text_.size();
    placeEditPoint();
}

// Echoed text wraps like any other: a wrap from row 24 or 25 scrolls rows 1..24, and the runs
// of the line on those rows move up with them, while row 25 stays.
void LineInput::echoCell(std::size_t i, std::uint8_t code) {
    const int offset = startCol_ - 1 + static_cast<int>(i);
    const auto run = static_cast<std::size_t>(offset / kCols);
    if (run < rows_.size()) {
        screen_.moveCursor(rows_[run], offset % kCols + 1);
        screen_.putChar(code);
        return;
    }
    const std::uint64_t before = screen_.scrolls();
    screen_.moveCursor(rows_.back(), kCols + 1);
    screen_.putChar(code);
    if (screen_.scrolls() != before) {
        for (int& row : rows_) {
            row -= row <= kScrollBottom ? 1 : 0;
        }
    }
    rows_.push_back(screen_.cursorRow());
}

// Behind a line (or a prompt, when the line is empty) that fills its last row the cursor
// stands in column 81 of that row, as after any text that ends in column 80.
void LineInput::placeEditPoint() {
    const int offset = startCol_ - 1 + static_cast<int>(at_);
    if (offset > 0 && offset % kCols == 0 && at_ == text_.size()) {
        screen_.moveCursor(rows_[static_cast<std::size_t>(offset / kCols) - 1], kCols + 1);
    } else {
        screen_.moveCursor(rows_[static_cast<std::size_t>(offset / kCols)], offset % kCols + 1);
    }
}

// The cursor leaves from the end of the line, wherever the edit point stood.
void LineInput::finish() {
    screen_.setCursorVisible(false);
    at_ = text_.size();
    redraw();
    screen_.lineEnd();
}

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

} // namespace zendrak
