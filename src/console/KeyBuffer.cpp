#include "console/KeyBuffer.h"

#include <utility>

namespace zendrak {

bool KeyBuffer::neverLost(std::string_view key) {
    return key == "\x1b" || key == "\x03" || key == std::string_view("\0\0", 2);
}

void KeyBuffer::push(std::string_view key) {
    if (key.empty() || key.size() > 2) {
        return; // no key of the game's keyboard
    }
    if (count_ == kCapacity) {
        dropped_ = true;
        if (!neverLost(key)) {
            return;
        }
        // The newest key that may be lost makes room; the keys after it close up, so the order
        // of what stays is the order of pressing.
        std::size_t i = count_;
        while (i > 0 && neverLost(at(i - 1).view())) {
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
    Key& slot = at(count_);
    slot.length = static_cast<std::uint8_t>(key.size());
    slot.bytes = {key[0], key.size() > 1 ? key[1] : '\0'};
    ++count_;
}

std::optional<std::string> KeyBuffer::pop() {
    if (count_ == 0) {
        return std::nullopt;
    }
    std::string key(at(0).view());
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return key;
}

bool KeyBuffer::takeDropped() {
    return std::exchange(dropped_, false);
}

} // namespace zendrak
