#pragma once

#include <memory>

#include "console/Ports.h"

namespace zendrak {

// The speaker of this build and the clock the tone queue keeps time on. With a sound card the
// clock may follow the sound actually played; without one the speaker is silent and the clock
// is the monotonic one, so the timing is the same either way.
struct Sound {
    std::unique_ptr<Speaker> speaker;
    std::unique_ptr<Clock> clock;
};

// Never fails: a device that cannot be opened gives the silent speaker.
Sound openSound();

class SilentSpeaker : public Speaker {
  public:
    void play(int, Nanos, Nanos) override {}
    void silence() override {}
};

} // namespace zendrak
