#pragma once
// The console's four ports to the machine. Production wires the terminal, the sound card and the
// monotonic clock to them; tests wire scripted keys, a recording display and a fake clock.

#include <cstdint>

#include "console/Key.h"

namespace zendrak {

class Screen;

// Nanoseconds on a monotonic time line. Only differences matter.
using Nanos = std::int64_t;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Nanos now() = 0;
    // Returns once now() >= deadline (at once when it already is).
    virtual void sleepUntil(Nanos deadline) = 0;
};

class KeySource {
  public:
    virtual ~KeySource() = default;
    // The next key if one is waiting, else no key; never waits.
    virtual Key nextKey() = 0;
    // Blocks until a key is there and returns it. This is what every "poll until a key" loop
    // of the game does, without spending a core while the player thinks.
    virtual Key waitKey() = 0;
    // Drops every key pressed and not yet read.
    virtual void dropWaiting() = 0;
    // Whether a key was dropped by a full keyboard buffer (a KeyBuffer) since the last call;
    // the console beeps for it.
    virtual bool takeDropped() { return false; }
};

class Display {
  public:
    virtual ~Display() = default;
    // Makes what the player sees match the screen's cells and cursor.
    virtual void show(const Screen& screen) = 0;
};

// Plays what the tone queue decided: a square tone of the given frequency from start to end on
// the console's clock. Calls arrive in time order, each starting no earlier than the one before
// ends.
class Speaker {
  public:
    virtual ~Speaker() = default;
    virtual void play(int frequency, Nanos start, Nanos end) = 0;
    // Stops the tone sounding now and drops every tone still to come.
    virtual void silence() = 0;
};

// A display and a speaker that do nothing, for a game played without either (--verify, the
// scripted player that records the demo).
class NoDisplay : public Display {
  public:
    void show(const Screen&) override {}
};

class NoSpeaker : public Speaker {
  public:
    void play(int, Nanos, Nanos) override {}
    void silence() override {}
};

} // namespace zendrak
