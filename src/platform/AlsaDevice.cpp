#include "platform/AlsaDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zendrak {

namespace {

// How far silence runs ahead of the frames played. Through PulseAudio 15 ms plays without
// underruns with four busy loops on the machine (10 ms did not), and keeps a key to its first
// sample under 25 ms.
constexpr snd_pcm_uframes_t kLatencyFrames = 48000 * 15 / 1000;
// The device's buffer: room for the tones written 100 ms ahead, and more. The audio thread keeps
// time on the clock, not on the device's periods, but a period is also what PulseAudio waits
// for before it plays again after running dry (its prebuffer): no longer than the latency. With
// 50 ms the opening sweep stopped for good after its first 54 ms; 15 ms plays it whole.
constexpr unsigned kBufferMicros = 200000;
constexpr unsigned kPeriodMicros = 15000;
// The frames written at a time: 2.5 ms.
constexpr snd_pcm_uframes_t kChunkFrames = 120;

// ALSA prints its complaints on stderr, which is the player's terminal.
void quiet(const char*, int, const char*, int, const char*, ...) {}

class AlsaDevice final : public PcmDevice {
  public:
    AlsaDevice(snd_pcm_t* pcm, std::size_t buffer, std::size_t chunk, std::size_t latency)
        : pcm_(pcm), buffer_(buffer), chunk_(chunk), latency_(latency),
          rewinds_(takesFramesBack(pcm)) {}
    ~AlsaDevice() override {
        snd_pcm_close(pcm_);
        snd_config_update_free_global();
    }
    AlsaDevice(const AlsaDevice&) = delete;
    AlsaDevice& operator=(const AlsaDevice&) = delete;

    std::size_t bufferFrames() const override { return buffer_; }
    std::size_t chunkFrames() const override { return chunk_; }
    std::size_t latencyFrames() const override { return latency_; }

    std::int64_t waitForRoom(int timeoutMs) override {
        snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
        if (room >= 0 && static_cast<std::size_t>(room) < chunk_) {
            const int ready = snd_pcm_wait(pcm_, timeoutMs);
            room = ready < 0 ? ready : snd_pcm_avail_update(pcm_);
        }
        if (room < 0) {
            return recover(static_cast<int>(room)) ? 0 : -1;
        }
        return room;
    }

    std::int64_t write(const std::int16_t* frames, std::size_t count) override {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, frames, count);
        if (n >= 0) {
            failures_ = 0;
            return n;
        }
        if (n == -EAGAIN) {
            return 0;
        }
        return recover(static_cast<int>(n)) ? 0 : -1;
    }

    void drop() override {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

    bool rewinds() const override { return rewinds_; }

    std::int64_t rewind(std::size_t count) override {
        const snd_pcm_sframes_t can = snd_pcm_rewindable(pcm_);
        if (can < 0) {
            return recover(static_cast<int>(can)) ? 0 : -1;
        }
        const auto frames = std::min<snd_pcm_uframes_t>(count, static_cast<snd_pcm_uframes_t>(can));
        if (frames == 0) {
            return 0;
        }
        const snd_pcm_sframes_t back = snd_pcm_rewind(pcm_, frames);
        if (back < 0) {
            return recover(static_cast<int>(back)) ? 0 : -1;
        }
        return back;
    }

  private:
    // A card's own device and ALSA's null device take back what they hold exactly. The pulse
    // plugin's rewind is unreliable (its room is miscounted after one), and the plugins between
    // the game and a card (rate conversion, mixing) take back an estimate at best, so silence
    // through them goes only the latency ahead.
    static bool takesFramesBack(snd_pcm_t* pcm) {
        const snd_pcm_type_t type = snd_pcm_type(pcm);
        return type == SND_PCM_TYPE_HW || type == SND_PCM_TYPE_NULL;
    }

    // An underrun or a suspend: start again quietly. Anything else, or a device that keeps
    // failing, is gone.
    bool recover(int error) { return snd_pcm_recover(pcm_, error, 1) >= 0 && ++failures_ <= 8; }

    snd_pcm_t* pcm_;
    std::size_t buffer_;
    std::size_t chunk_;
    std::size_t latency_;
    bool rewinds_;
    int failures_ = 0;
};

} // namespace

AlsaProbe::AlsaProbe(const char* name) {
    int result[2];
    if (pipe2(result, O_CLOEXEC) < 0) {
        return;
    }
    child_ = fork();
    if (child_ == 0) {
        // Alone in the child: nothing of it reaches the player's screen or the game, and it
        // ends with the game or after a few seconds, whatever holds it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        signal(SIGALRM, SIG_DFL);
        alarm(5);
        ::close(result[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        snd_lib_error_set_handler(quiet);
        snd_pcm_t* pcm = nullptr;
        const char opened =
            snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0 ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(result[1], &opened, 1);
        _exit(0);
    }
    ::close(result[1]);
    if (child_ < 0) {
        ::close(result[0]);
        return;
    }
    answer_ = result[0];
}

AlsaProbe::~AlsaProbe() {
    end();
}

void AlsaProbe::end() {
    if (child_ > 0) {
        kill(child_, SIGKILL);
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
    if (answer_ >= 0) {
        ::close(answer_);
        answer_ = -1;
    }
}

bool AlsaProbe::opens(int timeoutMs) {
    if (asked_) {
        return opened_;
    }
    char opened = 0;
    if (answer_ >= 0) {
        pollfd ready{answer_, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) != 1 || ::read(answer_, &opened, 1) != 1) {
            opened = 0;
        }
    }
    end();
    asked_ = true;
    opened_ = opened == 1;
    return opened_;
}

namespace {

// 48 kHz mono 16-bit frames written in turn, the buffer and period asked for, the stream started
// by its first frame (the game writes only what is to be heard soon) and a wait ended by a
// chunk's room. Returns the buffer's frames, 0 when the device will not have it.
snd_pcm_uframes_t configure(snd_pcm_t* pcm) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = 48000;
    unsigned bufferMicros = kBufferMicros;
    unsigned periodMicros = kPeriodMicros;
    snd_pcm_uframes_t buffer = 0;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 || snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, 1) < 0 ||
        snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 || rate != 48000 ||
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferMicros, nullptr) < 0 ||
        snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodMicros, nullptr) < 0 ||
        snd_pcm_hw_params(pcm, hw) < 0 || snd_pcm_hw_params_get_buffer_size(hw, &buffer) < 0) {
        return 0;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
        snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) < 0 ||
        snd_pcm_sw_params_set_avail_min(pcm, sw, kChunkFrames) < 0 ||
        snd_pcm_sw_params(pcm, sw) < 0) {
        return 0;
    }
    return buffer;
}

} // namespace

std::unique_ptr<PcmDevice> openAlsaDevice(const char* name) {
    snd_lib_error_set_handler(quiet);
    snd_pcm_t* pcm = nullptr;
    // A busy card must not hang the audio thread: it never waits on the device unbounded.
    if (snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        snd_config_update_free_global();
        return nullptr;
    }
    const snd_pcm_uframes_t buffer = configure(pcm);
    if (buffer < 2 * kChunkFrames) {
        snd_pcm_close(pcm);
        snd_config_update_free_global();
        return nullptr;
    }
    return std::make_unique<AlsaDevice>(pcm, buffer, kChunkFrames,
                                        std::min(kLatencyFrames, buffer - kChunkFrames));
}

} // namespace zendrak
