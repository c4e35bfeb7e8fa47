#pragma once
// How loud the speaker plays: the volume of the settings (0..100 per cent of the square wave's
// peak) and the mute that Alt+M turns while playing. The game's thread turns it and the audio
// thread reads it at each write, so a mute is heard as soon as the device plays what follows.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/StreamSpeaker.h"

namespace zendrak {

class SoundLevel {
  public:
    SoundLevel(int volume, bool muted) : volume_(volume), muted_(muted) {}

    void toggleMute() { muted_.store(!muted_.load()); }
    bool muted() const { return muted_.load(); }
    int volume() const { return volume_; }

    // Frames as they are heard: scaled by the volume, or silence while muted.
    void apply(const std::int16_t* in, std::int16_t* out, std::size_t frames) const;

  private:
    const int volume_; // 0..100
    std::atomic<bool> muted_;
};

// A device whose frames are written at the level's loudness. Writes go through a fixed buffer
// of its own: nothing is allocated while it plays.
class LevelledDevice final : public PcmDevice {
  public:
    LevelledDevice(std::unique_ptr<PcmDevice> device, std::shared_ptr<const SoundLevel> level)
        : device_(std::move(device)), level_(std::move(level)) {}

    std::size_t bufferFrames() const override { return device_->bufferFrames(); }
    std::size_t chunkFrames() const override { return device_->chunkFrames(); }
    std::size_t latencyFrames() const override { return device_->latencyFrames(); }
    std::int64_t waitForRoom(int timeoutMs) override { return device_->waitForRoom(timeoutMs); }
    std::int64_t write(const std::int16_t* frames, std::size_t count) override;
    void drop() override { device_->drop(); }
    bool rewinds() const override { return device_->rewinds(); }
    std::int64_t rewind(std::size_t count) override { return device_->rewind(count); }

  private:
    std::unique_ptr<PcmDevice> device_;
    std::shared_ptr<const SoundLevel> level_;
    std::array<std::int16_t, 1024> scaled_{};
};

} // namespace zendrak
