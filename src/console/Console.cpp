#include "console/Console.h"

#include <utility>

#include "console/LineInput.h"
#include "console/Numbers.h"

namespace zendrak {

namespace {

constexpr const char* kIllegal = "Illegal function call";
constexpr int kBeepFrequency = 800;
constexpr double kBeepTicks = 4.55; // a quarter of a second

bool inRange(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

} // namespace

Console::Console(FrontEnd& front, Speaker& speaker, Clock& clock)
    : front_(front), input_(front, clock), tones_(input_, speaker, [this] { showIfChanged(); }) {
    catchUp(input_.now());
    setFrameRate(front.frameRate());
}

Console::Console(KeySource& keys, Display& display, Speaker& speaker, Clock& clock)
    : scripted_(std::make_unique<ScriptedFrontEnd>(keys, display)), front_(*scripted_),
      input_(front_, clock), tones_(input_, speaker, [this] { showIfChanged(); }) {
    catchUp(input_.now());
}

void Console::setFrameRate(int perSecond) {
    frameInterval_ = kSecond / std::clamp(perSecond, 1, kMostFramesPerSecond);
    catchUp(due_);
}

void Console::show() {
    front_.show(screen_);
    shownVersion_ = screen_.version();
    shownAt_ = due_;
}

void Console::showIfChanged() {
    if (screen_.version() != shownVersion_) {
        show();
    }
}

void Console::catchUp(Nanos now) {
    due_ = std::max(due_, now);
    // The first frame boundary at or after the time line's moment.
    nextFrame_ = (due_ + frameInterval_ - 1) / frameInterval_ * frameInterval_;
}

void Console::payOwed() {
    Nanos now = input_.now();
    if (due_ > now) {
        showKeyFrame();
        input_.sleepUntil(due_);
        now = input_.now();
    }
    catchUp(now);
}

void Console::showKeyFrame() {
    if (keyFrameOwed_) {
        keyFrameOwed_ = false;
        showIfChanged();
    }
}

void Console::clearScreen() {
    screen_.clear();
}

void Console::moveCursor(int row, int col) {
    if (!inRange(row, 1, kRows) || !inRange(col, 1, kCols)) {
        fail(kIllegal);
    }
    screen_.moveCursor(row, col);
}

void Console::hideCursor() {
    screen_.setCursorVisible(false);
}

void Console::setColor(int fg) {
    if (!inRange(fg, 0, 31)) {
        fail(kIllegal);
    }
    screen_.setForeground(fg);
}

void Console::setColor(int fg, int bg) {
    if (!inRange(fg, 0, 31) || !inRange(bg, 0, 15)) {
        fail(kIllegal);
    }
    screen_.setForeground(fg);
    screen_.setBackground(bg);
}

void Console::setColor(int fg, int bg, int border) {
    if (!inRange(fg, 0, 31) || !inRange(bg, 0, 15) || !inRange(border, 0, 15)) {
        fail(kIllegal);
    }
    screen_.setForeground(fg);
    screen_.setBackground(bg);
    // No display here has a border to colour: the window leaves its margin black, the colour
    // the game always asks for, so the value is only checked.
}

void Console::putText(std::string_view text) {
    screen_.putText(text);
}

void Console::putLine(std::string_view text) {
    screen_.putText(text);
    screen_.lineEnd();
}

void Console::putSpaces(int n) {
    if (n < 0) {
        n = 0;
    }
    for (int i = 0; i < n % kCols; ++i) {
        screen_.putChar(' ');
    }
}

void Console::putNumber(std::int32_t value) {
    screen_.putText(numberText(value) + " ");
}

void Console::putNumber(double value) {
    screen_.putText(numberText(value) + " ");
}

void Console::putNumberUsing(std::string_view pattern, double value) {
    for (const char c : fieldText(pattern, value)) {
        screen_.putChar(static_cast<std::uint8_t>(c));
    }
    screen_.lineEnd();
}

int Console::cellChar(int row, int col) {
    if (!inRange(row, 1, kRows) || !inRange(col, 1, kCols)) {
        fail(kIllegal);
    }
    const int code = std::as_const(screen_).cell(row, col).code; // a read stamps nothing
    return code == 0 ? 32 : code;
}

Key Console::pollKey() {
    return readKey(KeyRead::poll);
}

Key Console::waitKey(Prompt prompt) {
    return readKey(KeyRead::wait, prompt);
}

Key Console::readKey(KeyRead read, Prompt prompt) {
    payOwed();
    // Play without pauses still shows its frames at the display's rate; a wait shows all.
    if (read != KeyRead::poll || due_ - shownAt_ >= frameInterval_) {
        showIfChanged();
    }
    std::optional<Key> replayed;
    if (tap_ != nullptr) {
        // A replay's key may answer the wait: the front end hears what it waits for all the
        // same, while the replay holds it on the screen (the page says it for a screen reader),
        // once a screen of it and once a name line.
        if (read == KeyRead::poll) {
            toldPrompt_ = Prompt::kPlay;
        } else if (prompt != toldPrompt_ ||
                   (read == KeyRead::wait && screen_.version() != toldScreen_)) {
            toldPrompt_ = prompt;
            toldScreen_ = screen_.version();
            input_.tellWaiting(prompt);
        }
        replayed = tap_->replace(read, screen_.version());
        if (replayed && read != KeyRead::poll) {
            input_.tellWaiting(Prompt::kPlay);
        }
    }
    Key key;
    if (replayed) {
        key = *replayed;
    } else {
        key = read == KeyRead::poll ? input_.poll() : input_.wait(prompt);
        if (input_.takeDropped()) {
            beep();
        }
    }
    if (read == KeyRead::poll) {
        keyFrameOwed_ = static_cast<bool>(key);
    } else {
        catchUp(input_.now()); // the player's time at the prompt, or a replayed wait's hold
    }
    if (tap_ != nullptr) {
        tap_->read(key, read);
    }
    return key;
}

// A refused key's beep. It sounds only into silence: a beep never waits for another tone, so
// it never delays the game by more than its own length, and keys refused while something
// sounds add nothing to hear.
void Console::beep() {
    payOwed();
    if (input_.now() >= tones_.end()) {
        tones_.play(kBeepFrequency, kBeepTicks);
    }
}

void Console::playTone(int frequency, double ticks) {
    if (!inRange(frequency, 37, 32767) || !(ticks >= 0 && ticks < 65536)) {
        fail(kIllegal);
    }
    payOwed();
    tones_.play(frequency, ticks);
    catchUp(input_.now());
}

void Console::setSoundBackground() {
    tones_.setBackground();
}

float Console::randomUnit() {
    randomState_ = (randomState_ * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(randomState_) / 16777216.0f;
}

void Console::pause(Nanos duration) {
    if (duration <= 0) {
        return;
    }
    // The screen as it stands now is what the time line shows from due_ to end. When a frame
    // boundary falls in there and the player has not seen it, that boundary's frame goes out,
    // as soon as the boundary before it has passed: a display shows a frame sent anywhere
    // between two boundaries at the second, so the wake-up of a key read in between serves
    // the frame too. Otherwise nothing sleeps: the time is owed, and paid before a key is read.
    const Nanos end = due_ + duration;
    if (nextFrame_ < end) {
        if (screen_.version() != shownVersion_) {
            const Nanos sendFrom = nextFrame_ - frameInterval_ + 1; // after the boundary before
            if (input_.now() < sendFrom) {
                input_.sleepUntil(sendFrom);
            }
            due_ = nextFrame_;
            show();
        }
        // A key read since the last boundary has its effect in this boundary's frame (which
        // goes out at once: the key was read after the boundary before), or had none to show.
        keyFrameOwed_ = false;
    }
    catchUp(end);
}

void Console::restart() {
    tones_.silence();
    screen_ = Screen();
    shownVersion_ = ~std::uint64_t{0}; // the new screen goes out whatever its version
    randomState_ = kRandomStart;
}

void Console::endProgram() {
    payOwed();
    tones_.silence();
    throw ProgramEnd{0, {}};
}

void Console::fail(std::string_view message) {
    fail(message, message);
}

void Console::fail(std::string_view message, std::string_view report) {
    payOwed();
    tones_.silence();
    screen_.setCursorVisible(false);
    if (screen_.cursorCol() != 1) {
        screen_.lineEnd();
    }
    screen_.putText(message);
    screen_.lineEnd();
    screen_.putText("Hit any key to return to system");
    // A key pressed before the report must not dismiss it unread.
    input_.dropWaiting();
    waitKey(Prompt::kFailure);
    throw ProgramEnd{1, std::string(report)};
}

void Console::breakLine() {
    payOwed();
    tones_.silence();
    input_.dropWaiting();
    screen_.setCursorVisible(false);
    screen_.putText("*Break*");
    screen_.lineEnd();
    screen_.putText("Hit any key to return to system");
    waitKey(Prompt::kFailure);
    throw ProgramEnd{1, "*Break*"};
}

// Reads one line at the cursor, until Enter accepts it; Ctrl+C and Ctrl+Break stop the program.
std::string Console::readLine() {
    LineInput line(screen_);
    for (;;) {
        const Key key = readKey(KeyRead::line, Prompt::kLine);
        if (key == kEnterKey) {
            break;
        }
        if (key == kCtrlCKey || key == kCtrlBreakKey) {
            breakLine();
        }
        if (!line.apply(key)) {
            beep();
        }
    }
    line.finish();
    return line.text();
}

std::string Console::inputLine(std::string_view prompt) {
    for (;;) {
        screen_.putText(prompt);
        screen_.putText("? ");
        const std::string line = readLine();
        std::string answer;
        if (parseAnswer(line, answer)) {
            return answer;
        }
        screen_.lineEnd();
        screen_.putText("Redo from start");
        screen_.lineEnd();
    }
}

} // namespace zendrak
