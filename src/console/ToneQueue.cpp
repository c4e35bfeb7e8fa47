#include "console/ToneQueue.h"

#include <utility>

namespace zendrak {

ToneQueue::ToneQueue(Clock& clock, Speaker& speaker, std::function<void()> beforeWait)
    : clock_(clock), speaker_(speaker), beforeWait_(std::move(beforeWait)) {}

void ToneQueue::waitUntil(Nanos deadline) {
    if (clock_.now() >= deadline) {
        return;
    }
    if (beforeWait_) {
        beforeWait_();
    }
    clock_.sleepUntil(deadline);
}

std::size_t ToneQueue::waiting() {
    const Nanos now = clock_.now();
    while (!starts_.empty() && starts_.front() <= now) {
        starts_.pop_front();
    }
    return starts_.size();
}

void ToneQueue::play(int frequency, double ticks) {
    // The time of the call decides where the tone goes: a caller that has to wait, or that
    // comes a little after the chain's end because it woke late, still starts its tone exactly
    // where the one before it ends.
    const Nanos called = clock_.now();
    if (!background_) {
        waitUntil(end());
    } else if (waiting() >= kMaxWaitingTones) {
        waitUntil(starts_.front());
    }
    double start = chainEnd_;
    if (static_cast<double>(called) > start + static_cast<double>(kToneJoin)) {
        start = static_cast<double>(called);
    }
    chainEnd_ = start + ticks * kNanosPerTick;
    const auto startNs = static_cast<Nanos>(start);
    waiting();
    starts_.push_back(startNs);
    speaker_.play(frequency, startNs, static_cast<Nanos>(chainEnd_));
}

void ToneQueue::silence() {
    speaker_.silence();
    starts_.clear();
    chainEnd_ = static_cast<double>(clock_.now());
}

} // namespace zendrak
