// The page's entry points. The page's app.js starts a run of the program with zendrak_play once
// the player has pressed a key or clicked (so the browser lets the opening sweep sound), its
// keys.js hands it every key press through zendrak_key, and app.js shows its closing screen
// when the run returns.
// Every run is recorded as a replay in memory (zendrak_replay); zendrak_watch plays one back,
// the player's keys taking over where its keys run out.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <emscripten.h>

#include "console/Buttons.h"
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "console/Replay.h"
#include "frontends/web/KeyMap.h"
#include "frontends/web/PagePorts.h"
#include "frontends/web/StorageChampsFile.h"
#include "game/Game.h"
#include "game/ReplayLoop.h"

namespace {

using namespace zendrak;
using namespace zendrak::web;

class TextSink : public ReplaySink {
  public:
    void append(std::string_view more) override { text += more; }
    std::string text;
};

// The page's side of a console, and the console on it, with the champions of Champs.
Appearance appearance; // the palette, the blink and the flashes every run is drawn in

template <typename Champs> struct PageConsole {
    PageConsole() { display.setAppearance(appearance); }
    PageClock clock;
    PageDisplay display{clock};
    PageFrontEnd front{clock, display};
    PageSpeaker speaker;
    Champs champs;
    Console console{front, speaker, clock};
};

// One run of the program: the game on the page's console, recorded; replay: the keys it starts
// from (watched), or null.
struct Run : PageConsole<StorageChampsFile> {
    explicit Run(const Replay* replay)
        : tap(replay != nullptr ? ReplayTap::Mode::watch : ReplayTap::Mode::record, replay,
              "the replay", console.playerKeys(), console.clock(), &recording) {
        console.setKeyTap(&tap);
    }
    TextSink recording;
    ReplayTap tap;
    Game game{console, champs};
};

// The demo behind the start screen: the shipped recording played again and again, its
// champions in memory, until the page stops it.
struct DemoRun : PageConsole<MemoryChampsFile> {
    explicit DemoRun(const Replay& replay)
        : tap(ReplayTap::Mode::demo, &replay, "demo.zr", console.playerKeys(), console.clock(),
              nullptr) {}
    ReplayTap tap;
};

Run* current = nullptr;  // the run under way, if any
EndQuestion question;    // "End the game?" over the run under way
DemoRun* demo = nullptr; // the demo under way, if any
std::string endMessage;  // why the last run ended, empty after Esc
std::string lastReplay;  // the last run's recording
Replay watched;          // the replay being watched

int runProgram(const Replay* replay) {
    // The run lives on the heap: the page calls in for keys while the run waits.
    auto run = std::make_unique<Run>(replay);
    current = run.get();
    question.close();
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
    run->tap.finish(static_cast<std::int64_t>(run->game.state.score), run->game.state.level);
    lastReplay = std::move(run->recording.text);
    // The screen as the program left it stays in the canvas under the closing screen (after
    // Esc at most places, cleared to the background).
    run->display.show(run->console.screen());
    current = nullptr;
    question.close();
    return status;
}

} // namespace

extern "C" {

// A key press: key is the event's `key` value, modifiers the bits of KeyMap.h. Answers 1 when
// the game uses the key, so the page keeps the browser from acting on it.
EMSCRIPTEN_KEEPALIVE int zendrak_key(const char* key, unsigned modifiers) {
    const PageKey mapped = mapKey(key, modifiers);
    if (current != nullptr) {
        current->front.press(mapped.key);
    }
    return mapped.claimed ? 1 : 0;
}

// A button of the gamepad or the touch screen by its name in the table of buttons
// (console/Buttons.h: "pad-start", "touch-fire"), or -1.
EMSCRIPTEN_KEEPALIVE int zendrak_button_named(const char* name) {
    const std::optional<Button> button = buttonNamed(name);
    return button ? static_cast<int>(*button) : -1;
}

// The key a button gives at a prompt (ZendrakPage.prompt's number), as the `key` value the
// page presses (zendrak_key), or "" where it gives none: the touch screen shows only the
// buttons that give one.
EMSCRIPTEN_KEEPALIVE const char* zendrak_button_key(int button, int prompt) {
    static std::string name;
    name = keyName(buttonKey(static_cast<Button>(button), static_cast<Prompt>(prompt)));
    return name.c_str();
}

// A button as "End the game?" takes it, before it gives its key: 0 it is not the question's,
// 1 the question took it (asked, went on, or stood in the way), 2 the player ends the game
// (the page presses Escape).
EMSCRIPTEN_KEEPALIVE int zendrak_end_question(int button) {
    if (current == nullptr || button < 0 || button > static_cast<int>(Button::kTouchGoOn)) {
        return 0;
    }
    return static_cast<int>(question.press(static_cast<Button>(button)));
}

// Whether "End the game?" is up.
EMSCRIPTEN_KEEPALIVE int zendrak_end_asked() {
    return question.asking() ? 1 : 0;
}

// How the runs from now on are drawn (docs/palettes.md): palette is a palette's name ("vga",
// "deuteranopia", ..., "monochrome"), blink and reduceFlashing 0 or 1. Answers 0, changing
// nothing, when no palette has that name.
EMSCRIPTEN_KEEPALIVE int zendrak_appearance(const char* palette, int blink, int reduceFlashing) {
    const std::optional<PaletteName> name = paletteNamed(palette);
    if (!name) {
        return 0;
    }
    appearance = Appearance{*name, blink != 0, reduceFlashing != 0};
    return 1;
}

// Runs the program from its opening notice to its end; answers its exit status.
EMSCRIPTEN_KEEPALIVE int zendrak_play() {
    return runProgram(nullptr);
}

// What is wrong with a replay's text, in one line, or "" when it plays.
EMSCRIPTEN_KEEPALIVE const char* zendrak_replay_error(const char* text) {
    static std::string error;
    auto parsed = parseReplay(text);
    const auto* bad = std::get_if<ReplayError>(&parsed);
    error = bad != nullptr ? replayErrorText("the replay", *bad) : std::string();
    return error.c_str();
}

// Plays a replay back, the player's keys taking over where its keys run out (the player's Esc
// ends it before); answers the exit status, or 2 when the text is no replay.
EMSCRIPTEN_KEEPALIVE int zendrak_watch(const char* text) {
    auto parsed = parseReplay(text);
    if (const auto* bad = std::get_if<ReplayError>(&parsed)) {
        endMessage = replayErrorText("the replay", *bad);
        return 2;
    }
    watched = std::get<Replay>(std::move(parsed));
    return runProgram(&watched);
}

// Plays the demo's replay until zendrak_stop_demo; answers 2 when the text is no replay.
EMSCRIPTEN_KEEPALIVE int zendrak_demo(const char* text) {
    auto parsed = parseReplay(text);
    if (std::holds_alternative<ReplayError>(parsed)) {
        return 2;
    }
    const Replay replay = std::get<Replay>(std::move(parsed));
    auto run = std::make_unique<DemoRun>(replay);
    demo = run.get();
    int status = 0;
    try {
        runTapped(run->console, run->tap, run->champs);
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const std::exception&) {
        status = 1;
    }
    demo = nullptr;
    return status;
}

// Ends the demo at its next wait or key read: the page then wakes it at once, so the player's
// game starts without waiting for the demo's tune or prompt to pass.
EMSCRIPTEN_KEEPALIVE void zendrak_stop_demo() {
    if (demo != nullptr) {
        demo->front.stop();
    }
}

// The last run's recording.
EMSCRIPTEN_KEEPALIVE const char* zendrak_replay() {
    return lastReplay.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* zendrak_end_message() {
    return endMessage.c_str();
}

} // extern "C"
