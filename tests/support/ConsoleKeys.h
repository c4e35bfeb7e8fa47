#pragma once
// A front end under test as the console reads it: the console's key buffer, reads, waits and
// sleeps, on the monotonic clock.

#include "console/KeysAndClock.h"
#include "platform/SystemClock.h"

namespace zendrak::test {

struct MonotonicClock {
    SystemClock clock;
};

struct ConsoleKeys : MonotonicClock, KeysAndClock {
    explicit ConsoleKeys(FrontEnd& front) : KeysAndClock(front, clock) {}
};

} // namespace zendrak::test
