#pragma once

#include <memory>

#include "console/Ports.h"

namespace zendrak {

// The speaker of this build: the sound card when there is one, else silence with the same
// timing (the tone queue keeps the time; a silent speaker only listens).
std::unique_ptr<Speaker> makeSpeaker(Clock& clock);

class SilentSpeaker : public Speaker {
  public:
    void play(int, Nanos, Nanos) override {}
    void silence() override {}
};

} // namespace zendrak
