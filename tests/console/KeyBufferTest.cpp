// The keyboard's buffer: 15 keys wait at most, more are dropped, and Esc and the break keys are
// never lost to a full buffer.

#include <gtest/gtest.h>

#include "console/KeyBuffer.h"
#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

const Key kCtrlC = Key::character(3);
const Key kBreak = Key::extended(0);

// Every key waiting, oldest first, as a readable list: a character as itself or <code>, an
// extended key as <0> and its scan code.
std::string drain(KeyBuffer& buffer) {
    std::string out;
    while (const Key key = buffer.pop()) {
        if (key.isExtended()) {
            out.append("<0>");
        }
        const int c = key.code();
        if (c >= 32 && c < 127) {
            out.push_back(static_cast<char>(c));
        } else {
            out.append("<").append(std::to_string(c)).append(">");
        }
        out += ' ';
    }
    return out;
}

TEST(KeyBuffer, SixteenKeysBeforeAPollKeepTheFirstFifteen) {
    KeyBuffer buffer;
    for (const char c : std::string("abcdefghijklmnop")) {
        buffer.push(Key::character(c));
    }
    EXPECT_EQ(buffer.size(), 15u);
    EXPECT_TRUE(buffer.takeDropped());
    EXPECT_FALSE(buffer.takeDropped()) << "one drop is told once";
    EXPECT_EQ(drain(buffer), "a b c d e f g h i j k l m n o ");
}

TEST(KeyBuffer, EscAndTheBreakKeysAreKeptWhenItIsFull) {
    KeyBuffer buffer;
    for (const char c : std::string("abcdefghijklmnopqrstuvwxyz")) {
        buffer.push(Key::character(c));
    }
    buffer.push(kEsc);
    buffer.push(kCtrlC);
    buffer.push(Key::character('z'));
    buffer.push(kBreak);
    EXPECT_EQ(buffer.size(), 15u);
    // Each took the place of the newest key that may be lost, and they stay in their order.
    EXPECT_EQ(drain(buffer), "a b c d e f g h i j k l <27> <3> <0><0> ");

    // A buffer of nothing but them drops one more: the keys waiting already say the same.
    for (int i = 0; i < 15; ++i) {
        buffer.push(kEsc);
    }
    buffer.takeDropped();
    buffer.push(kCtrlC);
    EXPECT_TRUE(buffer.takeDropped());
    EXPECT_EQ(buffer.size(), 15u);

    // A button's Esc (a gamepad's Back, given as the game's own key) is kept as well.
    KeyBuffer pad;
    for (const char c : std::string("abcdefghijklmnop")) {
        pad.push(Key::character(c));
    }
    pad.push(Key::given(kEsc));
    EXPECT_EQ(pad.pop(), Key::character('a'));
    for (int i = 0; i < 13; ++i) {
        pad.pop();
    }
    EXPECT_EQ(pad.pop().plain(), kEsc);
}

TEST(KeyBuffer, KeysComeOutWholeAndInOrderAcrossTheRing) {
    KeyBuffer buffer;
    for (int i = 0; i < 10; ++i) {
        buffer.push(Key::character(static_cast<char>('a' + i)));
    }
    for (int i = 0; i < 7; ++i) {
        buffer.pop();
    }
    buffer.push(kRight);
    for (int i = 0; i < 11; ++i) {
        buffer.push(Key::character(static_cast<char>('A' + i)));
    }
    EXPECT_FALSE(buffer.takeDropped());
    EXPECT_EQ(drain(buffer), "h i j <0>M A B C D E F G H I J K ");
    EXPECT_TRUE(buffer.pop().none());
    buffer.push(Key());
    EXPECT_TRUE(buffer.empty()) << "no key is no key pressed";
}

// A front end whose keys are typed straight into the console's buffer, as a real one's are.
class TypedKeys : public FrontEnd {
  public:
    void attach(KeyBuffer& keys) override { buffer_ = &keys; }
    void show(const Screen&) override {}
    void pump() override {}
    // Keys in `later` are typed one by one once the buffer has run empty.
    void waitForEvent(Nanos) override {
        if (later.empty()) {
            throw OutOfKeys{};
        }
        buffer_->push(later.front());
        later.pop_front();
    }
    void sleepUntil(Clock& clock, Nanos until) override { clock.sleepUntil(until); }
    Nanos due() const override { return kNever; }
    void press(Key key) { buffer_->push(key); }
    void type(std::string_view text) {
        for (const char c : text) {
            press(Key::character(c));
        }
    }
    std::deque<Key> later;

  private:
    KeyBuffer* buffer_ = nullptr;
};

struct Buffered {
    FakeClock clock;
    TypedKeys keys;
    RecordingSpeaker speaker;
    Console console{keys, speaker, clock};
};

TEST(KeyBuffer, ADroppedKeyBeepsWithoutHoldingTheGame) {
    Buffered b;
    b.keys.type(std::string(300, 'k')); // a paste
    EXPECT_EQ(b.console.pollKey(), Key::character('k'));
    ASSERT_EQ(b.speaker.tones.size(), 1u) << "one beep for the keys dropped";
    EXPECT_EQ(b.clock.sleeps, 0) << "the beep must not make the game wait";
    const Nanos beepEnd = b.speaker.tones[0].end;
    EXPECT_LE(beepEnd - b.speaker.tones[0].start, 300'000'000) << "a short beep";

    // More keys refused while it sounds add no sound.
    int polled = 1;
    while (b.console.pollKey()) {
        ++polled;
    }
    EXPECT_EQ(polled, 15);
    b.keys.type(std::string(100, 'k'));
    b.console.pollKey();
    EXPECT_EQ(b.speaker.tones.size(), 1u) << "a refused key queued more sound";

    // Once it is over, the next refused key beeps again.
    b.clock.advance(beepEnd - b.clock.now());
    b.keys.type(std::string(20, 'k'));
    b.console.waitKey(Prompt::kAnyKey);
    EXPECT_EQ(b.speaker.tones.size(), 2u);
    EXPECT_EQ(b.clock.sleeps, 0);
}

TEST(KeyBuffer, ADroppedKeyWaitsForNoToneOfTheGame) {
    Buffered b;
    b.console.playTone(440, 18.2); // a second of the game's own sound, in the foreground
    b.keys.type(std::string(20, 'k'));
    b.console.pollKey();
    EXPECT_EQ(b.clock.sleeps, 0);
    EXPECT_EQ(b.speaker.tones.size(), 1u) << "no beep over the game's tone";
}

// In the name line, a paste costs at most the buffer: 15 characters, one beep, and Enter or
// Ctrl+C after it are read at once.
TEST(KeyBuffer, APasteIntoTheNameLineCostsAtMostTheBuffer) {
    Buffered b;
    b.keys.type(std::string(300, 'n'));
    b.keys.later.push_back(Key::character('\r'));
    EXPECT_EQ(b.console.inputLine(""), std::string(15, 'n'));
    EXPECT_EQ(b.speaker.tones.size(), 1u);
    b.keys.type(std::string(300, 'n'));
    b.keys.press(kCtrlC); // pressed in the paste, with the buffer full
    try {
        b.console.inputLine("");
        FAIL() << "Ctrl+C behind a paste did not end the line";
    } catch (const OutOfKeys&) {
        // the report waits for a key after *Break*
    } catch (const ProgramEnd&) {
    }
    EXPECT_NE(rowText(b.console.screen(), 2).find("*Break*"), std::string::npos)
        << dump(b.console.screen());
    EXPECT_EQ(b.clock.sleeps, 0);
}

} // namespace
} // namespace zendrak::test
