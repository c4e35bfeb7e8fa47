// Which speaker the game gets: ALSA's default device when it opens, the silent speaker on the
// monotonic clock when it does not. ALSA finds its default device in $HOME/.asoundrc, so each
// case points HOME at a folder of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "Signal.h"
#include "console/ToneQueue.h"
#include "platform/Speaker.h"
#include "platform/StreamSpeaker.h"

namespace zendrak::test {
namespace {

// Runs openSound against a chosen ALSA configuration and checks what comes out. A case writes its
// configuration with asoundrc before it calls openSound, since the device is looked up from there.
// One case names a card that should not exist and times the clock; the other captures a tone in a
// file and measures it.
class OpenSound : public testing::Test {
  protected:
    void SetUp() override {
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* home = std::getenv("HOME")) {
            savedHome_ = home;
        }
        home_ = std::filesystem::path(testing::TempDir()) /
                ("zendrak-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", savedHome_.c_str(), 1);
        std::filesystem::remove_all(home_);
    }
    void asoundrc(const std::string& text) { std::ofstream(home_ / ".asoundrc") << text; }

    std::filesystem::path home_;
    std::string savedHome_;
};

TEST_F(OpenSound, NoCardLeavesTheSpeakerSilentOnTheMonotonicClock) {
    asoundrc("pcm.!default {\n  type hw\n  card 97\n}\n");
    testing::internal::CaptureStderr();
    Sound sound = openSound();
#ifdef ZENDRAK_HAVE_ALSA
    // With ALSA built in, the speaker is a StreamSpeaker even without a card; silence is one of
    // its states.
    auto* speaker = dynamic_cast<StreamSpeaker*>(sound.speaker.get());
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->waitOpened(2'000'000'000), StreamSpeaker::State::silent);
#else
    EXPECT_NE(dynamic_cast<NoSpeaker*>(sound.speaker.get()), nullptr);
#endif
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Tones keep their time without a card: the foreground waits still wait.
    ToneQueue queue(*sound.clock, *sound.speaker, nullptr);
    const Nanos start = sound.clock->now();
    queue.play(440, 1);
    queue.play(440, 1);
    // Two ticks are queued but just one, about 55 ms, is required, so the second play may return
    // while its tone still runs.
    EXPECT_GE(sound.clock->now() - start, static_cast<Nanos>(1e9 / 18.2));
}

#ifdef ZENDRAK_HAVE_ALSA
TEST_F(OpenSound, TheDefaultDeviceIsPlayedThroughTheAudioThread) {
    const auto wav = home_ / "played.raw";
    asoundrc("pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" + wav.string() +
             "\"\n  format \"raw\"\n}\n");
    {
        // The inner block destroys the queue and then the sound before the file is read.
        Sound sound = openSound();
        auto* speaker = dynamic_cast<StreamSpeaker*>(sound.speaker.get());
        ASSERT_NE(speaker, nullptr);
        ASSERT_EQ(speaker->waitOpened(2'000'000'000), StreamSpeaker::State::playing);
        ToneQueue queue(*sound.clock, *sound.speaker, nullptr);
        queue.play(1000, 2);
        // The lead delays the tone in the output, so the wait covers it, plus 200 ms of margin.
        sound.clock->sleepUntil(queue.end() + speaker->lead() + 200'000'000);
    }
    std::ifstream in(wav, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    Frames f(bytes.size() / 2);
    for (std::size_t i = 0; i < f.size(); ++i) {
        // Low byte first: E8 03 gives 1000. Without the unsigned casts a low byte of E8 would
        // sign-extend and overwrite the high byte.
        f[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    const Sounding s = sounding(f);
    // Two ticks last about 110 ms, within three frames.
    EXPECT_NEAR(static_cast<double>(s.end - s.begin), 2 / 18.2 * kSampleRate, 3);
    EXPECT_NEAR(pitch(f, s.begin, s.end), 1000, 10);
}
#endif

} // namespace
} // namespace zendrak::test
