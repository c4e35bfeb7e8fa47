#include <string>
#include <string_view>

#include "console/Console.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

// As wide as the message line.
constexpr std::string_view kPrompt = "Any key           <S>core           F1=Help";
constexpr char kHelpKey = 59; // F1 is 0 then 59; ";" alone is 59 too

} // namespace

// After the champions table or the help pages the set-up runs again from its level reset, and
// the prompt comes back on a fresh playfield.
void Game::levelPause() {
    con_.setColor(kStandingColour);
    putMessage(kPrompt);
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
    clearMessage();
}

} // namespace zendrak
