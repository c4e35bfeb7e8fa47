#pragma once
// What the game waits for, named by the game at each wait, so that a front end can offer what
// answers it: a touch screen's buttons, a gamepad's Start, later a screen reader's words.

namespace zendrak {

// The numbers are the page's too (ZendrakPage.prompt), so they stay as they are.
enum class Prompt : int {
    kPlay = 0,      // nothing: the game reads keys as it plays
    kAnyKey = 1,    // any key goes on (the opening notice)
    kSpeed = 2,     // a speed letter, A to I
    kLine = 3,      // a line of text, the name
    kContinue = 4,  // C goes on (after a lost gun, under a rank)
    kPause = 5,     // the level pause: any key plays, S for the scores, F1 for help
    kHelp = 6,      // a help page: any key turns it
    kChampions = 7, // the champions table: any key goes on
    kFailure = 8,   // the failure report: any key ends the program
};

constexpr int kPromptCount = 9;

} // namespace zendrak
