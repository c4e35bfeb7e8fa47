#pragma once
// What the tests add to the headless kit (src/headless): a clock that counts its sleeps, displays
// that keep what they were shown, a speaker that records its tones, and the screen as text.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/StepClock.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "headless/HeadlessGame.h"
#include "headless/ScriptedKeys.h"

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

// The console alone, counting its frames and recording its tones.
using Headless = HeadlessConsole<ScriptedKeys, CountingDisplay, RecordingSpeaker, FakeClock>;

// The title's rising sweep as the game plays it: for f from 140 to 400, a tone of 0.05 tick at
// f and then one at f + 60 (522 tones in all).
void playOpeningSweep(Console& console);

// A game on a headless console that keeps every frame shown, with its champions table in
// memory.
using HeadlessGame =
    zendrak::HeadlessGame<ScriptedKeys, KeepingDisplay, RecordingSpeaker, FakeClock>;

// The screen as the player reads it, one line a row with its number, and the cursor; every
// failing screen test prints it.
std::string dump(const Screen& screen);
// The bytes of cells (row, col) .. (row, col + length - 1).
std::string textAt(const Screen& screen, int row, int col, int length);
// A whole row's 80 bytes.
std::string rowText(const Screen& screen, int row);

} // namespace zendrak::test
