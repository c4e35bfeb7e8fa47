#include "console/speaker/Speaker.h"

#include "console/SystemClock.h"

namespace zendrak {

Sound openSound() { return {std::make_unique<SilentSpeaker>(), std::make_unique<SystemClock>()}; }

} // namespace zendrak
