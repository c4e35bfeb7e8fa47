#include "console/KeyBuffer.h"

#include <utility>

namespace zendrak {

bool KeyBuffer::neverLost(Key given) {
    const Key key = given.plain();
    return key == kEscKey || key == kCtrlCKey || key == kCtrlBreakKey;
}

void KeyBuffer::push(Key key) {
    if (key.none()) {
        return;
    }
    if (count_ == kCapacity) {
        dropped_ = true;
        if (!neverLost(key)) {
            return;
        }
        // The newest key that may be lost makes room; the keys after it close up, so the order
        // of what stays is the order of pressing.
        std::size_t i = count_;
        while (i > 0 && neverLost(at(i - 1))) {
            --i;
        }
        if (i == 0) {
            return; // 15 such keys wait already: this one is dropped
        }
        for (std::size_t j = i - 1; j + 1 < count_; ++j) {
            at(j) = at(j + 1);
        }
        --count_;
    }
    at(count_) = key;
    ++count_;
}

Key KeyBuffer::pop() {
    if (count_ == 0) {
        return {};
    }
    const Key key = at(0);
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return key;
}

bool KeyBuffer::takeDropped() {
    return std::exchange(dropped_, false);
}

} // namespace zendrak
