// The page's ports built natively on a page of the test's own (native/emscripten.h): told the
// prompt of each wait by a headless game that walks to every wait, the page hears each change
// of prompt, and a gamepad's Start, pressed at the prompt the page was told, answers the wait.

#include <gtest/gtest.h>

#include <vector>

#include "console/Buttons.h"
#include "console/KeyBuffer.h"
#include "frontends/web/PagePorts.h"
#include "support/EveryWait.h"

namespace {

double pageNow = 0;           // ms on the page's time line
std::vector<int> toldPrompts; // each ZendrakPage.prompt

} // namespace

extern "C" {
void pageSleep(double untilMs) {
    pageNow = std::max(pageNow + 1, untilMs);
}
void pageWaitForKey(double untilMs) {
    pageNow = untilMs < 0 ? pageNow + 1 : std::max(pageNow, untilMs);
}
void pageDraw(const std::uint8_t*, int, int, int, int) {}
void pageTone(int, double, double) {}
void pageSilence() {}
double pageTime() {
    return pageNow;
}
double pageKeyTime() {
    return pageNow;
}
void pagePrompt(int prompt) {
    toldPrompts.push_back(prompt);
}
}

namespace zendrak::test {
namespace {

TEST(PagePorts, ThePageIsToldEachPromptOfAGameAndStartThereAnswersIt) {
    web::PageClock clock;
    web::PageDisplay display(clock);
    web::PageFrontEnd front(clock, display);
    KeyBuffer keys;
    front.attach(keys);
    toldPrompts.clear();
    const std::vector<WaitSeen> seen = walkEveryWait(front, [] {
        return toldPrompts.empty()
                   ? Key{}
                   : buttonKey(Button::kPadStart, static_cast<Prompt>(toldPrompts.back()));
    });
    expectWaits(seen, startAtEveryWait());
    // Told once as the prompt changes: the same prompt again (the second help page, C after C)
    // is no news to the page.
    std::vector<int> changes;
    for (const WaitSeen& wait : startAtEveryWait()) {
        if (changes.empty() || changes.back() != static_cast<int>(wait.prompt)) {
            changes.push_back(static_cast<int>(wait.prompt));
        }
    }
    EXPECT_EQ(toldPrompts, changes);
}

} // namespace
} // namespace zendrak::test
