#include "platform/Speaker.h"

#include <memory>

#include "platform/SystemClock.h"

#ifdef ZENDRAK_HAVE_ALSA
#include "platform/AlsaDevice.h"
#include "platform/StreamSpeaker.h"
#endif

namespace zendrak {

Sound openSound() {
#ifdef ZENDRAK_HAVE_ALSA
    // The device opens on the audio thread, so the first screen does not wait for it, and
    // only once a child has seen it open, so that a machine without sound does not carry the
    // sound library's weight. The child is forked here, before the audio thread exists.
    auto probe = std::make_shared<AlsaProbe>("default");
    return {std::make_unique<StreamSpeaker>(
                [probe] { return probe->opens(2000) ? openAlsaDevice("default") : nullptr; }),
            std::make_unique<SystemClock>()};
#else
    return {std::make_unique<NoSpeaker>(), std::make_unique<SystemClock>()};
#endif
}

} // namespace zendrak
