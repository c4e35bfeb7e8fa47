// The console's side of every front end: when it wakes from a sleep, what it asks of the front
// end while it waits for a key, and what a drop of the waiting keys leaves.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/KeysAndClock.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

constexpr Nanos kMs = 1'000'000;

// A front end that records what the console asks of it, needs its turns at the times in
// `turns`, and has its keys arrive at the waits in `arriving`.
class RecordingFrontEnd : public FrontEnd {
  public:
    explicit RecordingFrontEnd(Clock& clock) : clock_(clock) {}
    void attach(KeyBuffer& keys) override { keys_ = &keys; }
    void show(const Screen&) override {}
    void pump() override { log.push_back("pump"); }
    void waitForEvent(Nanos until) override {
        log.push_back("wait until " +
                      (until == kNever ? std::string("never") : std::to_string(until / kMs)));
        if (!arriving.empty()) {
            keys_->push(arriving.front());
            arriving.pop_front();
        } else if (until != kNever) {
            clock_.sleepUntil(until);
            passTurn();
        }
    }
    void sleepUntil(Clock& clock, Nanos until) override {
        clock.sleepUntil(until);
        stops.push_back(clock.now() / kMs);
        passTurn();
    }
    Nanos due() const override { return turns.empty() ? kNever : turns.front(); }
    void dropInput() override {
        log.push_back("drop");
        for (int i = 0; i < 20; ++i) {
            keys_->push(Key::character('x')); // input that came just before the drop
        }
    }
    void waiting(Prompt prompt) override {
        log.push_back(prompt == Prompt::kPlay
                          ? "wait over"
                          : "waiting at " + std::to_string(static_cast<int>(prompt)));
    }

    void press(Key key) { keys_->push(key); }

    std::deque<Nanos> turns;
    std::deque<Key> arriving;
    std::vector<std::string> log;
    std::vector<Nanos> stops; // ms at which each sleep of the front end ended

  private:
    void passTurn() {
        while (!turns.empty() && turns.front() <= clock_.now()) {
            turns.pop_front();
        }
    }
    Clock& clock_;
    KeyBuffer* keys_ = nullptr;
};

struct Loop {
    FakeClock clock;
    RecordingFrontEnd front{clock};
    KeysAndClock loop{front, clock};
};

TEST(KeysAndClock, ASleepWakesForEachTurnTheFrontEndNeedsAndEndsAtItsDeadline) {
    struct Case {
        const char* what;
        std::deque<Nanos> turns; // ms
        Nanos deadline;          // ms
        std::vector<Nanos> stops;
    };
    const Case cases[] = {
        {"no turn needed: one sleep", {}, 55, {55}},
        {"two turns on the way", {16, 33}, 55, {16, 33, 55}},
        {"a turn after the deadline waits for the next sleep", {70}, 55, {55}},
        {"a turn at the deadline itself costs no extra wake-up", {55}, 55, {55}},
        {"a turn already due is taken at once", {0, 40}, 55, {0, 40, 55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loop l;
        for (const Nanos t : c.turns) {
            l.front.turns.push_back(t * kMs);
        }
        l.loop.sleepUntil(c.deadline * kMs);
        EXPECT_EQ(l.front.stops, c.stops);
        EXPECT_EQ(l.clock.now(), c.deadline * kMs);
    }
}

TEST(KeysAndClock, AWaitForAKeyIsToldToTheFrontEndAndEndsWithTheKey) {
    Loop l;
    l.front.turns = {530 * kMs}; // the blink turns
    // The first event brings no key (a resize, a gamepad's stick), the second one does.
    l.front.arriving = {Key(), Key::character('y')};
    EXPECT_EQ(l.loop.wait(Prompt::kSpeed), Key::character('y'));
    const std::vector<std::string> told = {"waiting at 2", "wait until 530", "wait until 530",
                                           "wait over"};
    EXPECT_EQ(l.front.log, told);

    // A key already in the buffer is read without waiting; the wait still opens and closes.
    l.front.log.clear();
    l.front.press(Key::character('n'));
    EXPECT_EQ(l.loop.wait(Prompt::kLine), Key::character('n'));
    const std::vector<std::string> atOnce = {"waiting at 3", "wait over"};
    EXPECT_EQ(l.front.log, atOnce);
}

TEST(KeysAndClock, AWaitWithNothingDueSleepsUntilAnEvent) {
    Loop l;
    l.front.arriving = {Key::character('k')};
    EXPECT_EQ(l.loop.wait(Prompt::kAnyKey), Key::character('k'));
    EXPECT_EQ(l.front.log.at(1), "wait until never") << "a prompt where nothing blinks woke";
    EXPECT_EQ(l.clock.sleeps, 0);
}

TEST(KeysAndClock, APollPumpsOnceAndNeverWaits) {
    Loop l;
    EXPECT_EQ(l.loop.poll(), Key());
    l.front.press(Key::character('a'));
    l.front.press(Key::character('b'));
    EXPECT_EQ(l.loop.poll(), Key::character('a'));
    EXPECT_EQ(l.loop.poll(), Key::character('b'));
    const std::vector<std::string> pumps = {"pump", "pump", "pump"};
    EXPECT_EQ(l.front.log, pumps);
    EXPECT_EQ(l.clock.sleeps, 0);
}

TEST(KeysAndClock, ADropTakesTheInputJustInAndIsNoDropByAFullBuffer) {
    Loop l;
    l.front.press(Key::character('q'));
    l.loop.dropWaiting();
    EXPECT_EQ(l.front.log, std::vector<std::string>{"drop"});
    EXPECT_FALSE(l.loop.takeDropped()) << "keys dropped on purpose made a beep";
    EXPECT_EQ(l.loop.poll(), Key()) << "a key from before the drop came back";
}

// A scripted player is asked for a key only when the game reads one, never while it sleeps.
TEST(KeysAndClock, AScriptedPlayerIsAskedOnlyAtReads) {
    Headless h;
    h.keys.push('a');
    h.keys.push('b');
    h.console.pause(200 * kMs);
    h.console.playTone(440, 18.2); // a foreground tone waits on the clock
    EXPECT_EQ(h.keys.polls, 0);
    EXPECT_EQ(h.console.pollKey(), Key::character('a'));
    EXPECT_EQ(h.console.waitKey(Prompt::kAnyKey), Key::character('b'));
    EXPECT_EQ(h.keys.polls, 1);
    EXPECT_EQ(h.keys.waits, 1);
}

} // namespace
} // namespace zendrak::test
