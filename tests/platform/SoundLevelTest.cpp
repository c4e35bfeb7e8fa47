// The volume and the mute on the way to the device: each frame at volume per cent, silence
// while muted, and a device that takes fewer frames than given told so.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/SoundLevel.h"

namespace zendrak::test {
namespace {

// A device that keeps what it is written and takes at most `room` frames a write.
class KeepingDevice : public PcmDevice {
  public:
    std::size_t bufferFrames() const override { return 4096; }
    std::size_t chunkFrames() const override { return 512; }
    std::int64_t waitForRoom(int) override { return 512; }
    std::int64_t write(const std::int16_t* frames, std::size_t count) override {
        const std::size_t taken = std::min(count, room);
        kept.insert(kept.end(), frames, frames + taken);
        room -= taken;
        return static_cast<std::int64_t>(taken);
    }
    void drop() override {}

    std::size_t room = 1'000'000;
    std::vector<std::int16_t> kept;
};

std::vector<std::int16_t> wave(std::size_t frames) {
    std::vector<std::int16_t> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = static_cast<std::int16_t>(i % 2 == 0 ? 13107 : -13107);
    }
    return out;
}

TEST(SoundLevel, FramesAtTheVolumeOrSilentWhileMuted) {
    const auto level = std::make_shared<SoundLevel>(50, false);
    auto device = std::make_unique<KeepingDevice>();
    KeepingDevice& kept = *device;
    LevelledDevice levelled(std::move(device), level);
    const std::vector<std::int16_t> frames = wave(3000); // more than one piece of the buffer
    EXPECT_EQ(levelled.write(frames.data(), frames.size()), 3000);
    ASSERT_EQ(kept.kept.size(), 3000U);
    EXPECT_EQ(kept.kept[0], 6553);
    EXPECT_EQ(kept.kept[2999], -6553);

    level->toggleMute();
    kept.kept.clear();
    EXPECT_EQ(levelled.write(frames.data(), 100), 100);
    EXPECT_EQ(kept.kept, std::vector<std::int16_t>(100, 0));
    level->toggleMute();
    kept.kept.clear();
    levelled.write(frames.data(), 2);
    EXPECT_EQ(kept.kept, (std::vector<std::int16_t>{6553, -6553}));
}

TEST(SoundLevel, ADeviceWithLessRoomTakesLess) {
    const auto level = std::make_shared<SoundLevel>(30, false);
    auto device = std::make_unique<KeepingDevice>();
    device->room = 1500;
    LevelledDevice levelled(std::move(device), level);
    const std::vector<std::int16_t> frames = wave(3000);
    EXPECT_EQ(levelled.write(frames.data(), frames.size()), 1500);
}

} // namespace
} // namespace zendrak::test
