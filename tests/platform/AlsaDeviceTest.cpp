// The sound card through ALSA, with ALSA's own file device standing in for the card.

#ifdef ZENDRAK_HAVE_ALSA

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Signal.h"
#include "platform/AlsaDevice.h"

namespace zendrak::test {
namespace {

// The tests open ALSA devices by name and check what comes back. Names that cannot open must give
// a null device, or a "no" from the probe, and leave stderr empty. The last test sends a known
// ramp through the file device and compares the file with it, frame by frame. There each write
// follows waitForRoom, and the file is read only once the device is destroyed.
TEST(AlsaDevice, ADeviceThatFailsSaysNothing) {
    for (const char* name : {"hw:97", "no_such_device"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        const bool opened = openAlsaDevice(name) != nullptr;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(opened);
        EXPECT_EQ(said, "") << "ALSA printed on the player's screen";
    }
    // The file device opens its file only when it is first written to.
    testing::internal::CaptureStderr();
    if (auto device = openAlsaDevice("file:FILE=/no/such/dir/x.raw,FORMAT=raw")) {
        const Frames frames(device->chunkFrames() * 8, 1000);
        for (int i = 0; i < 8 && device->write(frames.data(), frames.size()) >= 0; ++i) {
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "ALSA printed on the player's screen";
}

TEST(AlsaDevice, AChildTellsWhetherADeviceOpensWithoutAWord) {
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"null", true}, {"hw:97", false}, {"no_such_device", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        AlsaProbe probe(c.name);
        EXPECT_EQ(probe.opens(5000), c.opens);
        // The speaker asks again when it opens the device afresh after a stall: the same answer.
        EXPECT_EQ(probe.opens(5000), c.opens) << "asked again";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// ALSA's null device takes back frames written exactly; the file device has written them to its
// file already, so nothing is taken back there.
TEST(AlsaDevice, TakesFramesBackOnlyWhereTheDeviceCan) {
    const std::string path = testing::TempDir() + "zendrak-alsa-rewind.raw";
    const std::string file = "file:FILE=" + path + ",FORMAT=raw";
    const struct {
        const char* name;
        bool rewinds;
    } cases[] = {{"null", true}, {file.c_str(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = openAlsaDevice(c.name);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->rewinds(), c.rewinds);
        if (c.rewinds) {
            const Frames frames(4800, 1000);
            ASSERT_EQ(device->write(frames.data(), frames.size()), 4800);
            EXPECT_EQ(device->rewind(2400), 2400);
        }
    }
    std::remove(path.c_str());
}

// Silence runs 15 ms ahead of the frames played; the buffer has room for 100 ms written ahead.
TEST(AlsaDevice, WritesEveryFrameAsGivenWith15MsOfLatencyAndRoomFor100MsAhead) {
    const std::string path = testing::TempDir() + "zendrak-alsa-device.raw";
    std::remove(path.c_str());
    Frames given(14400);
    for (std::size_t i = 0; i < given.size(); ++i) {
        given[i] = static_cast<std::int16_t>(static_cast<int>(i % 2000) * 16 - 16000);
    }
    {
        const std::string name = "file:FILE=" + path + ",FORMAT=raw";
        auto device = openAlsaDevice(name.c_str());
        ASSERT_NE(device, nullptr);
        EXPECT_NEAR(static_cast<double>(device->latencyFrames()), 720, 240);
        EXPECT_GT(device->chunkFrames(), 0u);
        EXPECT_GE(device->bufferFrames(), 4800 + device->chunkFrames());
        // Written without waiting, as the device has room.
        for (std::size_t at = 0; at < given.size();) {
            const std::int64_t room = device->waitForRoom(100);
            ASSERT_GE(room, 0);
            const std::size_t n = std::min(static_cast<std::size_t>(room), given.size() - at);
            const std::int64_t taken = device->write(given.data() + at, n);
            ASSERT_GE(taken, 0);
            at += static_cast<std::size_t>(taken);
        }
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    // The file device writes whole periods (50 ms); the last part period may be held back and
    // dropped.
    ASSERT_GE(bytes.size(), 2 * (given.size() - 2400));
    ASSERT_LE(bytes.size(), 2 * given.size());
    Frames got(bytes.size() / 2);
    for (std::size_t i = 0; i < got.size(); ++i) {
        got[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    EXPECT_TRUE(std::equal(got.begin(), got.end(), given.begin()));
}

} // namespace
} // namespace zendrak::test

#endif
