#include <string_view>

#include "console/Console.h"
#include "console/PcKeys.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

// As wide as the message line.
constexpr std::string_view kPrompt = "Any key           <S>core           F1=Help";
constexpr int kHelpCode = kF1.plain; // F1's scan code, which is also the code of ";"

} // namespace

// After the champions table or the help pages the set-up runs again from its level reset, and
// the prompt comes back on a fresh playfield.
void Game::levelPause() {
    con_.setColor(kStandingColour);
    putMessage(kPrompt);
    const Key key = con_.waitKey(Prompt::kPause);
    if (key == kEscKey) {
        quitProgram(false);
    }
    if (key.isLetter('S')) {
        runChampions();
        restartSetUp_ = true;
        return;
    }
    if (key.code() == kHelpCode) {
        showHelpPages();
        restartSetUp_ = true;
        return;
    }
    clearMessage();
}

} // namespace zendrak
