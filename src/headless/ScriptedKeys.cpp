/*
 * Plays a script back by moving next_ forward over entries_; nothing is erased, and polls, waits
 * and drops all advance that one index.
 */
#include "headless/ScriptedKeys.h"

namespace zendrak {

void ScriptedKeys::type(std::string_view text) {
    for (const char c : text) {
        push(c);
    }
}

Key ScriptedKeys::nextKey() {
    ++polls;
    if (next_ == entries_.size()) {
        // Polls up to the limit find nothing and the next one throws: with a limit of 2, the
        // third.
        if (++emptyPolls_ > emptyPollLimit) {
            throw OutOfKeys{};
        }
        return {};
    }
    emptyPolls_ = 0;
    Entry& entry = entries_[next_];
    if (entry.idle > 0) {
        if (--entry.idle == 0) {
            ++next_;
        }
        return {};
    }
    ++next_;
    return entry.key;
}

Key ScriptedKeys::waitKey() {
    ++waits;
    while (next_ < entries_.size() && entries_[next_].idle > 0) {
        ++next_;
    }
    if (next_ == entries_.size()) {
        throw OutOfKeys{};
    }
    return entries_[next_++].key;
}

void ScriptedKeys::dropWaiting() {
    ++drops;
    // Stops at a key marked afterDrop, so a second drop leaves it in place; without one, the rest
    // of the script is skipped.
    while (next_ < entries_.size() && !entries_[next_].afterDrop) {
        ++next_;
    }
}

} // namespace zendrak
