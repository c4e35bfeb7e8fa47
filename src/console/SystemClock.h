#pragma once

#include "console/Ports.h"

namespace zendrak {

// The monotonic clock; sleeps to absolute deadlines so that repeated waits do not drift.
class SystemClock : public Clock {
  public:
    Nanos now() override;
    void sleepUntil(Nanos deadline) override;
};

} // namespace zendrak
