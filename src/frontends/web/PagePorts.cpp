#include "frontends/web/PagePorts.h"

#include <algorithm>

#include <emscripten.h>

#include "console/ProgramEnd.h"

// The page's side of each port lives in its modules (page/*.js), under the global ZendrakPage
// that app.js sets. Times go over as milliseconds on the page's time line.
// clang-format off
EM_ASYNC_JS(void, pageSleep, (double untilMs), { await ZendrakPage.sleep(untilMs); });
EM_ASYNC_JS(void, pageWaitForKey, (double untilMs), { await ZendrakPage.waitForKey(untilMs); });
EM_JS(void, pageDraw, (const std::uint8_t* rgba, int x, int y, int width, int height), {
    ZendrakPage.draw(HEAPU8.subarray(rgba), x, y, width, height);
});
EM_JS(void, pageTone, (int frequency, double startMs, double endMs), {
    ZendrakPage.tone(frequency, startMs, endMs);
});
EM_JS(void, pageSilence, (), { ZendrakPage.silence(); });
EM_JS(double, pageTime, (), { return ZendrakPage.now(); });
EM_JS(double, pageKeyTime, (), { return ZendrakPage.keyTime(); });
EM_JS(void, pagePrompt, (int prompt), { ZendrakPage.prompt(prompt); });
// clang-format on

namespace zendrak::web {

namespace {

constexpr Nanos kNanosPerMs = 1'000'000;
// A game that never waits (the fastest speed) still lets the page draw and take keys this
// often.
constexpr Nanos kYieldEvery = 8 * kNanosPerMs;

double toMs(Nanos t) {
    return static_cast<double>(t) / static_cast<double>(kNanosPerMs);
}

} // namespace

Nanos PageClock::pageTime() {
    return static_cast<Nanos>(::pageTime() * static_cast<double>(kNanosPerMs));
}

void PageClock::sleepUntil(Nanos deadline) {
    if (deadline <= now()) {
        return;
    }
    while (pageTime() < deadline) {
        pageSleep(toMs(deadline));
        lastYield_ = pageTime();
    }
    behind_ = std::min(pageTime() - deadline, kMostBehind);
}

void PageClock::moveTo(Nanos at) {
    if (at > now()) {
        behind_ = std::max(Nanos{0}, pageTime() - at);
    }
}

void PageClock::yieldNow() {
    pageSleep(0);
    lastYield_ = pageTime();
}

void PageClock::waitForKey(Nanos until) {
    const Nanos held = now();
    pageWaitForKey(until == kNever ? -1.0 : toMs(until));
    lastYield_ = pageTime();
    behind_ = std::min(pageTime() - held, kMostBehind);
}

void PageDisplay::show(const Screen& screen) {
    shown_.follow(screen);
    last_ = &shown_.screen();
    draw(phasesAt(clock_.now()));
}

void PageDisplay::refresh() {
    // The picture of the same screen changes only with the phases.
    if (nextChange() != kNever) {
        const Phases now = phasesAt(clock_.now());
        if (now != drawn_) {
            draw(now);
        }
    }
}

Nanos PageDisplay::nextChange() const {
    return last_ != nullptr
               ? nextPictureChange(shown_, clock_.now(), rasteriser_.appearance().blink)
               : kNever;
}

void PageDisplay::draw(Phases phases) {
    drawn_ = phases;
    const PixelRect changed = rasteriser_.draw(*last_, phases);
    if (!changed.empty()) {
        pageDraw(rasteriser_.pixels(), changed.x, changed.y, changed.width, changed.height);
    }
}

void PageFrontEnd::press(Key key) {
    if (keys_ == nullptr || key.none()) {
        return;
    }
    if (count_ == kMostAhead) {
        keys_->push(ahead_[first_].key); // a flood: the oldest goes in early
        first_ = (first_ + 1) % kMostAhead;
        --count_;
    }
    ahead_[(first_ + count_) % kMostAhead] = {
        key, static_cast<Nanos>(pageKeyTime() * static_cast<double>(kNanosPerMs))};
    ++count_;
}

void PageFrontEnd::deliver(Nanos at) {
    while (count_ > 0 && ahead_[first_].at <= at) {
        keys_->push(ahead_[first_].key);
        first_ = (first_ + 1) % kMostAhead;
        --count_;
    }
}

Nanos PageFrontEnd::nextPress() const {
    return count_ > 0 ? ahead_[first_].at : kNever;
}

void PageFrontEnd::endIfStopped() const {
    if (stopping_) {
        throw ProgramEnd{0, {}};
    }
}

void PageFrontEnd::prompt(Prompt now) {
    if (now != prompt_ && !hushed_) {
        prompt_ = now;
        pagePrompt(static_cast<int>(now));
    }
}

void PageFrontEnd::pump() {
    endIfStopped();
    prompt(Prompt::kPlay);
    if (PageClock::pageTime() - clock_.lastYield() >= kYieldEvery) {
        clock_.yieldNow();
        endIfStopped();
    }
    deliver(clock_.now());
}

void PageFrontEnd::waitForEvent(Nanos until) {
    // The wait ends at the first key pressed or at `until`, whichever comes first; when that
    // moment has passed on the page's time already, the game's time moves on to it at once.
    for (;;) {
        endIfStopped();
        deliver(clock_.now());
        if (!keys_->empty()) {
            break;
        }
        const Nanos end = std::min(until, nextPress());
        if (end <= PageClock::pageTime()) {
            clock_.moveTo(end);
            deliver(clock_.now());
            break;
        }
        clock_.waitForKey(until);
    }
    display_.refresh();
}

void PageFrontEnd::sleepUntil(Clock& clock, Nanos until) {
    endIfStopped();
    clock.sleepUntil(until);
    endIfStopped();
    display_.refresh();
}

Nanos PageFrontEnd::due() const {
    return display_.nextChange();
}

void PageFrontEnd::dropInput() {
    // The keys pressed by now go; those pressed after the game's moment stay.
    deliver(clock_.now());
}

void PageFrontEnd::waiting(Prompt now) {
    if (now != Prompt::kPlay && keys_ != nullptr && keys_->empty() && count_ == 0) {
        prompt(now);
    }
}

void PageSpeaker::play(int frequency, Nanos start, Nanos end) {
    pageTone(frequency, toMs(start), toMs(end));
}

void PageSpeaker::silence() {
    pageSilence();
}

} // namespace zendrak::web
