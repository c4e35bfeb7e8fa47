#pragma once
// The web page as the console's machine: the clock on the page's time line, keys from its
// keyboard events, the screen drawn into its canvas and the tones played by its audio. The
// waits yield to the browser (the build's Asyncify turns them into returns to the event loop),
// so the game's code waits as it does anywhere else.

#include <string>
#include <vector>

#include "console/KeyBuffer.h"
#include "console/Ports.h"
#include "console/Screen.h"
#include "console/ShownScreen.h"
#include "frontends/pixels/Rasteriser.h"
#include "game/Prompt.h"

namespace zendrak::web {

// The page's time: performance.now() less the time the page was hidden, so a hidden page
// stops the game's time as Ctrl+Z does in the terminal. Short waits come back within about a
// millisecond; a wait that ends while the page is hidden ends when it is shown again.
class PageClock : public Clock {
  public:
    Nanos now() override;
    void sleepUntil(Nanos deadline) override;

    // Gives the browser its turn at once: it draws and hands over the keys pressed.
    void yieldNow();
    // Returns at a key press, or at the time until (-1: no time).
    void waitForKey(Nanos until);
    // When the game last gave the browser its turn.
    Nanos lastYield() const { return lastYield_; }

  private:
    Nanos lastYield_ = 0;
};

// The rasteriser's picture in the canvas; only the cells that changed are put there.
class PageDisplay : public Display {
  public:
    void show(const Screen& screen) override;
    // Draws the screen last shown again in the phases of now: what blinks, blinks on while
    // the game waits.
    void refresh();
    // When the picture changes by itself next (a blink or the cursor), or -1 if never.
    Nanos nextChange() const;
    // The screen last shown, if any.
    const Screen* shown() const { return last_; }

  private:
    void draw();

    Rasteriser rasteriser_;
    ShownScreen shown_;            // what the game last showed
    const Screen* last_ = nullptr; // shown_'s screen, once the game has shown one
};

// The page as the console's front end: its key presses go into the console's buffer as the
// browser hands them over, which it does whenever the game gives it its turn.
class PageFrontEnd : public FrontEnd {
  public:
    PageFrontEnd(PageClock& clock, PageDisplay& display) : clock_(clock), display_(display) {}

    // A key the page's keyboard handler took (no key adds nothing); one a full buffer drops
    // beeps.
    void press(Key key);

    void attach(KeyBuffer& keys) override { keys_ = &keys; }
    void show(const Screen& screen) override { display_.show(screen); }
    // A game that never waits (the fastest speed) still lets the page draw and take keys.
    void pump() override;
    void waitForEvent(Nanos until) override;
    void sleepUntil(Clock& clock, Nanos until) override;
    // The blink's or the cursor's next turn.
    Nanos due() const override;
    // At a wait the page is told which prompt is up (the name's input, the speed buttons).
    void waiting(bool waiting) override;

  private:
    // Tells the page when the prompt changes.
    void prompt(Prompt now);

    PageClock& clock_;
    PageDisplay& display_;
    KeyBuffer* keys_ = nullptr; // the console's
    Prompt prompt_ = Prompt::kPlay;
};

class PageSpeaker : public Speaker {
  public:
    void play(int frequency, Nanos start, Nanos end) override;
    void silence() override;
};

} // namespace zendrak::web
