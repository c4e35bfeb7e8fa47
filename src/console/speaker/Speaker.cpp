#include "console/speaker/Speaker.h"

namespace zendrak {

std::unique_ptr<Speaker> makeSpeaker(Clock&) { return std::make_unique<SilentSpeaker>(); }

} // namespace zendrak
