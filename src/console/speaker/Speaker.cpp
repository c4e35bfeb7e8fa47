/*
 * Pairs a speaker with the clock that matches it: the sound card's own when the device opens, else
 * silence on the monotonic clock.
 */
#include "console/speaker/Speaker.h"

#include "console/SystemClock.h"

#ifdef ZENDRAK_HAVE_ALSA
#include "console/speaker/AlsaDevice.h"
#include "console/speaker/StreamSpeaker.h"
#endif

namespace zendrak {

Sound openSound() {
#ifdef ZENDRAK_HAVE_ALSA
    if (auto device = openAlsaDevice("default")) {
        auto speaker = std::make_unique<StreamSpeaker>(std::move(device));
        // Must come before speaker is moved from; the clock refers to the StreamSpeaker object
        // itself, which stays where it is.
        auto clock = speaker->makeClock();
        return {std::move(speaker), std::move(clock)};
    }
#endif
    return {std::make_unique<SilentSpeaker>(), std::make_unique<SystemClock>()};
}

} // namespace zendrak
