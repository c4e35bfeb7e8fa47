#pragma once
// The player's terminal as the console's keyboard and display: raw mode on the alternate
// screen, keys through the decoder, frames through the renderer in one write each. Whatever way
// the program leaves (an end, a failure, a signal, a crash), the terminal is given back as it
// was found.
//
// Signals: SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program at the next key read, wait or
// frame with ProgramEnd{128 + signal}; every other signal that ends a process gives the
// terminal back first and then ends it as that signal (platform/Signals.h). Ctrl+Z (a key in raw
// mode) and SIGTSTP suspend with the terminal restored; on resume raw mode comes back with a full
// redraw. A window smaller than 80 x 25 pauses the game inside the terminal with a notice, and keys
// typed meanwhile wait in order. End of input or a read error on the terminal ends the program with
// status 1.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

#include "console/KeyBuffer.h"
#include "console/Ports.h"
#include "console/Screen.h"
#include "console/ShownScreen.h"
#include "frontends/terminal/KeyDecoder.h"
#include "frontends/terminal/Renderer.h"
#include "platform/Signals.h"
#include "platform/SystemClock.h"

namespace zendrak {

constexpr int kTerminalFrameRate = 60; // frames a second, unless ZENDRAK_FRAME_RATE says

// Sets the character type locale from the environment and tells whether it is UTF-8; a
// terminal that is not gets ASCII stand-ins for the glyphs.
bool localeIsUtf8();

class Terminal : public FrontEnd {
  public:
    // Takes over the terminal on these descriptors. Throws std::runtime_error when they are not
    // a terminal. Only one Terminal may exist at a time (the signal handlers are the process's).
    // utf8: glyphs as UTF-8 (else ASCII stand-ins); colours: how colours are sent; frameRate:
    // the frames a second the console is to show at most, the terminal's display rate (each
    // frame goes out as it is shown, the console pacing them); appearance: the palette of
    // exact colours, the blink and the flashes (console/Appearance.h).
    Terminal(int inFd, int outFd, bool utf8, ColourMode colours = ColourMode::sixteen,
             int frameRate = kTerminalFrameRate, const Appearance& appearance = {});
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void attach(KeyBuffer& keys) override { keys_ = &keys; }
    int frameRate() const override { return frameRate_; }
    // Shows the screen: a copy of what changed is kept, and its frame goes out now.
    void show(const Screen& screen) override;
    // The bytes that came, as keys; a lone Esc once its timeout has passed.
    void pump() override;
    void waitForEvent(Nanos until) override;
    // Sleeps on the clock (the monotonic one), reading no input, and draws what fell due.
    void sleepUntil(Clock& clock, Nanos until) override;
    // The blink's next phase, or the Esc timeout.
    Nanos due() const override;
    void dropInput() override;
    // From now on the game's time stands still while the terminal has lost the focus (its focus
    // reports, mode 1004, turned on until the terminal is given back).
    void pauseOnFocusLoss();
    // Alt+M calls toggle instead of reaching the game (none set: it reaches the game).
    void onMuteKey(std::function<void()> toggle) { muteToggle_ = std::move(toggle); }

    // Gives the terminal back now (settings, main screen, cursor, colours, title); idempotent.
    void restore();

    // Sets the terminal's title (OSC 2), the player's own kept on the terminal's title stack
    // (CSI 22;0 t) and put back when the terminal is given back (CSI 23;0 t). Control bytes in
    // it are left out.
    void setTitle(const std::string& title);

  private:
    void enterRaw();
    void attend();                  // signals, resizes, suspends, a window too small
    void readAvailable(int waitMs); // waits up to waitMs (-1: for ever) for input or a signal
    void decode(const char* bytes, std::size_t count);
    // Puts the keys into the key buffer (Ctrl+Z asks for a suspend instead) and empties keys.
    void keep(std::vector<Key>& keys);
    void suspend();
    void measure();
    void pauseWhileSmall();
    void pauseWhileUnfocused();
    void paint() { paint(monotonicNow()); }
    void paint(Nanos t); // t: the time now, when the caller has just read it
    void paintIfDue();
    void write(const std::string& bytes);
    void sendTitle();
    void armFatalRestore();
    static Nanos nextBlinkFlip(Nanos t);
    static bool blinkPhase(Nanos at);

    int in_, out_;
    termios saved_{};
    EndingSignals ending_; // before raw mode, so that it is there until the terminal is back
    FatalSignals fatal_;
    bool raw_ = false;
    KeyDecoder decoder_;
    Renderer renderer_;
    int frameRate_;
    std::string frame_;         // the bytes of one frame, kept so that frames reuse its storage
    KeyBuffer* keys_ = nullptr; // the console's, where the keys go
    Nanos lastByte_ = 0;        // when the decoder last got bytes, for the Esc timeout
    ShownScreen last_;          // what the game last showed, for blink, resize and resume
    bool haveFrame_ = false;
    bool blink_ = true; // blinking cells blink (else they show steadily)
    bool blinking_ = false;
    bool blinkOn_ = true;
    int rows_ = kRows, cols_ = kCols;
    bool small_ = false;
    bool outputDead_ = false;
    std::string title_;                 // the title the game set, sent again after a resume
    bool titlePushed_ = false;          // the player's title is on the terminal's title stack
    std::array<char, 64> fatalBytes_{}; // what a fatal signal writes (armFatalRestore)

    std::vector<Key> decoded_;         // the keys of one piece of input, reused
    bool suspendAsked_ = false;        // Ctrl+Z typed
    std::function<void()> muteToggle_; // Alt+M's, when the sound can be muted
    bool focusReports_ = false;        // the terminal sends CSI I and CSI O
    bool unfocused_ = false;           // CSI O came, and no CSI I since
};

} // namespace zendrak
