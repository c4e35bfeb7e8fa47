#pragma once
// The operations the game calls to draw, read keys, sound tones, draw random numbers and end.
// Writes go straight into the screen's cells; the display is shown when keys are polled and
// before anything waits, so a tick needs no redraw step of its own.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/Key.h"
#include "console/LineInput.h"
#include "console/Ports.h"
#include "console/ProgramEnd.h"
#include "console/Replay.h"
#include "console/Screen.h"
#include "console/ToneQueue.h"

namespace zendrak {

class Console {
  public:
    Console(KeySource& keys, Display& display, Speaker& speaker, Clock& clock);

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
    Key waitKey(); // poll until a key, without spinning
    std::string inputLine(std::string_view prompt);
    // A replay being played or recorded sees every key read (null: none).
    void setKeyTap(KeyTap* tap) { tap_ = tap; }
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

    // Time for the pacing of play: shows the screen, then waits.
    void pause(Nanos duration);

    // The console as the program found it (the screen, the random sequence, silence): where a
    // demo starts its game again.
    void restart();

    [[noreturn]] void endProgram();
    // The failure report: the message on a new line, "Hit any key to return to system", a key,
    // and the end of the program with status 1.
    [[noreturn]] void fail(std::string_view message);
    // The same, where what the program says on stderr afterwards is more than the message (a
    // file's failure names the file and its folder there; the screen keeps the game's words).
    [[noreturn]] void fail(std::string_view message, std::string_view report);

    const Screen& screen() const { return screen_; }
    ToneQueue& tones() { return tones_; }

  private:
    std::string readLine();
    Key readKey(KeyRead read); // the one path of every key read
    [[noreturn]] void breakLine();
    void beep();

    KeySource& keys_;
    Display& display_;
    Clock& clock_;
    Screen screen_;
    ToneQueue tones_;
    KeyTap* tap_ = nullptr;
    static constexpr std::uint32_t kRandomStart = 327680;
    std::uint32_t randomState_ = kRandomStart; // 24 bits
};

} // namespace zendrak
