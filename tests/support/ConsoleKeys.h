#pragma once
// A front end under test as the console reads it: the console's key buffer, reads, waits and
// sleeps, on the monotonic clock.

#include "console/EventLoop.h"
#include "platform/SystemClock.h"

namespace zendrak::test {

struct MonotonicClock {
    SystemClock clock;
};

struct ConsoleKeys : MonotonicClock, EventLoop {
    explicit ConsoleKeys(FrontEnd& front) : EventLoop(front, clock) {}
};

} // namespace zendrak::test
