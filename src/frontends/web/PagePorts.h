#pragma once
// The web page as the console's machine: the clock on the page's time line, keys from its
// keyboard events, the screen drawn into its canvas and the tones played by its audio. The
// waits yield to the browser (the build's Asyncify turns them into returns to the event loop),
// so the game's code waits as it does anywhere else.
//
// The page draws on the browser's animation frames: the picture goes into the canvas at most
// once a frame, and the game wakes from a short wait at the first frame at or after its end,
// doing in one go everything the game's time line holds up to that moment. So the game's time
// runs behind the page's by up to a frame, and each key is stamped with the page's time when
// it was pressed: a key read at a moment of the game reads the keys pressed by that moment, as
// it would had it woken at that moment exactly.

#include <array>
#include <cstddef>

#include "console/KeyBuffer.h"
#include "console/Ports.h"
#include "console/Prompt.h"
#include "console/Screen.h"
#include "console/ShownScreen.h"
#include "frontends/pixels/Rasteriser.h"

namespace zendrak::web {

// The game's time: the page's time (performance.now() less the time the page was hidden, so a
// hidden page stops the game's time as Ctrl+Z does in the terminal), held back by how late the
// last wait ended, so that every wait ends at its own moment on the game's time line. A wait
// that ends while the page is hidden ends when it is shown again.
class PageClock : public Clock {
  public:
    // How far behind the page's time the game's may run: past it, a late page costs the game
    // its time as a late machine would.
    static constexpr Nanos kMostBehind = 50'000'000; // ns, three frames

    // The page's time, which the game's follows.
    static Nanos pageTime();

    Nanos now() override { return pageTime() - behind_; }
    // Returns with the game's time at the deadline: at once when the page's time has passed it
    // already, otherwise once it has, having given the browser its turn (a short wait ends at
    // the first animation frame at or after it).
    void sleepUntil(Nanos deadline) override;

    // Gives the browser its turn at once: it draws and hands over the keys pressed.
    void yieldNow();
    // Gives the browser its turn until a key is pressed or until the page's time reaches
    // `until` (kNever: no time); the game's time stands still meanwhile, as far as it may.
    void waitForKey(Nanos until);
    // The game's time moves on to `at`, no later than the page's time; an earlier moment
    // changes nothing.
    void moveTo(Nanos at);
    // When the game last gave the browser its turn, on the page's time.
    Nanos lastYield() const { return lastYield_; }

  private:
    Nanos behind_ = 0;    // ns the game's time runs behind the page's, 0..kMostBehind
    Nanos lastYield_ = 0; // page time, ns
};

// The rasteriser's picture in the canvas: only the cells that changed are handed to the page,
// which puts them in at its next animation frame.
class PageDisplay : public Display {
  public:
    explicit PageDisplay(Clock& clock) : clock_(clock) {}

    void show(const Screen& screen) override;
    // Draws the screen last shown again in the phases of now: what blinks, blinks on while
    // the game waits.
    void refresh();
    // When the picture changes by itself next (a blink or the cursor), or kNever.
    Nanos nextChange() const;
    // The palette, the blink and the flashes the picture is drawn in from now on.
    void setAppearance(const Appearance& appearance) { rasteriser_.setAppearance(appearance); }

  private:
    void draw(Phases phases);

    Clock& clock_; // the game's
    Rasteriser rasteriser_;
    ShownScreen shown_;            // what the game last showed
    const Screen* last_ = nullptr; // shown_'s screen, once the game has shown one
    Phases drawn_;                 // the phases the picture was last drawn in
};

// The page as the console's front end: the page hands over its key presses whenever the game
// gives it its turn; each waits, stamped with its time, until the game's time reaches it, and
// then goes into the console's buffer.
class PageFrontEnd : public FrontEnd {
  public:
    PageFrontEnd(PageClock& clock, PageDisplay& display) : clock_(clock), display_(display) {}

    // A key the page's keyboard handler took, pressed now (no key adds nothing); one a full
    // buffer drops beeps. Keys pressed in one turn of the browser (a paste, a burst) share
    // its moment: the game could read none of them before the last.
    void press(Key key);
    // Ends the game at its next wait or key read, as Esc does (the demo, as the player starts).
    void stop() { stopping_ = true; }
    // Tells the page no prompt from now on (the demo behind the start screen waits for none).
    void hush() { hushed_ = true; }

    void attach(KeyBuffer& keys) override { keys_ = &keys; }
    void show(const Screen& screen) override { display_.show(screen); }
    // A game that never waits (the fastest speed) still lets the page draw and take keys.
    void pump() override;
    void waitForEvent(Nanos until) override;
    void sleepUntil(Clock& clock, Nanos until) override;
    // The blink's or the cursor's next turn.
    Nanos due() const override;
    void dropInput() override;
    // At a wait the page is told which prompt is up (the name's input, the speed buttons),
    // unless a key pressed already answers it; it hears of play at the next poll.
    void waiting(Prompt prompt) override;

  private:
    struct Pressed {
        Key key;
        Nanos at = 0; // page time, ns
    };
    // Hands the console the keys pressed by the game's moment `at`, in the order pressed.
    void deliver(Nanos at);
    // The page's time when the oldest key not yet handed over was pressed, or kNever.
    Nanos nextPress() const;
    // Tells the page when the prompt changes.
    void prompt(Prompt now);
    // Throws the end of the program once stop() was called.
    void endIfStopped() const;

    // Keys pressed ahead of the game's time: about a frame's worth. A flood beyond these hands
    // its oldest over early, to the 15 keys of the console's buffer, which keeps or drops them
    // as it would have.
    static constexpr std::size_t kMostAhead = 64;

    PageClock& clock_;
    PageDisplay& display_;
    KeyBuffer* keys_ = nullptr; // the console's
    std::array<Pressed, kMostAhead> ahead_{};
    std::size_t first_ = 0; // ring index of the oldest key ahead
    std::size_t count_ = 0; // keys ahead, 0..kMostAhead
    Prompt prompt_ = Prompt::kPlay;
    bool stopping_ = false;
    bool hushed_ = false;
};

class PageSpeaker : public Speaker {
  public:
    void play(int frequency, Nanos start, Nanos end) override;
    void silence() override;
};

} // namespace zendrak::web
