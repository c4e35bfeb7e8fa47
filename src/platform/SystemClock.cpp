/*
 * Turns the monotonic clock into one nanosecond count and sleeps until deadlines on that count.
 */
#include "platform/SystemClock.h"

#include <cerrno>
#include <ctime>

namespace zendrak {

Nanos monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

Nanos SystemClock::now() {
    return monotonicNow();
}

void SystemClock::sleepUntil(Nanos deadline) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    // A signal handler can end the sleep early; the deadline is absolute, so ts is reused
    // unchanged.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

} // namespace zendrak
