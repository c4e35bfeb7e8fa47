#pragma once

#include "console/Ports.h"

namespace zendrak {

// A clock that moves only when something waits on it: a headless game runs at full speed and
// the same every time, however long its waits would take on the real clock.
class StepClock : public Clock {
  public:
    Nanos now() override { return now_; }
    void sleepUntil(Nanos deadline) override {
        if (deadline > now_) {
            now_ = deadline;
        }
    }

  protected:
    Nanos now_ = 0;
};

} // namespace zendrak
