#pragma once
// A headless game that walks to every kind of wait it has, in one run: the opening notice, the
// speed, the name, the level pause, both help pages, the champions table, the pause again into
// play, a lost gun's C, the last gun's C under the rank, and the failure report of a broken
// name line. A front end under test is told each prompt as the game names it, and asked at
// each wait for its answer (a gamepad's Start); the game goes on with that answer, except where
// the walk goes where no answer leads (F1 and S at the pause, Ctrl+C at the name), so an
// answer the wait does not take shows as the same wait again.

#include <functional>
#include <vector>

#include "console/Key.h"
#include "console/Ports.h"
#include "console/Prompt.h"

namespace zendrak::test {

struct WaitSeen {
    Prompt prompt; // as the game named it
    Key answer;    // what the front end answered it with (none: nothing)
};

// The waits of the walk in order, and what a gamepad's Start answers each with: any key, I
// (today's speed) at the speed screen, Enter at the name, C where only C goes on.
const std::vector<WaitSeen>& startAtEveryWait();

// The waits seen against those expected, one failure for each that differs.
void expectWaits(const std::vector<WaitSeen>& seen, const std::vector<WaitSeen>& expected);

// told: the front end under test, told each wait's prompt and kPlay as the wait ends;
// answer: asked at each wait, while told knows its prompt, for the front end's key.
std::vector<WaitSeen> walkEveryWait(FrontEnd& told, const std::function<Key()>& answer);

} // namespace zendrak::test
