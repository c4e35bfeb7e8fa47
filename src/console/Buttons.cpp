/*
 * Turns a button and the prompt that is up into a key by table lookup, and holds keys back while
 * the player is asked whether to end the game. The table is built at compile time, with a row for
 * each button and a key for each prompt; a button's number is its row, so the order of the rows
 * matters and is asserted. The lookups keep no state, while EndQuestion remembers whether it is
 * asking. Its press comes first: on kPass the caller goes on to buttonKey, on kTaken there is no
 * key, and on kEnd the caller gives Esc itself.
 */
#include "console/Buttons.h"

#include <array>
#include <cstddef>
#include <initializer_list>

#include "console/PcKeys.h"

namespace zendrak {

namespace {

using Keys = std::array<Key, kPromptCount>; // the key at each prompt, by the prompt's number

constexpr std::size_t at(Prompt prompt) {
    return static_cast<std::size_t>(prompt);
}

constexpr Keys everywhere(Key key) {
    Keys keys{};
    keys.fill(key);
    return keys;
}

constexpr Keys only(std::initializer_list<Prompt> prompts, Key key) {
    // Prompts not listed keep the default Key, which is no key, so a button gives nothing there.
    Keys keys{};
    for (const Prompt prompt : prompts) {
        keys[at(prompt)] = key;
    }
    return keys;
}

// The prompts that any key answers; the level pause is one too.
constexpr std::initializer_list<Prompt> kAnyKeyPrompts{Prompt::kAnyKey, Prompt::kHelp,
                                                       Prompt::kChampions, Prompt::kFailure};

// A gamepad's Start answers where the game waits: any key, C where only C goes on, I (the speed
// of a present-day machine) at the speed screen, Enter at the name; in play it gives nothing.
constexpr Keys startKeys() {
    Keys keys = only(kAnyKeyPrompts, kSpaceKey);
    // kAnyKeyPrompts does not list the pause, so it needs its own line; adding it to that list
    // would make kTouchAnyKey give space there too.
    keys[at(Prompt::kPause)] = kSpaceKey;
    keys[at(Prompt::kSpeed)] = Key::character('i');
    keys[at(Prompt::kLine)] = kEnterKey;
    keys[at(Prompt::kContinue)] = Key::character('c');
    return keys;
}

constexpr Keys anyKeyAnswers() {
    return only(kAnyKeyPrompts, kSpaceKey);
}

constexpr Keys pictureTaps() {
    Keys keys = anyKeyAnswers();
    keys[at(Prompt::kPause)] = kSpaceKey;
    return keys;
}

struct Row {
    Button button;
    // A view of a string literal, so it stays valid for the whole run; buttonNamed compares
    // against it.
    std::string_view name;
    Keys keys;
};

constexpr Key kLeftKey = kLeft.key();
constexpr Key kRightKey = kRight.key();
constexpr Key kDownKey = kDown.key();

// In the order of Button.
constexpr std::array kTable{
    // The gamepad plays at every prompt as the keys it stands for would.
    Row{Button::kPadLeft, "pad-left", everywhere(kLeftKey)},
    Row{Button::kPadRight, "pad-right", everywhere(kRightKey)},
    Row{Button::kPadDown, "pad-down", everywhere(kDownKey)},
    Row{Button::kPadA, "pad-a", everywhere(kSpaceKey)},
    Row{Button::kPadB, "pad-b", Keys{}},
    Row{Button::kPadX, "pad-x", everywhere(Key::character('s'))},
    Row{Button::kPadY, "pad-y", everywhere(Key::character('b'))},
    Row{Button::kPadBack, "pad-back", Keys{}},
    Row{Button::kPadStart, "pad-start", startKeys()},
    // The touch screen shows only what answers the prompt up.
    Row{Button::kTouchLeft, "touch-left", only({Prompt::kPlay}, kLeftKey)},
    Row{Button::kTouchStop, "touch-stop", only({Prompt::kPlay}, kDownKey)},
    Row{Button::kTouchRight, "touch-right", only({Prompt::kPlay}, kRightKey)},
    Row{Button::kTouchShield, "touch-shield", only({Prompt::kPlay}, Key::character('s'))},
    Row{Button::kTouchBomb, "touch-bomb", only({Prompt::kPlay}, Key::character('b'))},
    Row{Button::kTouchFire, "touch-fire", only({Prompt::kPlay}, kSpaceKey)},
    Row{Button::kTouchPicture, "touch-picture", pictureTaps()},
    Row{Button::kTouchAnyKey, "touch-any-key", anyKeyAnswers()},
    Row{Button::kTouchSpeedA, "touch-speed-a", only({Prompt::kSpeed}, Key::character('a'))},
    Row{Button::kTouchSpeedB, "touch-speed-b", only({Prompt::kSpeed}, Key::character('b'))},
    Row{Button::kTouchSpeedC, "touch-speed-c", only({Prompt::kSpeed}, Key::character('c'))},
    Row{Button::kTouchSpeedD, "touch-speed-d", only({Prompt::kSpeed}, Key::character('d'))},
    Row{Button::kTouchSpeedE, "touch-speed-e", only({Prompt::kSpeed}, Key::character('e'))},
    Row{Button::kTouchSpeedF, "touch-speed-f", only({Prompt::kSpeed}, Key::character('f'))},
    Row{Button::kTouchSpeedG, "touch-speed-g", only({Prompt::kSpeed}, Key::character('g'))},
    Row{Button::kTouchSpeedH, "touch-speed-h", only({Prompt::kSpeed}, Key::character('h'))},
    Row{Button::kTouchSpeedI, "touch-speed-i", only({Prompt::kSpeed}, Key::character('i'))},
    Row{Button::kTouchBackspace, "touch-backspace", only({Prompt::kLine}, kBackspaceKey)},
    Row{Button::kTouchEnter, "touch-enter", only({Prompt::kLine}, kEnterKey)},
    Row{Button::kTouchContinue, "touch-continue", only({Prompt::kContinue}, Key::character('c'))},
    Row{Button::kTouchPlay, "touch-play", only({Prompt::kPause}, kSpaceKey)},
    Row{Button::kTouchScores, "touch-scores", only({Prompt::kPause}, Key::character('s'))},
    Row{Button::kTouchHelp, "touch-help", only({Prompt::kPause}, kF1.key())},
    Row{Button::kTouchEsc, "touch-esc", Keys{}},
    Row{Button::kTouchEndIt, "touch-end-it", Keys{}},
    Row{Button::kTouchGoOn, "touch-go-on", Keys{}},
};

constexpr bool inOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (static_cast<std::size_t>(kTable[i].button) != i) {
            return false;
        }
    }
    // The loop finds rows out of place but not rows missing at the end, so the last button's
    // number has to match the size: kTouchGoOn is 34, which asks for 35 rows. A button added after
    // kTouchGoOn must take its place here.
    return static_cast<std::size_t>(Button::kTouchGoOn) + 1 == kTable.size();
}
static_assert(inOrder(), "the table holds each button once, in the order of Button");

} // namespace

Key buttonKey(Button button, Prompt prompt) {
    const auto row = static_cast<std::size_t>(button);
    const auto column = static_cast<std::size_t>(prompt);
    // A negative number becomes a huge one in the casts above, so these two upper bounds refuse it
    // as well. For example, kPadStart is row 8, and at Prompt::kSpeed it gives the character i.
    if (row >= kTable.size() || column >= static_cast<std::size_t>(kPromptCount)) {
        return {};
    }
    return kTable[row].keys[column];
}

std::optional<Button> buttonNamed(std::string_view name) {
    for (const Row& row : kTable) {
        // The whole name must match, case included: "Pad-A" finds nothing.
        if (row.name == name) {
            return row.button;
        }
    }
    return std::nullopt;
}

// Two states, kept in asking_. Outside the question, Back and the touch screen's Esc open it and
// everything else passes. Inside it nothing passes, so a caller that skips press would let keys
// through to the game while the question is up. Pressing Back twice gives kTaken both times and
// leaves the question closed.
EndQuestion::Outcome EndQuestion::press(Button button) {
    if (!asking_) {
        if (button == Button::kPadBack || button == Button::kTouchEsc) {
            asking_ = true;
            return Outcome::kTaken;
        }
        return Outcome::kPass;
    }
    switch (button) {
    case Button::kPadA:
    case Button::kTouchEndIt:
        // Closed before the end is reported, so the next press starts from an unasked question.
        asking_ = false;
        return Outcome::kEnd;
    case Button::kPadB:
    case Button::kPadBack:
    case Button::kTouchGoOn:
        asking_ = false;
        return Outcome::kTaken;
    default:
        // The question stays up. Fire or a move pressed now is swallowed rather than passed on, so
        // it cannot act on the game behind the question.
        return Outcome::kTaken;
    }
}

} // namespace zendrak
