#pragma once
// The real Console on a headless machine: scripted keys, a display that counts its frames, a
// speaker that records its tones, and a clock that moves only when something waits on it.

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/StepClock.h"
#include "game/ChampsFile.h"
#include "game/Game.h"

namespace zendrak::test {

class FakeClock : public StepClock {
  public:
    void sleepUntil(Nanos deadline) override {
        ++sleeps;
        StepClock::sleepUntil(deadline);
    }
    void advance(Nanos by) { now_ += by; }
    int sleeps = 0;
};

// Thrown when the game waits for a key that the script does not hold: the end of a scripted
// run.
struct ScriptExhausted {};

// Keys in the order the player presses them. Each entry is either a key or a number of polls
// that find no key, so a script can say on which tick each key arrives (a tick polls once).
class ScriptedKeys : public KeySource {
  public:
    void push(Key key) { entries_.push_back({key, 0, false}); }
    void push(char c) { push(Key::character(c)); }
    // Each character of text as one key.
    void type(std::string_view text);
    // n polls that find no key.
    void idle(int n) { entries_.push_back({{}, n, false}); }
    // A key pressed after the console drops the waiting keys (for the failure report).
    void pushAfterDrop(char c) { entries_.push_back({Key::character(c), 0, true}); }

    Key nextKey() override;
    Key waitKey() override;
    void dropWaiting() override;

    std::size_t left() const { return entries_.size(); }
    // Polls of an empty script allowed before it counts as exhausted, so a game that polls on
    // for ever once the script has run out ends the test instead of hanging it.
    int emptyPollLimit = 1'000'000;
    int polls = 0; // nextKey calls
    int waits = 0; // waitKey calls
    int drops = 0; // dropWaiting calls

  private:
    struct Entry {
        Key key;
        int idle;
        bool afterDrop;
    };
    std::deque<Entry> entries_;
    int emptyPolls_ = 0;
};

class RecordingDisplay : public Display {
  public:
    void show(const Screen&) override { ++frames; }
    int frames = 0;
};

// Keeps every screen the player was shown, so a test can look at what stood there while the
// game waited for a key.
class KeepingDisplay : public Display {
  public:
    void show(const Screen& screen) override { shown.push_back(screen); }
    std::vector<Screen> shown;
};

struct PlayedTone {
    int frequency;
    Nanos start;
    Nanos end;
};

class RecordingSpeaker : public Speaker {
  public:
    void play(int frequency, Nanos start, Nanos end) override {
        tones.push_back({frequency, start, end});
    }
    void silence() override { ++silences; }
    std::vector<PlayedTone> tones;
    int silences = 0;
};

struct Headless {
    FakeClock clock;
    ScriptedKeys keys;
    RecordingDisplay display;
    RecordingSpeaker speaker;
    Console console{keys, display, speaker, clock};
};

// The title's rising sweep as the game plays it: for f from 140 to 400, a tone of 0.05 tick at
// f and then one at f + 60 (522 tones in all).
void playOpeningSweep(Console& console);

// A game on a headless console that keeps every frame shown, with its champions table in
// memory.
struct HeadlessGame {
    FakeClock clock;
    ScriptedKeys keys;
    KeepingDisplay display;
    RecordingSpeaker speaker;
    Console con{keys, display, speaker, clock};
    MemoryChampsFile champs;
    Game game{con, champs};
};

// A new game's level as the level loop sets it up, without the pause: the playfield drawn and
// the missiles seeded above it.
void drawLevel(Game& game, Integer level);

// The screen as the player reads it, one line a row with its number, and the cursor; every
// failing screen test prints it.
std::string dump(const Screen& screen);
// The bytes of cells (row, col) .. (row, col + length - 1).
std::string textAt(const Screen& screen, int row, int col, int length);
// A whole row's 80 bytes.
std::string rowText(const Screen& screen, int row);
// Every cell a random code in a random colour; one cell in blinkOneIn blinks (none for 0).
Screen randomScreen(std::mt19937& random, unsigned blinkOneIn = 0);

} // namespace zendrak::test
