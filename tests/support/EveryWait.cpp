#include "support/EveryWait.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>

#include "console/Console.h"
#include "console/PcKeys.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Headless.h"

namespace zendrak::test {

namespace {

// The game polled in play: the walk is through with this part.
struct InPlay {};

// The walk's own keys at a wait; none: the front end's answer.
class WalkFrontEnd : public FrontEnd {
  public:
    WalkFrontEnd(FrontEnd& told, const std::function<Key()>& answer)
        : told_(told), answer_(answer) {}

    void attach(KeyBuffer& keys) override { keys_ = &keys; }
    void show(const Screen&) override {}
    void pump() override {
        if (stopInPlay_ && own_.empty()) {
            stopInPlay_ = false;
            throw InPlay{};
        }
    }
    void waitForEvent(Nanos) override {
        throw std::logic_error("no key at wait " + std::to_string(seen.size()) + " (prompt " +
                               std::to_string(static_cast<int>(seen.back().prompt)) + ")");
    }
    void sleepUntil(Clock& clock, Nanos until) override { clock.sleepUntil(until); }
    Nanos due() const override { return kNever; }
    void waiting(Prompt prompt) override {
        told_.waiting(prompt);
        if (prompt == Prompt::kPlay) {
            return;
        }
        const Key answer = answer_();
        seen.push_back({prompt, answer});
        if (seen.size() > kMostWaits) {
            throw std::runtime_error("the walk goes round in circles");
        }
        Key key = answer;
        if (!own_.empty()) {
            if (own_.front()) {
                key = own_.front();
            }
            own_.pop_front();
        }
        if (key) {
            keys_->push(key);
        }
    }

    // The keys of the walk at the waits to come, in order; none: the answer.
    void then(std::initializer_list<Key> keys) { own_.insert(own_.end(), keys); }
    void stopAtPlay() { stopInPlay_ = true; }

    std::vector<WaitSeen> seen;

  private:
    static constexpr std::size_t kMostWaits = 100;
    FrontEnd& told_;
    const std::function<Key()>& answer_;
    KeyBuffer* keys_ = nullptr;
    std::deque<Key> own_;
    bool stopInPlay_ = false;
};

} // namespace

const std::vector<WaitSeen>& startAtEveryWait() {
    static const std::vector<WaitSeen> waits{
        {Prompt::kAnyKey, kSpaceKey},             // the opening notice
        {Prompt::kSpeed, Key::character('i')},    // the speed screen
        {Prompt::kLine, kEnterKey},               // the name
        {Prompt::kPause, kSpaceKey},              // the level pause, left with F1
        {Prompt::kHelp, kSpaceKey},               // the rules
        {Prompt::kHelp, kSpaceKey},               // the legend
        {Prompt::kPause, kSpaceKey},              // the pause again, left with S
        {Prompt::kChampions, kSpaceKey},          // the champions table
        {Prompt::kPause, kSpaceKey},              // the pause again, into play
        {Prompt::kContinue, Key::character('c')}, // a spare gun lost
        {Prompt::kContinue, Key::character('c')}, // the last gun lost, under the rank
        {Prompt::kLine, kEnterKey},               // a name again, broken with Ctrl+C
        {Prompt::kFailure, kSpaceKey},            // the failure report
    };
    return waits;
}

void expectWaits(const std::vector<WaitSeen>& seen, const std::vector<WaitSeen>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("wait " + std::to_string(i + 1));
        EXPECT_EQ(static_cast<int>(seen[i].prompt), static_cast<int>(expected[i].prompt));
        EXPECT_EQ(seen[i].answer.code(), expected[i].answer.code());
        EXPECT_EQ(seen[i].answer.isExtended(), expected[i].answer.isExtended());
    }
}

std::vector<WaitSeen> walkEveryWait(FrontEnd& told, const std::function<Key()>& answer) {
    WalkFrontEnd front(told, answer);
    FakeClock clock;
    RecordingSpeaker speaker;
    Console console(front, speaker, clock);
    MemoryChampsFile champs;
    Game game(console, champs);

    // The notice, the speed, the name; at the pause F1 (both help pages), S (the champions
    // table), and the answer into play.
    const Key answered{};
    front.then({answered, answered, answered, kF1.key(), answered, answered, Key::character('s'),
                answered, answered});
    front.stopAtPlay();
    try {
        game.runProgram();
    } catch (const InPlay&) {
    }
    // A spare gun lost, then the last one.
    game.state.gunsLost = 0;
    game.loseGun();
    game.state.gunsLost = 3;
    game.loseGun();
    // A name broken off with Ctrl+C: the failure report, which ends the program.
    front.then({kCtrlCKey});
    try {
        game.askName();
    } catch (const ProgramEnd&) {
    }
    return front.seen;
}

} // namespace zendrak::test
