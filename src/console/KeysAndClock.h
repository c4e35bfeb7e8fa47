#pragma once
// The console's side of every front end: the keyboard's buffer, the reads and waits for a key,
// and the pauses, with the front end's turns (its events, its due frames) on the way. A front
// end posts its keys into the buffer and says when it next needs a turn; when to wake is
// decided here, for every front end alike.

#include "console/Key.h"
#include "console/KeyBuffer.h"
#include "console/KeyMap.h"
#include "console/Ports.h"
#include "console/Prompt.h"

namespace zendrak {

// The console's keys, waits and clock over a front end: the game's clock, whose sleeps give the
// front end its turns, and the player's keys, for what reads them past the console (a replay
// looking for Esc).
class KeysAndClock : public Clock, public KeySource {
  public:
    KeysAndClock(FrontEnd& front, Clock& clock);

    Nanos now() override { return clock_.now(); }
    // Returns once the clock reaches deadline, having woken for each turn the front end asked.
    void sleepUntil(Nanos deadline) override;

    // The oldest key waiting after the front end's events are in, or no key; never waits.
    Key poll();
    // The oldest key, waiting for events until one comes, without spinning; the front end is
    // told what the game waits for, and told kPlay when the wait is over.
    Key wait(Prompt prompt);
    // Tells the front end what the game waits for where no wait() asks the player (a replay
    // answers it), and kPlay once it is answered.
    void tellWaiting(Prompt prompt) { front_.waiting(prompt); }
    // Drops every key pressed and not yet read, and input half read; no beep for them.
    void dropWaiting() override;
    // Whether a full buffer dropped a key since the last call.
    bool takeDropped() override { return keys_.takeDropped(); }

    // The player's own keys, given as the game's from now on (null: none, the keys as they come).
    void remap(const KeyMap* map) { map_ = map; }

    Key nextKey() override { return poll(); }
    Key waitKey() override { return wait(Prompt::kAnyKey); }

  private:
    FrontEnd& front_;
    Clock& clock_;
    KeyBuffer keys_;
    const KeyMap* map_ = nullptr;
};

// A scripted player and a display as a front end: the player is asked for a key at each read
// and each wait of the game, and never while the game sleeps.
class ScriptedFrontEnd : public FrontEnd {
  public:
    ScriptedFrontEnd(KeySource& source, Display& display) : source_(source), display_(display) {}

    void attach(KeyBuffer& keys) override { keys_ = &keys; }
    void show(const Screen& screen) override { display_.show(screen); }
    void pump() override;
    void waitForEvent(Nanos until) override;
    void sleepUntil(Clock& clock, Nanos until) override { clock.sleepUntil(until); }
    Nanos due() const override { return kNever; }
    void dropInput() override { source_.dropWaiting(); }

  private:
    KeySource& source_;
    Display& display_;
    KeyBuffer* keys_ = nullptr;
};

} // namespace zendrak
