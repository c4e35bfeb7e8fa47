#include <string>

#include "game/Game.h"

namespace zendrak {

namespace {

constexpr char kPrompt[] = "Any key           <S>core           F1=Help";
constexpr int kPromptCells = 43;
constexpr char kHelpKey = 59; // F1 is 0 then 59; ";" alone is 59 too

} // namespace

// After the champions table or the help pages the set-up runs again from its level reset, and
// the prompt comes back on a fresh playfield.
void Game::levelPause() {
    con_.setColor(4);
    con_.moveCursor(3, 20);
    con_.putText(kPrompt);
    const std::string key = con_.waitKey();
    if (key == "\x1b") {
        quitProgram(false);
    }
    if (key.size() == 1 && (key[0] == 'S' || key[0] == 's')) {
        runChampions();
        restartSetUp_ = true;
        return;
    }
    if (!key.empty() && key.back() == kHelpKey) {
        showHelpPages();
        restartSetUp_ = true;
        return;
    }
    con_.moveCursor(3, 20);
    con_.putSpaces(kPromptCells);
}

} // namespace zendrak
