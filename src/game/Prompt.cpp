/*
 * Works out from the screen which input the game is waiting for, and which key answers it.
 * promptOf tries the cursor first, then telling words row by row, and falls back to kAnyKey;
 * startKeyAt maps the result to a key. promptOf never returns kPlay, so a caller has to supply
 * that value itself.
 */
#include "game/Prompt.h"

#include <array>
#include <string_view>

namespace zendrak {

namespace {

bool anyRowHas(const Screen& screen, std::string_view text) {
    std::array<char, kCols> chars{};
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            chars[static_cast<std::size_t>(col - 1)] =
                static_cast<char>(screen.cell(row, col).code);
        }
        // The array has no terminating zero, so the view is given its length. Rows are searched
        // one at a time: a text running over into the next row is not found.
        if (std::string_view(chars.data(), chars.size()).find(text) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

Prompt promptOf(const Screen& screen) {
    if (screen.cursorVisible()) {
        return Prompt::kLine;
    }
    if (anyRowHas(screen, "Enter the speed of your computer")) {
        return Prompt::kSpeed;
    }
    // "Hit!  Press <C> to continue" after a lost gun; "<C>ontinue" (or "<C>ont") under a rank.
    if (anyRowHas(screen, "<C>ont") || anyRowHas(screen, "Press <C>")) {
        return Prompt::kContinue;
    }
    if (anyRowHas(screen, "<S>core") && anyRowHas(screen, "F1=Help")) {
        return Prompt::kPause;
    }
    return Prompt::kAnyKey;
}

Key startKeyAt(Prompt prompt) {
    switch (prompt) {
    case Prompt::kPlay:
        return {};
    case Prompt::kSpeed:
        return Key::character('i');
    case Prompt::kLine:
        return kEnterKey;
    case Prompt::kContinue:
        return Key::character('c');
    case Prompt::kAnyKey:
    case Prompt::kPause:
        break;
    }
    return kSpaceKey;
}

} // namespace zendrak
