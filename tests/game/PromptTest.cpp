// The prompt a front end without a keyboard offers, read from the screen the game waits on: each
// of the game's own waiting texts, where the game writes it, and the key a gamepad's Start gives
// there.

#include <gtest/gtest.h>

#include <string_view>

#include "console/Screen.h"
#include "game/Prompt.h"

namespace zendrak {
namespace {

Screen showing(std::string_view text, int row, int col) {
    Screen screen;
    screen.moveCursor(row, col);
    screen.putText(text);
    screen.setCursorVisible(false);
    return screen;
}

TEST(Prompt, EachWaitingTextGivesItsPromptAndStartKey) {
    struct Case {
        std::string_view text;
        int row, col;
        Prompt prompt;
        Key start;
    } const cases[] = {
        {"Hit!  Press <C> to continue", 3, 20, Prompt::kContinue, Key::character('c')},
        {"Qualified for gun loader.   <C>ontinue", 3, 20, Prompt::kContinue, Key::character('c')},
        {" You're BAAAAAD dude! #1   <C>ont", 3, 20, Prompt::kContinue, Key::character('c')},
        {"Enter the speed of your computer", 6, 24, Prompt::kSpeed, Key::character('i')},
        {"Any key           <S>core           F1=Help", 3, 20, Prompt::kPause, kSpaceKey},
        {"Hit any key to return to system", 25, 1, Prompt::kAnyKey, kSpaceKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const Prompt prompt = promptOf(showing(c.text, c.row, c.col));
        EXPECT_EQ(prompt, c.prompt);
        EXPECT_EQ(startKeyAt(prompt), c.start);
    }
}

} // namespace
} // namespace zendrak
