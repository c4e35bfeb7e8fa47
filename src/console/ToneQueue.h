#pragma once
// The one-voice tone queue. It decides when each tone sounds, on the console's clock, and hands
// the speaker a timeline; the speaker only synthesises it. So tone timing is the same with a
// sound card, without one and on a fake clock.

#include <deque>
#include <functional>

#include "console/Ports.h"

namespace zendrak {

constexpr double kTicksPerSecond = 18.2;
constexpr double kNanosPerTick = 1e9 / kTicksPerSecond; // about 54.945 ms
constexpr std::size_t kMaxWaitingTones = 38;
// A tone asked for this soon after the last one ends still follows it exactly: the sound card
// plays the timeline this far behind the clock, so the end of the chain has not been heard yet
// and the game thread's late wake-ups never open a gap. A tone asked for later starts when it
// is asked for: the chain has fallen silent.
constexpr Nanos kToneJoin = 20'000'000;

class ToneQueue {
  public:
    // beforeWait runs before the queue makes its caller wait, so the player sees the screen.
    ToneQueue(Clock& clock, Speaker& speaker, std::function<void()> beforeWait);

    // Foreground: waits for the tone sounding now to end, starts this one and returns.
    // Background: appends and returns, waiting only while kMaxWaitingTones are waiting.
    void play(int frequency, double ticks);
    void setBackground() { background_ = true; }
    bool background() const { return background_; }
    // Stops the sound at once and drops every tone still waiting.
    void silence();

    // Tones that have not started sounding yet.
    std::size_t waiting();
    // When the last tone given ends, on the clock's time line.
    Nanos end() const { return static_cast<Nanos>(chainEnd_); }

  private:
    void waitUntil(Nanos deadline);

    Clock& clock_;
    Speaker& speaker_;
    std::function<void()> beforeWait_;
    bool background_ = false;
    // Start and end times lie on one grid of exact tick fractions: each tone that follows
    // another starts where it ended, so back-to-back tones never drift by rounding.
    double chainEnd_ = 0;
    std::deque<Nanos> starts_; // start times of the tones given, oldest first
};

} // namespace zendrak
