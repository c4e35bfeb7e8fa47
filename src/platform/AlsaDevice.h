#pragma once
// The sound card through ALSA. Only built when ALSA's headers were found.

#include <memory>

#include "platform/StreamSpeaker.h"

namespace zendrak {

// Opens the named PCM (the game uses "default", which also reaches PipeWire and PulseAudio)
// for 48 kHz mono 16-bit frames with a 200 ms buffer and 15 ms of latency, written without
// waiting; a card's own device and ALSA's null device take written frames back. Returns null
// when it cannot, without a word: ALSA's own messages never reach the player's screen.
std::unique_ptr<PcmDevice> openAlsaDevice(const char* name);

// Whether the named PCM opens, asked of a child process. What ALSA loads to find that out (its
// configuration, and the client libraries of a sound server it names) then never weighs on the
// game when no device is there. The child is started at once, so make the probe while the
// program has one thread: a child forked beside other threads may find a lock held for good.
class AlsaProbe {
  public:
    explicit AlsaProbe(const char* name);
    ~AlsaProbe(); // ends the child if it is still there
    AlsaProbe(const AlsaProbe&) = delete;
    AlsaProbe& operator=(const AlsaProbe&) = delete;

    // Waits at most timeoutMs for the child's answer; false without one. Asks once: later calls
    // (the device opened afresh after a stall) give the same answer at once.
    bool opens(int timeoutMs);

  private:
    void end();

    int child_ = -1;  // its pid
    int answer_ = -1; // where its answer comes
    bool asked_ = false;
    bool opened_ = false;
};

} // namespace zendrak
