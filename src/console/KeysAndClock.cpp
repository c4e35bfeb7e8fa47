#include "console/KeysAndClock.h"

#include <algorithm>

namespace zendrak {

KeysAndClock::KeysAndClock(FrontEnd& front, Clock& clock) : front_(front), clock_(clock) {
    front_.attach(keys_);
}

void KeysAndClock::sleepUntil(Nanos deadline) {
    // Each stop is the deadline or the front end's next turn, whichever comes first.
    do {
        front_.sleepUntil(clock_, std::min(deadline, front_.due()));
    } while (clock_.now() < deadline);
}

Key KeysAndClock::poll() {
    front_.pump();
    const Key key = keys_.pop();
    return map_ == nullptr ? key.plain() : map_->map(key, Prompt::kPlay);
}

Key KeysAndClock::wait(Prompt prompt) {
    front_.waiting(prompt);
    Key key = keys_.pop();
    while (!key) {
        front_.waitForEvent(front_.due());
        key = keys_.pop();
    }
    front_.waiting(Prompt::kPlay);
    return map_ == nullptr ? key.plain() : map_->map(key, prompt);
}

void KeysAndClock::dropWaiting() {
    front_.dropInput();
    keys_.clear();
    keys_.takeDropped(); // keys dropped now were dropped on purpose: no beep
}

void ScriptedFrontEnd::pump() {
    if (const Key key = source_.nextKey()) {
        keys_->push(key);
    }
}

void ScriptedFrontEnd::waitForEvent(Nanos) {
    keys_->push(source_.waitKey());
}

} // namespace zendrak
