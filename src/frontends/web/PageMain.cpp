// The page's entry points. page.js starts a run of the program with zendrak_play once the
// player has pressed a key or clicked (so the browser lets the opening sweep sound), hands it
// every key press through zendrak_key, and shows its closing screen when the run returns.

#include <exception>
#include <memory>
#include <string>

#include <emscripten.h>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "frontends/web/KeyMap.h"
#include "frontends/web/PagePorts.h"
#include "frontends/web/StorageChampsFile.h"
#include "game/Game.h"

namespace {

using namespace zendrak;
using namespace zendrak::web;

// One run of the program: the game and the page's side of its console.
struct Run {
    PageClock clock;
    PageDisplay display;
    PageKeys keys{clock, display};
    PageSpeaker speaker;
    StorageChampsFile champs;
    Console console{keys, display, speaker, clock};
    Game game{console, champs};
};

Run* current = nullptr; // the run under way, if any
std::string endMessage; // why the last run ended, empty after Esc

} // namespace

extern "C" {

// A key press: key is the event's `key` value, modifiers the bits of KeyMap.h. Answers 1 when
// the game uses the key, so the page keeps the browser from acting on it.
EMSCRIPTEN_KEEPALIVE int zendrak_key(const char* key, unsigned modifiers) {
    const PageKey mapped = mapKey(key, modifiers);
    if (current != nullptr) {
        current->keys.press(mapped.key);
    }
    return mapped.claimed ? 1 : 0;
}

// Runs the program from its opening notice to its end; answers its exit status.
EMSCRIPTEN_KEEPALIVE int zendrak_play() {
    // The run lives on the heap: the page calls in for keys while the run waits.
    auto run = std::make_unique<Run>();
    current = run.get();
    int status = 0;
    endMessage.clear();
    try {
        run->game.runProgram();
    } catch (const ProgramEnd& end) {
        status = end.status;
        endMessage = end.message;
    } catch (const std::exception& e) {
        status = 1;
        endMessage = e.what();
    }
    // The screen as the program left it stays in the canvas under the closing screen (after
    // Esc at most places, cleared to the background).
    run->display.show(run->console.screen());
    current = nullptr;
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* zendrak_end_message() {
    return endMessage.c_str();
}

} // extern "C"
