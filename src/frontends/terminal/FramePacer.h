#pragma once
// When frames go to the terminal: at most one per display interval, so a game that shows its
// screen thousands of times a second does not flood the terminal, and never later than one
// interval after the screen changed, so what the player sees is at most one interval old.
// Plain logic over times; the terminal asks it and does the drawing.

#include <algorithm>

#include "console/Ports.h"

namespace zendrak {

constexpr Nanos kFrameInterval = 8'000'000; // about 120 frames a second at most
constexpr int kTerminalFrameRate = 60;      // frames a second, unless ZENDRAK_FRAME_RATE says

class FramePacer {
  public:
    explicit FramePacer(Nanos interval = kFrameInterval) : interval_(interval) {}

    // The screen holds something not yet drawn, seen at `at`: whether its frame may go now.
    // When not, the change waits, and the terminal draws it between earliest() and latest().
    bool offer(Nanos at) {
        if (!waiting_) {
            waiting_ = true;
            since_ = at;
        }
        return at - last_ >= interval_;
    }
    // A frame went out at `at` (sent: it held bytes; else the terminal already showed it all).
    void drawn(Nanos at, bool sent) {
        if (sent) {
            last_ = at;
        }
        waiting_ = false;
    }

    bool waiting() const { return waiting_; }
    Nanos earliest() const { return last_ + interval_; }
    Nanos latest() const { return std::max(earliest(), since_ + interval_); }

    // Where a sleep that would end at `wake` stops to draw the waiting frame: at `wake` itself
    // when the frame may go then and can wait that long (no extra wake-up), else at the first
    // moment the frame may go. A sleep that ends before that moment is not stopped.
    Nanos stopFor(Nanos wake) const {
        if (!waiting_ || wake < earliest() || wake <= latest()) {
            return wake;
        }
        return earliest();
    }

  private:
    Nanos interval_;
    Nanos last_ = -interval_ - 1; // when the last frame went out; long ago at first
    Nanos since_ = 0;             // when the oldest change not yet drawn was seen
    bool waiting_ = false;
};

} // namespace zendrak
