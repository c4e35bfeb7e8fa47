// The page's entry points. The page's app.js starts a run of the program with zendrak_play once
// the player has pressed a key or clicked (so the browser lets the opening sweep sound), its
// keys.js hands it every key press through zendrak_key, and app.js shows its closing screen
// when the run returns. Every run is recorded as a replay in memory (zendrak_replay);
// zendrak_watch plays one back, the player's keys taking over where its keys run out.
//
// A replay comes in as its bytes in the heap (zendrak_read_replay), never as a string on the
// stack, and is read as the command line reads a file: every byte as it is. The memory is fixed
// (the link flags' 16 MB), so the page takes replays of at most kReplayLimit bytes and stops
// recording at that size, keeping a valid replay of the game up to there: whatever the page
// records it can watch and share.
//
// zendrak_hall_play plays a replay as the hall of fame plays one it is sent (headless/HallVerify.h:
// headless, from an empty champions table, with the hall's own bounds), so that the page shows
// the runs the hall will show before it sends the game. It never waits: the page calls it on
// the closing screen, with no run under way.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <emscripten.h>

#include "console/Buttons.h"
#include "console/Console.h"
#include "console/KeyBindings.h"
#include "console/ProgramEnd.h"
#include "console/Replay.h"
#include "frontends/web/KeyMap.h"
#include "frontends/web/PagePorts.h"
#include "frontends/web/StorageChampsFile.h"
#include "game/Game.h"
#include "game/ReplayLoop.h"
#include "headless/HallVerify.h"

// clang-format off
EM_JS(void, pageHandOver, (), { ZendrakPage.handOver(); });
// clang-format on

namespace {

using namespace zendrak;
using namespace zendrak::web;

// The most bytes a replay may have on the page. Read, each key of a replay takes 12 bytes, and a
// key may be written in 2 ("1 1 1"): at that densest, reading one of this size takes the heap's
// top from 2.2 MB to 7.5 MB of the 16 (while the keys' vector grows, the old and the new stand
// side by side), and one of 640 kB already to 13.7 MB, past room for the run beside it. A key
// the player presses adds 2 to 5 bytes: a recording this long is 100,000 keys and more.
constexpr std::size_t kReplayLimit = 512 * 1024;

// A recording in memory, stopped at the page's limit: a piece that would pass it is dropped,
// and every piece after it, so the text is always a whole replay of the game up to there.
class TextSink : public ReplaySink {
  public:
    void append(std::string_view more) override {
        if (cut || text.size() + more.size() > kReplayLimit) {
            cut = true;
            return;
        }
        if (text.size() + more.size() > text.capacity()) {
            text.reserve(
                std::min(kReplayLimit, std::max(2 * text.capacity(), text.size() + more.size())));
        }
        text += more;
    }
    std::string text;
    bool cut = false; // the recording stopped at the limit
};

Appearance appearance; // the palette, the blink and the flashes every run is drawn in
KeyMap playerKeys;     // the player's own keys (the settings' [keys]), for every game played

// The page's [keys] table (zendrak_keys): a line a setting, its fields apart by tabs, the
// setting's name ("preset" or an action's), the line of the settings file it stands on, then
// its value: the preset's name, or each of the action's key names. No field holds a tab or a
// line break: the page's reader takes no control character in a string. Answers false for
// text not of this form.
bool readKeysGiven(std::string_view text, KeysGiven& given) {
    std::string_view name; // the line's setting
    int line = -1;         // its line in the file, while it is read; -1 before
    std::size_t field = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (field == 0 && at == text.size() && at != 0) {
            break; // a line break at the end
        }
        const std::size_t end = std::min(text.find_first_of("\t\n", at), text.size());
        const std::string_view value = text.substr(at, end - at);
        if (field == 0) {
            name = value;
        } else if (field == 1) {
            line = 0;
            for (const char c : value) {
                if (c < '0' || c > '9' || line > 1'000'000) {
                    return false;
                }
                line = line * 10 + (c - '0');
            }
            if (name != "preset") {
                const std::optional<KeyAction> action = actionNamed(name);
                if (!action) {
                    return false;
                }
                given.given[static_cast<std::size_t>(*action)] = true;
            }
        } else if (name == "preset" && field == 2) {
            given.preset = value;
            given.presetLine = line;
        } else if (name == "preset") {
            return false;
        } else {
            given.names.push_back({*actionNamed(name), std::string(value), line});
        }
        at = end;
        field = end < text.size() && text[end] == '\t' ? field + 1 : 0;
        if (field == 0 && line < 0) {
            return false; // a line without its number
        }
        if (field == 0) {
            line = -1;
        }
    }
    return true;
}

// The page's side of a console, and the console on it.
struct PageConsole {
    PageConsole() { display.setAppearance(appearance); }
    PageClock clock;
    PageDisplay display{clock};
    PageFrontEnd front{clock, display};
    PageSpeaker speaker;
    Console console{front, speaker, clock};
};

// One run of the program: the game on the page's console, recorded. replay: the keys it starts
// from (watched), or null. A watched replay plays against a table in memory, champs (the table's
// bytes as the recorded game found it, or none: a new table), and writes nothing to the
// player's; a game of the player's own plays against the table in the browser's storage.
struct Run : PageConsole {
    Run(const Replay* replay, std::string champs)
        : tap(replay != nullptr ? ReplayTap::Mode::watch : ReplayTap::Mode::record, replay,
              "the replay", console.playerKeys(), console.clock(), &recording),
          kept(std::move(champs)),
          game(console, replay != nullptr ? static_cast<ChampsFile&>(kept) : stored) {
        console.setKeyTap(replay != nullptr ? static_cast<KeyTap*>(&handOver) : &tap);
        console.remapKeys(&playerKeys);
        game.watchGameOver(&over);
    }
    TextSink recording;
    ReplayTap tap;
    HandOverTap handOver{tap, [] { pageHandOver(); }}; // the label says the player plays
    StorageChampsFile stored;
    MemoryChampsFile kept;
    Game game;
    // Where the game stood at its last game over (before the level goes back to 1), for the
    // page's words at the prompts that follow it.
    struct Over : GameOverWatch {
        void gameOver(const Game& ended) override {
            score = static_cast<double>(ended.state.score);
            level = static_cast<double>(ended.state.level);
        }
        double score = 0;
        double level = 0;
    } over;
};

// The demo behind the start screen: the shipped recording played again and again, its
// champions in memory, until the page stops it.
struct DemoRun : PageConsole {
    explicit DemoRun(const Replay& replay)
        : tap(ReplayTap::Mode::demo, &replay, "demo.zr", console.playerKeys(), console.clock(),
              nullptr) {
        front.hush();
    }
    ReplayTap tap;
    MemoryChampsFile champs;
};

Run* current = nullptr;     // the run under way, if any
EndQuestion question;       // "End the game?" over the run under way
DemoRun* demo = nullptr;    // the demo under way, if any
std::string endMessage;     // why the last run ended, empty after Esc
std::string lastReplay;     // the last run's recording
bool lastReplayCut = false; // it stopped at the limit
double lastScore = 0;       // where the last run's game stood when it ended
double lastLevel = 0;
Replay given;              // the replay read last, for the next watch or demo
hall::Verdict hallVerdict; // the last replay played as the hall plays it

int runProgram(const Replay* replay, std::string champs) {
    // The last recording makes room: the page has taken its copy.
    std::string().swap(lastReplay);
    // The run lives on the heap: the page calls in for keys while the run waits.
    auto run = std::make_unique<Run>(replay, std::move(champs));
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
    lastReplayCut = run->recording.cut;
    lastScore = static_cast<double>(run->game.state.score);
    lastLevel = static_cast<double>(run->game.state.level);
    // The screen as the program left it stays in the canvas under the closing screen (after
    // Esc at most places, cleared to the background).
    run->display.show(run->console.screen());
    current = nullptr;
    question.close();
    return status;
}

// While the run's game is over: from its last gun to the next game's first level.
bool over() {
    return current != nullptr && current->game.state.gameOver != 0;
}

} // namespace

extern "C" {

// A key press: key is the event's `key` value, modifiers the bits of KeyMap.h. Answers 1 when
// the game uses the key, so the page keeps the browser from acting on it.
EMSCRIPTEN_KEEPALIVE int zendrak_key(const char* key, unsigned modifiers) {
    const PageKey mapped = mapKey(key, modifiers & ~kButton);
    if (current != nullptr) {
        current->front.press((modifiers & kButton) != 0 ? Key::given(mapped.key) : mapped.key);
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

// The player's keys (docs/settings.md's [keys]) as the page's reader found them in a settings
// text, in the lines of readKeysGiven: checked as the native game checks them, and when use is
// 1 and nothing is wrong, the page's keys from now on, the game under way's too. Answers what
// is wrong, "LINE: SETTING: WHAT" as the native game says it after the file's name, or "".
EMSCRIPTEN_KEEPALIVE const char* zendrak_keys(const char* text, int use) {
    static std::string problem;
    problem.clear();
    KeysGiven table;
    if (!readKeysGiven(text, table)) {
        problem = "0: keys: not the page's form of a [keys] table";
        return problem.c_str();
    }
    const KeysChecked checked = checkKeys(table);
    if (checked.problem) {
        problem = std::to_string(checked.problem->line) + ": " + checked.problem->setting + ": " +
                  checked.problem->what;
    } else if (use != 0) {
        playerKeys = KeyMap();
        bindKeys(checked.names, playerKeys);
    }
    return problem.c_str();
}

// Runs the program from its opening notice to its end; answers its exit status.
EMSCRIPTEN_KEEPALIVE int zendrak_play() {
    return runProgram(nullptr, {});
}

// The most bytes a replay may have here; the page gives no longer one.
EMSCRIPTEN_KEEPALIVE std::size_t zendrak_replay_limit() {
    return kReplayLimit;
}

// Reads a replay's bytes (length of them at text, at most the limit) and keeps it for the next
// zendrak_watch or zendrak_demo: answers what is wrong with it in one line, or "" when it plays.
EMSCRIPTEN_KEEPALIVE const char* zendrak_read_replay(const char* text, std::size_t length) {
    static std::string error;
    given = Replay(); // the last one makes room first
    error.clear();
    if (length > kReplayLimit) {
        error = "it is longer than a replay may be here";
        return error.c_str();
    }
    auto parsed = parseReplay(std::string_view(text, length));
    if (const auto* bad = std::get_if<ReplayError>(&parsed)) {
        error = replayErrorText("the replay", *bad);
    } else {
        given = std::get<Replay>(std::move(parsed));
        given.steps.shrink_to_fit();
    }
    return error.c_str();
}

// Plays the replay read last back, the player's keys taking over where its keys run out (the
// player's Esc ends it before), against a champions table in memory holding champsLength bytes
// at champs; answers the exit status.
EMSCRIPTEN_KEEPALIVE int zendrak_watch(const char* champs, std::size_t champsLength) {
    const Replay watched = std::move(given);
    given = Replay();
    return runProgram(&watched, std::string(champs, champsLength));
}

// Plays the replay read last as the demo until zendrak_stop_demo; answers 2 when it has no key.
EMSCRIPTEN_KEEPALIVE int zendrak_demo() {
    const Replay replay = std::move(given);
    given = Replay();
    if (replay.steps.empty()) {
        return 2; // no key to play: it would start again and again at once
    }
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

// The last run's recording: its bytes, their number, and whether it stopped at the limit.
EMSCRIPTEN_KEEPALIVE const char* zendrak_replay() {
    return lastReplay.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t zendrak_replay_length() {
    return lastReplay.size();
}
EMSCRIPTEN_KEEPALIVE int zendrak_replay_cut() {
    return lastReplayCut ? 1 : 0;
}

// The score and the level (0 before the first): of the run under way (while its game is over,
// where that game ended), or where the last run's game ended.
EMSCRIPTEN_KEEPALIVE double zendrak_score() {
    if (current == nullptr) {
        return lastScore;
    }
    return over() ? current->over.score : static_cast<double>(current->game.state.score);
}
EMSCRIPTEN_KEEPALIVE double zendrak_level() {
    if (current == nullptr) {
        return lastLevel;
    }
    return over() ? current->over.level : static_cast<double>(current->game.state.level);
}
// 1 while the run's game is over, else 0.
EMSCRIPTEN_KEEPALIVE int zendrak_game_over() {
    return over() ? 1 : 0;
}

// Plays a replay's bytes (length of them at text) as the hall of fame plays a game sent to it;
// answers the number of runs (game overs) it will keep, 0 when it will refuse the game.
EMSCRIPTEN_KEEPALIVE int zendrak_hall_play(const char* text, std::size_t length) {
    hallVerdict = hall::Verdict();
    if (length > kReplayLimit) {
        hallVerdict.refusal = "it is longer than a replay may be here";
        return 0;
    }
    hallVerdict =
        hall::verifyReplay(std::string_view(text, length), "replay", hall::VerifyLimits());
    return hallVerdict.refusal.empty() ? static_cast<int>(hallVerdict.runs.size()) : 0;
}

// The last zendrak_hall_play's run i (from 0): its score and its level; and why the hall will
// refuse the game ("" when it keeps it).
EMSCRIPTEN_KEEPALIVE double zendrak_hall_score(int i) {
    return static_cast<double>(hallVerdict.runs.at(static_cast<std::size_t>(i)).score);
}
EMSCRIPTEN_KEEPALIVE double zendrak_hall_level(int i) {
    return static_cast<double>(hallVerdict.runs.at(static_cast<std::size_t>(i)).level);
}
EMSCRIPTEN_KEEPALIVE const char* zendrak_hall_refusal() {
    return hallVerdict.refusal.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* zendrak_end_message() {
    return endMessage.c_str();
}

} // extern "C"
