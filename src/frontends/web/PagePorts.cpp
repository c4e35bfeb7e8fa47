#include "frontends/web/PagePorts.h"

#include <algorithm>

#include <emscripten.h>

// The page's side of each port lives in page.js, under the global ZendrakPage.
// clang-format off
EM_ASYNC_JS(void, pageSleep, (double ms), { await ZendrakPage.sleep(ms); });
EM_ASYNC_JS(void, pageWaitForKey, (double ms), { await ZendrakPage.waitForKey(ms); });
EM_JS(void, pageDraw, (const std::uint8_t* rgba, int x, int y, int width, int height), {
    ZendrakPage.draw(HEAPU8.subarray(rgba), x, y, width, height);
});
EM_JS(void, pageTone, (int frequency, double startMs, double endMs), {
    ZendrakPage.tone(frequency, startMs, endMs);
});
EM_JS(void, pageSilence, (), { ZendrakPage.silence(); });
EM_JS(double, pageTime, (), { return ZendrakPage.now(); });
EM_JS(void, pagePrompt, (int prompt), { ZendrakPage.prompt(prompt); });
// clang-format on

namespace zendrak::web {

namespace {

constexpr Nanos kNanosPerMs = 1'000'000;
// A game that never waits (the fastest speed) still lets the page draw and take keys this
// often.
constexpr Nanos kYieldEvery = 8 * kNanosPerMs;

Nanos pageNow() {
    return static_cast<Nanos>(pageTime() * static_cast<double>(kNanosPerMs));
}

double toMs(Nanos t) {
    return static_cast<double>(t) / static_cast<double>(kNanosPerMs);
}

} // namespace

Nanos PageClock::now() {
    return pageNow();
}

void PageClock::sleepUntil(Nanos deadline) {
    for (Nanos t = pageNow(); t < deadline; t = pageNow()) {
        pageSleep(toMs(deadline - t));
        lastYield_ = pageNow();
    }
}

void PageClock::yieldNow() {
    pageSleep(0);
    lastYield_ = pageNow();
}

void PageClock::waitForKey(Nanos until) {
    pageWaitForKey(until < 0 ? -1.0 : std::max(0.0, toMs(until - pageNow())));
    lastYield_ = pageNow();
}

void PageDisplay::show(const Screen& screen) {
    shown_.follow(screen);
    last_ = &shown_.screen();
    draw();
}

void PageDisplay::refresh() {
    if (last_ != nullptr) {
        draw();
    }
}

Nanos PageDisplay::nextChange() const {
    if (last_ != nullptr && cursorShown(*last_)) {
        return nextPhaseFlip(pageNow());
    }
    return shown_.anyBlinking() ? nextBlinkFlip(pageNow()) : -1;
}

void PageDisplay::draw() {
    const PixelRect changed = rasteriser_.draw(*last_, phasesAt(pageNow()));
    if (!changed.empty()) {
        pageDraw(rasteriser_.pixels(), changed.x, changed.y, changed.width, changed.height);
    }
}

void PageFrontEnd::press(Key key) {
    if (keys_ != nullptr) {
        keys_->push(key);
    }
}

void PageFrontEnd::prompt(Prompt now) {
    if (now != prompt_) {
        prompt_ = now;
        pagePrompt(static_cast<int>(now));
    }
}

void PageFrontEnd::pump() {
    prompt(Prompt::kPlay);
    if (pageNow() - clock_.lastYield() >= kYieldEvery) {
        clock_.yieldNow();
    }
}

void PageFrontEnd::waitForEvent(Nanos until) {
    clock_.waitForKey(until == kNever ? -1 : until);
    display_.refresh();
}

void PageFrontEnd::sleepUntil(Clock& clock, Nanos until) {
    clock.sleepUntil(until);
    display_.refresh();
}

Nanos PageFrontEnd::due() const {
    const Nanos change = display_.nextChange();
    return change < 0 ? kNever : change;
}

void PageFrontEnd::waiting(bool waiting) {
    if (waiting && keys_ != nullptr && keys_->empty() && display_.shown() != nullptr) {
        prompt(promptOf(*display_.shown()));
    }
}

void PageSpeaker::play(int frequency, Nanos start, Nanos end) {
    pageTone(frequency, toMs(start), toMs(end));
}

void PageSpeaker::silence() {
    pageSilence();
}

} // namespace zendrak::web
