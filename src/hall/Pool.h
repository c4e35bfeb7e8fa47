#pragma once
// Connections to a store that threads take one at a time and give back: the last given is the
// next taken, so that a few stay warm.

#include <memory>
#include <mutex>
#include <vector>

namespace zendrak::hall {

template <class T> class Pool {
  public:
    // A connection given back earlier, or null when none is free.
    std::unique_ptr<T> take() {
        const std::lock_guard<std::mutex> hold(lock_);
        if (free_.empty()) {
            return nullptr;
        }
        std::unique_ptr<T> c = std::move(free_.back());
        free_.pop_back();
        return c;
    }
    void give(std::unique_ptr<T> c) {
        const std::lock_guard<std::mutex> hold(lock_);
        free_.push_back(std::move(c));
    }

  private:
    std::mutex lock_;
    std::vector<std::unique_ptr<T>> free_;
};

} // namespace zendrak::hall
