#pragma once
// What the game waits for, read from the words of the screen it waits on, so that a front end
// without a keyboard (a touch screen, a gamepad) can offer the keys that answer it. It lives
// with the rules because it knows the game's own words.

#include "console/Key.h"
#include "console/Screen.h"

namespace zendrak {

enum class Prompt : int {
    kPlay = 0,     // nothing: the game reads keys as it plays
    kAnyKey = 1,   // any key goes on
    kSpeed = 2,    // a speed letter, A to I
    kLine = 3,     // a line of text, the name
    kContinue = 4, // C after a lost gun
    kPause = 5,    // the level pause: any key, S for the scores, F1 for help
};

// Which prompt a screen the game waits on shows.
Prompt promptOf(const Screen& screen);

// The key a gamepad's Start gives at a prompt: any key, C after a lost gun, I (a present-day
// machine's speed) at the speed screen, Enter at the name; none in play.
Key startKeyAt(Prompt prompt);

} // namespace zendrak
