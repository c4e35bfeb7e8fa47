#pragma once
// How the program meets the signals that would end it.
//
// Ending signals (TERM, HUP, INT, QUIT) ask the program to end: the handler only notes the
// signal and wakes whoever waits on the wake-up pipe. The front end then finishes what it is
// doing (a CHAMPS write in progress included) and ends at its next key read, wait or frame with
// ProgramEnd{128 + signal}.
//
// Every other signal whose default action ends the process (a crash, a CPU time limit, an
// alarm, a broken pipe, a user or real-time signal) is fatal: its handler first puts back what
// was prepared with FatalSignals::prepare (the terminal's settings and a string of bytes for
// its screen), then the signal ends the process as it would have, status 128 + N and a core
// where the signal makes one. A signal the program was started with ignored stays ignored.

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

#include <termios.h>

namespace zendrak {

// The ending signals' handlers, while one exists (only one at a time).
class EndingSignals {
  public:
    EndingSignals();
    ~EndingSignals(); // the actions from before come back
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // Readable after an ending signal or a wake(); never blocks to read or to write.
    static int wakeFd();
    static void drainWake();
    // Safe in a signal handler: makes wakeFd() readable.
    static void wake();
    // The ending signal that came (its number), or 0; taking it clears it.
    static int take();
    // Whether one came, without taking it.
    static bool pending();

    // Calls notify on a thread of its own each time an ending signal comes, for a front end
    // whose wait cannot watch the pipe (the window's event wait). Stopped by the destructor.
    void notifyOnThread(std::function<void()> notify);

  private:
    std::thread notifier_;
    std::atomic<bool> stopping_{false};
};

// The fatal signals' handlers, while one exists (only one at a time).
class FatalSignals {
  public:
    FatalSignals();
    ~FatalSignals(); // the actions from before come back
    FatalSignals(const FatalSignals&) = delete;
    FatalSignals& operator=(const FatalSignals&) = delete;

    // What a fatal signal puts back before it ends the process: tcsetattr(ttyFd, settings) and
    // bytes written to outFd. The bytes must outlive the preparation. Only this process does
    // it, not a child it forked.
    static void prepare(int ttyFd, const termios& settings, int outFd, const char* bytes,
                        std::size_t count);
    // Nothing left to put back (the front end gave the terminal back itself).
    static void clear();
};

} // namespace zendrak
