#pragma once
// The operations the game calls to draw, read keys, sound tones, draw random numbers and end.
// Writes go straight into the screen's cells. A pause of the game is time owed, not slept: the
// console sleeps what it owes only before it reads a key, before a frame falls due at the
// display's rate and before anything else waits (a tone in the foreground, a prompt). Each frame
// shows the screen as it stands at its boundary of the game's time line, and goes out once the
// boundary before has passed; a tick that read a key shows its effect at once, at the read.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/Key.h"
#include "console/KeysAndClock.h"
#include "console/LineInput.h"
#include "console/Ports.h"
#include "console/ProgramEnd.h"
#include "console/Prompt.h"
#include "console/Replay.h"
#include "console/Screen.h"
#include "console/ToneQueue.h"

namespace zendrak {

constexpr Nanos kSecond = 1'000'000'000; // ns
constexpr int kMostFramesPerSecond = 240;

class Console {
  public:
    // The game on a front end; the console keeps its keys and paces its waits.
    Console(FrontEnd& front, Speaker& speaker, Clock& clock);
    // The game played by a script, on a display of the test's or tool's own.
    Console(KeySource& keys, Display& display, Speaker& speaker, Clock& clock);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Screen
    void clearScreen();
    void moveCursor(int row, int col); // row 1..25, col 1..80
    void hideCursor();
    void setColor(int fg);                     // 0..31; 16..31 blink
    void setColor(int fg, int bg);             // bg 0..15
    void setColor(int fg, int bg, int border); // border 0..15
    void putText(std::string_view text);
    void putLine(std::string_view text);
    void putSpaces(int n); // n mod 80 spaces; below 0 counts as 0
    void putNumber(std::int32_t value);
    void putNumber(double value);
    void putNumberUsing(std::string_view pattern, double value);
    int cellChar(int row, int col); // 0..255; code 0 reads as 32

    // Keys
    // The one place the game reads keys.
    Key pollKey(); // no key when none is waiting
    // Poll until a key, without spinning; the front end hears what the game waits for.
    Key waitKey(Prompt prompt);
    std::string inputLine(std::string_view prompt); // at Prompt::kLine
    // A replay being played or recorded sees every key read (null: none).
    void setKeyTap(KeyTap* tap) { tap_ = tap; }
    // The player's own keys (console/KeyMap.h), read as the game's keys (null: none).
    void remapKeys(const KeyMap* map) { input_.remap(map); }
    // Where the game stands, for a recording's comments ("level 3").
    void note(std::string_view text) {
        if (tap_ != nullptr) {
            tap_->note(text);
        }
    }

    // Tones: frequency 37..32767 Hz, duration 0..65535 clock ticks of 1/18.2 s
    void playTone(int frequency, double ticks);
    void setSoundBackground();

    float randomUnit(); // [0, 1), the same sequence on every run

    // Time for the pacing of play, owed on the game's time line.
    void pause(Nanos duration);
    // The moment the game's time has reached: the clock's time and what is owed.
    Nanos timeLine() const { return due_; }
    // Frames a second at most while the game plays (a display's refresh rate), 1..240.
    void setFrameRate(int perSecond);

    // The console as the program found it (the screen, the random sequence, silence): where a
    // demo starts its game again.
    void restart();

    [[noreturn]] void endProgram();
    // The failure report: the message on a new line, "Hit any key to return to system", a key
    // (Prompt::kFailure), and the end of the program with status 1.
    [[noreturn]] void fail(std::string_view message);
    // The same, where what the program says on stderr afterwards is more than the message (a
    // file's failure names the file and its folder there; the screen keeps the game's words).
    [[noreturn]] void fail(std::string_view message, std::string_view report);

    const Screen& screen() const { return screen_; }
    // The player's keys as they come, past the key tap (a replay looks at them for Esc), and
    // the game's clock, whose sleeps give the front end its turns.
    KeySource& playerKeys() { return input_; }
    Clock& clock() { return input_; }
    ToneQueue& tones() { return tones_; }

  private:
    std::string readLine();
    // The one path of every key read; a wait's prompt goes to the front end.
    Key readKey(KeyRead read, Prompt prompt = Prompt::kPlay);
    [[noreturn]] void breakLine();
    void beep();
    void show();
    void showIfChanged();
    // Sleeps until the clock reaches the time line's moment; the time line never falls behind
    // the clock.
    void payOwed();
    void catchUp(Nanos now); // the time line at least at now; the next frame boundary after it
    // The effect of a key read shows at once: before the console next sleeps, unless the next
    // boundary's frame, which holds it, went out first.
    void showKeyFrame();

    std::unique_ptr<ScriptedFrontEnd> scripted_; // a scripted player's front end, if any
    FrontEnd& front_;
    KeysAndClock input_; // the keys, the waits and the game's clock
    Screen screen_;
    ToneQueue tones_;
    KeyTap* tap_ = nullptr;
    // The last wait told to the front end before the tap had its say, and its screen.
    Prompt toldPrompt_ = Prompt::kPlay;
    std::uint64_t toldScreen_ = 0;
    static constexpr std::uint32_t kRandomStart = 327680;
    std::uint32_t randomState_ = kRandomStart;         // 24 bits
    Nanos frameInterval_ = kSecond / kFramesPerSecond; // ns between two frame boundaries
    Nanos due_ = 0;            // the game's time line: the clock plus what is owed (ns)
    Nanos nextFrame_ = 0;      // the first frame boundary at or after due_ (ns)
    Nanos shownAt_ = -kSecond; // due_ at the last frame (ns); long ago at first
    std::uint64_t shownVersion_ = ~std::uint64_t{0}; // the screen's version at the last frame
    bool keyFrameOwed_ = false;                      // a key was read and its effect not yet shown
};

} // namespace zendrak
