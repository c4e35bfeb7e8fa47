#pragma once

#include "console/Ports.h"

namespace zendrak {

// The monotonic clock's time in nanoseconds, for the parts that read it without a Clock.
Nanos monotonicNow();

// The monotonic clock; sleeps to absolute deadlines so that repeated waits do not drift.
class SystemClock : public Clock {
  public:
    Nanos now() override;
    void sleepUntil(Nanos deadline) override;
};

} // namespace zendrak
