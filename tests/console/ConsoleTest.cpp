// Keys, failures and the end of the program.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

// Drives a Console with scripted keys, a frame-counting display, a recording speaker and a clock
// moved by hand, and checks when frames are shown, how keys are read and how the program ends. An
// ending is an exception: endProgram, or a call with an argument out of range, throws ProgramEnd,
// which endOf catches so that a test can read the status, the message and the screen left behind.
// Keys must be queued before the call that reads them, and a console is built for each test or
// case, so clock, keys and sounds start afresh.
TEST(PollKey, ReturnsEachKeyOnceInOrderAndShowsANewScreenAtTheDisplaysRate) {
    Headless h;
    EXPECT_EQ(h.console.pollKey(), Key());
    EXPECT_EQ(h.display.frames, 1) << "the first poll shows the screen";
    h.keys.push(kRight);
    h.keys.push('a');
    EXPECT_EQ(h.console.pollKey(), kRight);
    // The clock has not moved since the first frame, so this change stays pending through the next
    // two polls.
    h.console.putText("x");
    EXPECT_EQ(h.console.pollKey(), Key::character('a'));
    EXPECT_EQ(h.console.pollKey(), Key());
    EXPECT_EQ(h.display.frames, 1) << "within 1/60 s of the last frame, a poll draws nothing";
    h.clock.advance(kSecond / 60);
    h.console.pollKey();
    EXPECT_EQ(h.display.frames, 2) << "1/60 s later the change shows";
    // After a whole second the display's rate can no longer hold a frame back, so only the
    // unchanged screen explains the missing one.
    h.clock.advance(kSecond);
    h.console.pollKey();
    EXPECT_EQ(h.display.frames, 2) << "an unchanged screen is not drawn again";
}

// A tick that reads a key shows the key's effect at once: at the moment of the read, whether
// the next thing the game does is to pass a frame boundary or to sleep before its next read.
TEST(PollKey, AKeysEffectShowsAtTheMomentOfTheRead) {
    struct Seen {
        Nanos at;
        std::uint8_t code; // at row 1, column 1
    };
    struct TimedDisplay : Display {
        explicit TimedDisplay(Clock& c) : clock(c) {}
        void show(const Screen& screen) override {
            seen.push_back({clock.now(), screen.cell(1, 1).code});
        }
        // Must be the clock the console runs on, or the recorded times would say nothing about the
        // console's pauses.
        Clock& clock;
        std::vector<Seen> seen;
    };
    constexpr Nanos kMs = 1'000'000;
    struct Case {
        const char* what;
        std::function<void(Console&)> after; // what the game does once the key is drawn
    } const cases[] = {
        {"then passes the boundary at 33.3 ms",
         [](Console& c) {
             // From 20 ms these pauses end at 25 and 35 ms, so the second crosses the boundary at
             // 33.3 ms. A frame held back until then would be recorded too late.
             c.pause(5 * kMs);
             c.pause(10 * kMs);
         }},
        {"then reads its next key at 25 ms",
         [](Console& c) {
             c.pause(5 * kMs);
             c.pollKey();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock;
        ScriptedKeys keys;
        TimedDisplay display(clock);
        RecordingSpeaker speaker;
        Console console(keys, display, speaker, clock);
        // Uses up the first poll without a key, so that k is read by the second one, at 20 ms.
        keys.idle(1);
        keys.push('k');
        console.pollKey(); // the first frame, at 0
        // 20 ms is more than 1/60 s (16.7 ms) after the first frame, so the rate allows a new one
        // at the read.
        clock.advance(20 * kMs);
        ASSERT_EQ(console.pollKey(), Key::character('k'));
        console.putText("x");
        c.after(console);
        ASSERT_GE(display.seen.size(), 2u);
        // The x is put after the poll has returned, so its frame has to come at the start of the
        // pause that follows, before the clock leaves 20 ms.
        EXPECT_EQ(display.seen[1].at, 20 * kMs);
        EXPECT_EQ(display.seen[1].code, 'x');
    }
}

TEST(WaitKey, ShowsTheScreenThenBlocksInsteadOfPolling) {
    Headless h;
    // A thousand empty polls stand before the key: a wait built on polling would count them in
    // polls.
    h.keys.idle(1000);
    h.keys.push('k');
    EXPECT_EQ(h.console.waitKey(), Key::character('k'));
    EXPECT_EQ(h.keys.polls, 0) << "a wait must not spin on the key source";
    EXPECT_EQ(h.display.frames, 1);
}

// Runs action and returns how the program ended, with the screen it left.
ProgramEnd endOf(Headless& h, const std::function<void(Console&)>& action) {
    try {
        action(h.console);
    } catch (const ProgramEnd& end) {
        return end;
    }
    // Records the failure and goes on, since FAIL() cannot be used in a function that returns a
    // value; the caller then checks a default ProgramEnd.
    ADD_FAILURE() << "the program did not end";
    return {};
}

TEST(Failure, ArgumentsOutOfRangeEndWithIllegalFunctionCall) {
    const std::vector<std::pair<const char*, std::function<void(Console&)>>> cases = {
        {"moveCursor(0, 5)", [](Console& c) { c.moveCursor(0, 5); }},
        {"moveCursor(3, 81)", [](Console& c) { c.moveCursor(3, 81); }},
        {"moveCursor(26, 1)", [](Console& c) { c.moveCursor(26, 1); }},
        {"cellChar(1, 0)", [](Console& c) { c.cellChar(1, 0); }},
        {"setColor(32)", [](Console& c) { c.setColor(32); }},
        {"setColor(7, 16)", [](Console& c) { c.setColor(7, 16); }},
        {"setColor(7, 0, 16)", [](Console& c) { c.setColor(7, 0, 16); }},
        {"setColor(-1)", [](Console& c) { c.setColor(-1); }},
        {"playTone(36, 1)", [](Console& c) { c.playTone(36, 1); }},
        {"playTone(32768, 1)", [](Console& c) { c.playTone(32768, 1); }},
        {"playTone(440, -1)", [](Console& c) { c.playTone(440, -1); }},
        {"playTone(440, 65536)", [](Console& c) { c.playTone(440, 65536); }},
    };
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        Headless h;
        // After the x the cursor stands in row 10, column 31, in the middle of a line, so the
        // report has to begin on row 11.
        h.console.moveCursor(10, 30);
        h.console.putText("x");
        h.keys.push('e'); // pressed before the report: must not dismiss it
        // This key arrives once the waiting keys are dropped. With none left at the end, e was
        // thrown away and k was the key that dismissed the report.
        h.keys.pushAfterDrop('k');
        const ProgramEnd end = endOf(h, action);
        EXPECT_EQ(end.status, 1) << "a failure is not a success";
        EXPECT_EQ(end.message, "Illegal function call");
        const Screen& s = h.console.screen();
        EXPECT_EQ(textAt(s, 11, 1, 21), "Illegal function call") << dump(s);
        EXPECT_EQ(textAt(s, 12, 1, 31), "Hit any key to return to system") << dump(s);
        EXPECT_EQ(h.keys.left(), 0u) << "the report waits for one key";
        EXPECT_GE(h.speaker.silences, 1) << "the tones stop";
    }
}

TEST(Failure, EdgesOfTheRangesAreAccepted) {
    Headless h;
    Console& c = h.console;
    c.moveCursor(1, 1);
    c.moveCursor(25, 80);
    EXPECT_EQ(c.cellChar(25, 80), 32);
    c.setColor(31, 15, 15);
    c.setColor(0, 0, 0);
    c.playTone(37, 0.05);
    // 65535.9 passes while 65536 is refused above, so the length is compared without rounding it
    // up.
    c.playTone(32767, 65535.9);
    EXPECT_EQ(h.keys.waits, 0) << "no failure report waited for a key";
}

TEST(Failure, ReportStartsOnANewLineOnlyWhenNeeded) {
    Headless h;
    h.keys.pushAfterDrop('k');
    const ProgramEnd end = endOf(h, [](Console& c) {
        // Column 1 needs no new line: the refused move below leaves the cursor here and the report
        // starts on row 4 itself.
        c.moveCursor(4, 1);
        c.moveCursor(40, 1);
    });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(textAt(h.console.screen(), 4, 1, 21), "Illegal function call")
        << dump(h.console.screen());
}

TEST(EndProgram, SilencesAndLeavesTheScreen) {
    Headless h;
    h.console.setColor(7, 4);
    h.console.moveCursor(2, 2);
    h.console.putText("kept");
    // A foreground tone would be waited for on the clock; in the background it can still be
    // pending when the program ends, which gives endProgram something to clear.
    h.console.setSoundBackground();
    h.console.playTone(300, 100);
    const ProgramEnd end = endOf(h, [](Console& c) { c.endProgram(); });
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(h.speaker.silences, 1);
    EXPECT_EQ(h.console.tones().waiting(), 0u);
    EXPECT_EQ(textAt(h.console.screen(), 2, 2, 4), "kept");
}

} // namespace
} // namespace zendrak::test

namespace zendrak::test {
namespace {

TEST(InputLine, WhileItWaitsForTheNextKeyThePlayerSeesTheLineTypedSoFar) {
    HeadlessGame g;
    // No Enter follows, so inputLine asks for a third key and the script's OutOfKeys leaves it in
    // mid-line. The last frame shown is then what the player sees during that wait.
    g.keys.type("ab");
    EXPECT_THROW(g.console.inputLine("Name"), OutOfKeys);
    ASSERT_FALSE(g.display.shown.empty());
    EXPECT_EQ(textAt(g.display.shown.back(), 1, 1, 8), "Name? ab") << dump(g.display.shown.back());
}

} // namespace
} // namespace zendrak::test
