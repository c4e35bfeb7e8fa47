#pragma once
// The console's five ports to the machine: the Clock, a KeySource, a Display, a FrontEnd (a
// display with its own events and waits) and the Speaker. Production wires a front end (the
// terminal, the window, the page), the sound card and the monotonic clock to them; tests wire
// scripted keys, a recording display and a fake clock.

#include <cstdint>
#include <limits>

#include "console/Key.h"

namespace zendrak {

class Screen;
class KeyBuffer;

// Nanoseconds on a monotonic time line. Only differences matter.
using Nanos = std::int64_t;
// A time that never comes: no deadline.
constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
constexpr int kFramesPerSecond = 60; // a display's rate unless its front end says otherwise

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Nanos now() = 0;
    // Returns once now() >= deadline (at once when it already is).
    virtual void sleepUntil(Nanos deadline) = 0;
};

// A scripted player (tests, tools, benchmarks): asked for a key each time the game reads one.
// The console turns it into a front end (ScriptedFrontEnd in console/EventLoop.h).
class KeySource {
  public:
    virtual ~KeySource() = default;
    // The next key if one is waiting, else no key; never waits.
    virtual Key nextKey() = 0;
    // Blocks until a key is there and returns it.
    virtual Key waitKey() = 0;
    // Drops every key pressed and not yet read.
    virtual void dropWaiting() = 0;
    // Whether a full buffer dropped a key since the last call.
    virtual bool takeDropped() { return false; }
};

class Display {
  public:
    virtual ~Display() = default;
    // Makes what the player sees match the screen's cells and cursor.
    virtual void show(const Screen& screen) = 0;
};

// What a front end does for the console; the rest is the console's (console/EventLoop.h): the
// keyboard's buffer of 15 keys, the reads, the waits for a key, the pauses and when to wake
// from them. A front end turns each native event straight into a Key and posts it into the
// console's buffer, paints a frame when one falls due, and says when it next needs a turn.
// All its times are on the console's clock.
class FrontEnd : public Display {
  public:
    // The buffer its keys go into, given once before anything else is called.
    virtual void attach(KeyBuffer& keys) = 0;
    // Handles every event that has come (posting its keys) and paints a frame that is due;
    // never waits.
    virtual void pump() = 0;
    // Waits for the next event, at most until `until` (kNever: for ever), then pumps.
    virtual void waitForEvent(Nanos until) = 0;
    // Lets the time pass until `until` on `clock`, handling what must not wait that long; its
    // events may wait for the next pump (every key read and wait pumps), but not long enough
    // for a closed window or a signal to be felt late. A scripted player reads no key here.
    virtual void sleepUntil(Clock& clock, Nanos until) = 0;
    // When the front end next needs a turn without an event (a frame held back, a blink or a
    // cursor turning, a half-typed key's timeout); kNever when only an event needs one.
    virtual Nanos due() const = 0;
    // The game drops the keys waiting: input that came and is half read goes too.
    virtual void dropInput() {}
    // The game waits for a key (true) or the wait is over (false): what answers a prompt (a
    // gamepad's Start) answers only while the game waits.
    virtual void waiting(bool) {}
    // The frames a second the display shows (its refresh rate), 1..240.
    virtual int frameRate() const { return kFramesPerSecond; }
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

// A display and a speaker that do nothing, for a game played without either (a headless game,
// a build without sound).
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
