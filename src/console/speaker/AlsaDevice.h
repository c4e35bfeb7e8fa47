#pragma once
// The sound card through ALSA. Only built when ALSA's headers were found.

#include <memory>

#include "console/speaker/StreamSpeaker.h"

namespace zendrak {

// Opens the named PCM (the game uses "default", which also reaches PipeWire and PulseAudio)
// for 48 kHz mono 16-bit frames with about 10 ms of buffer, written without waiting. Returns null
// when it cannot, without a word: ALSA's own messages never reach the player's screen.
std::unique_ptr<PcmDevice> openAlsaDevice(const char* name);

} // namespace zendrak
