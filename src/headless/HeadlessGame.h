#pragma once
// A game on a console that nobody sits at: its keys from a script (or a replay through the
// console's tap), a display that shows nothing, a silent speaker and a clock that moves only
// when something waits on it, so that it plays at full speed and the same every time. The
// champions table is in memory.
//
//   HeadlessGame<ScriptedKeys> g;
//   g.keys.type(" eAnn\r");
//   try { g.game.runProgram(); } catch (const OutOfKeys&) {}
//   g.console.screen() ... g.game.state.score
//
// A test or a tool puts its own parts in: a display that keeps its frames, a speaker that
// records its tones, a clock that counts its sleeps, a player that looks at the screen.

#include <utility>

#include "console/Console.h"
#include "console/Ports.h"
#include "console/StepClock.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "headless/ScriptedKeys.h"

namespace zendrak {

template <typename Keys = ScriptedKeys, typename Shown = NoDisplay, typename Sound = NoSpeaker,
          typename Time = StepClock>
struct HeadlessGame {
    HeadlessGame() = default;
    // The keys' own arguments (a player's seed and skill).
    template <typename First, typename... Rest>
    explicit HeadlessGame(First&& first, Rest&&... rest)
        : keys(std::forward<First>(first), std::forward<Rest>(rest)...) {}
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    Time clock;
    Keys keys;
    Shown display;
    Sound speaker;
    Console console{keys, display, speaker, clock};
    MemoryChampsFile champs;
    Game game{console, champs};
};

} // namespace zendrak
