#include "platform/Speaker.h"

#include <memory>

#include "platform/SystemClock.h"

#ifdef ZENDRAK_HAVE_ALSA
#include "platform/AlsaDevice.h"
#include "platform/SoundLevel.h"
#include "platform/StreamSpeaker.h"
#endif

namespace zendrak {

Sound openSound(std::shared_ptr<const SoundLevel> level) {
#ifdef ZENDRAK_HAVE_ALSA
    // The device opens on the audio thread, so the first screen does not wait for it, and
    // only once a child has seen it open, so that a machine without sound does not carry the
    // sound library's weight. The child is forked here, before the audio thread exists.
    auto probe = std::make_shared<AlsaProbe>("default");
    return {std::make_unique<StreamSpeaker>([probe, level]() -> std::unique_ptr<PcmDevice> {
                if (!probe->opens(2000)) {
                    return nullptr;
                }
                std::unique_ptr<PcmDevice> device = openAlsaDevice("default");
                if (device && level) {
                    return std::make_unique<LevelledDevice>(std::move(device), level);
                }
                return device;
            }),
            std::make_unique<SystemClock>()};
#else
    (void)level;
    return {std::make_unique<NoSpeaker>(), std::make_unique<SystemClock>()};
#endif
}

} // namespace zendrak
