#pragma once
// The buttons of a player without a keyboard, a gamepad's and a touch screen's, and the one
// table of the key each gives at each prompt: the window and the page both read it (the page
// through its module's exports). "End the game?" is asked before any of them gives Esc.

#include <optional>
#include <string_view>

#include "console/Key.h"
#include "console/Prompt.h"

namespace zendrak {

enum class Button : int {
    // A gamepad's (the standard mapping): the D-pad or the left stick, A, B, X, Y, Back, Start.
    kPadLeft,
    kPadRight,
    kPadDown,
    kPadA,
    kPadB,
    kPadX,
    kPadY,
    kPadBack,
    kPadStart,
    // A touch screen's: the moves, the actions in play, a tap on the picture, the answers to
    // each prompt, Esc and the two answers to the question it asks.
    kTouchLeft,
    kTouchStop,
    kTouchRight,
    kTouchShield,
    kTouchBomb,
    kTouchFire,
    kTouchPicture,
    kTouchAnyKey,
    kTouchSpeedA,
    kTouchSpeedB,
    kTouchSpeedC,
    kTouchSpeedD,
    kTouchSpeedE,
    kTouchSpeedF,
    kTouchSpeedG,
    kTouchSpeedH,
    kTouchSpeedI,
    kTouchBackspace,
    kTouchEnter,
    kTouchContinue,
    kTouchPlay,
    kTouchScores,
    kTouchHelp,
    kTouchEsc,
    kTouchEndIt,
    kTouchGoOn,
};

// The key a button gives at a prompt; no key where it gives none (a touch screen shows only the
// buttons that give one). The question's buttons give none here: EndQuestion answers them.
Key buttonKey(Button button, Prompt prompt);

// A button by the name the page gives it ("pad-start", "touch-fire"), or none.
std::optional<Button> buttonNamed(std::string_view name);

// "End the game?": Esc ends the program, so a player without a keyboard is asked first. A
// gamepad's Back or the touch screen's Esc asks; while it asks, A or "End it" gives Esc, B, Back
// or "Go on" goes on with no key, and every other button gives nothing.
class EndQuestion {
  public:
    // The numbers are the page's too (zendrak_end_question).
    enum class Outcome : int {
        kPass = 0,  // not the question's: the button gives its key (buttonKey)
        kTaken = 1, // the question took it: no key
        kEnd = 2,   // the player ends the game: the front end gives Esc
    };

    Outcome press(Button button);
    bool asking() const { return asking_; }
    // Takes the question down unanswered (the game it asked about has ended).
    void close() { asking_ = false; }

  private:
    bool asking_ = false;
};

} // namespace zendrak
