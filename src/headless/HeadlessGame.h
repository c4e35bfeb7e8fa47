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

#include <random>
#include <utility>

#include "console/Console.h"
#include "console/Ports.h"
#include "console/StepClock.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "headless/ScriptedKeys.h"

namespace zendrak {

// Counts the frames shown, and shows nothing.
class CountingDisplay : public Display {
  public:
    void show(const Screen&) override { ++frames; }
    int frames = 0;
};

// The console alone, for what plays on it without the game.
template <typename Keys = ScriptedKeys, typename Shown = NoDisplay, typename Sound = NoSpeaker,
          typename Time = StepClock>
struct HeadlessConsole {
    HeadlessConsole() = default;
    // The keys' own arguments (a player's seed and skill).
    template <typename First, typename... Rest>
    explicit HeadlessConsole(First&& first, Rest&&... rest)
        : keys(std::forward<First>(first), std::forward<Rest>(rest)...) {}
    HeadlessConsole(const HeadlessConsole&) = delete;
    HeadlessConsole& operator=(const HeadlessConsole&) = delete;

    Time clock;
    Keys keys;
    Shown display;
    Sound speaker;
    Console console{keys, display, speaker, clock};
};

template <typename Keys = ScriptedKeys, typename Shown = NoDisplay, typename Sound = NoSpeaker,
          typename Time = StepClock>
struct HeadlessGame : HeadlessConsole<Keys, Shown, Sound, Time> {
    using HeadlessConsole<Keys, Shown, Sound, Time>::HeadlessConsole;

    MemoryChampsFile champs;
    Game game{this->console, champs};
};

// A new game's level as the level loop sets it up, without the pause: the playfield drawn and
// the missiles seeded above it.
void drawLevel(Game& game, Integer level);

// Every cell a random code in a random colour; one cell in blinkOneIn blinks (none for 0): the
// most a display can be asked to draw.
Screen randomScreen(std::mt19937& random, unsigned blinkOneIn = 0);

} // namespace zendrak
