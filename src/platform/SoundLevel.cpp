/*
 * Scales 16-bit frames by a percentage and feeds the wrapped device scaled copies piece by piece,
 * passing on its short writes and failures.
 */
#include "platform/SoundLevel.h"

#include <algorithm>

namespace zendrak {

void SoundLevel::apply(const std::int16_t* in, std::int16_t* out, std::size_t frames) const {
    if (muted() || volume_ == 0) {
        std::fill(out, out + frames, std::int16_t{0});
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        // The product is an int, so it cannot overflow for volumes up to 100: -32768 at 50 gives
        // -16384.
        out[i] = static_cast<std::int16_t>(in[i] * volume_ / 100);
    }
}

std::int64_t LevelledDevice::write(const std::int16_t* frames, std::size_t count) {
    if (level_->volume() == 100 && !level_->muted()) {
        return device_->write(frames, count); // the frames as rendered
    }
    std::int64_t taken = 0;
    while (static_cast<std::size_t>(taken) < count) {
        // 2400 frames go as 1024, 1024 and 352.
        const std::size_t piece = std::min(scaled_.size(), count - static_cast<std::size_t>(taken));
        level_->apply(frames + taken, scaled_.data(), piece);
        const std::int64_t wrote = device_->write(scaled_.data(), piece);
        if (wrote < 0) {
            // Frames already taken must be counted, or the caller would send them twice; the next
            // call meets the failure again.
            return taken > 0 ? taken : wrote;
        }
        taken += wrote;
        if (static_cast<std::size_t>(wrote) < piece) {
            break; // the device is full: the rest waits for the next write
        }
    }
    return taken;
}

} // namespace zendrak
