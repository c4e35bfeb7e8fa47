#pragma once

#include <memory>

#include "console/Ports.h"

namespace zendrak {

// The speaker of this build and the clock the tone queue keeps time on: the monotonic clock,
// with a sound card or without one, so the timing is the same either way and never waits on
// the card.
struct Sound {
    std::unique_ptr<Speaker> speaker;
    std::unique_ptr<Clock> clock;
};

// Returns at once and never fails: ALSA's default device is opened on the speaker's own thread,
// and one that cannot be opened leaves the speaker silent (a build without ALSA has NoSpeaker).
// Call it before the program starts threads of its own: it forks a child that tries the device
// first. level: how loud it plays and whether it is muted (null: full volume, never muted).
class SoundLevel;
Sound openSound(std::shared_ptr<const SoundLevel> level = nullptr);

} // namespace zendrak
