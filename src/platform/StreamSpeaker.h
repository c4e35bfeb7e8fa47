#pragma once
// A speaker over a sound device that takes frames as it plays them. One audio thread owns the
// device: it opens it (so the game's first screen never waits for the sound library), renders
// the tones the game gives into frames and writes them. The game thread only touches the list
// of tones given, under a lock, and never waits on the device.
//
// The game keeps time on the monotonic clock, and so does the sound: a tone given for clock time
// t is heard at t plus a fixed lead. Stream frame 0 falls at the moment the stream began, so the
// frame a tone goes to follows from its time alone. When the device takes no frames for a while
// (a stalled sound server) the game goes on; the tones of that time are dropped, and the sound
// picks up where the clock then is once the device moves again (after a long stall, on the
// device opened afresh). A device that fails is given up and the speaker goes silent, with the
// same timing.
//
// The thread wakes seldom while tones stream. A tone given later never starts before the end of
// those given (the tone queue chains them), so what is given is final up to its end: the thread
// writes it up to 100 ms ahead and sleeps until 40 ms of it are left. On a device that can take
// written frames back, the silence after the tones goes as far ahead as the buffer allows (a
// short silence is kept streaming, and written at once), and a tone given in it takes back the
// silence from its frame on: it is heard one lead after its time, in the same stream. Elsewhere
// silence is written only the device's latency ahead, so a tone given in a silence is still
// heard one lead after its time; once the device holds nothing but silence after the last tone,
// a tone given starts a fresh stream at once rather than wait behind it. The game wakes the
// thread only for a tone that falls before its next wake-up.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "console/Ports.h"
#include "platform/SquareSynth.h"

namespace zendrak {

// What the audio thread needs of a sound device: 48 kHz, one channel of signed 16-bit frames,
// and no call that waits longer than it is told.
class PcmDevice {
  public:
    virtual ~PcmDevice() = default;
    // The device's own buffer, in frames: how far written frames may run ahead of those played.
    virtual std::size_t bufferFrames() const = 0;
    // The frames the audio thread writes at a time (it writes whole chunks) and the least room
    // it waits for.
    virtual std::size_t chunkFrames() const = 0;
    // How far ahead of the frames played silence is written (at most the buffer): a tone given
    // now goes in behind it, so it sets the speaker's lead, and it is what keeps the device from
    // running dry while the thread is late. Tones given are written further, as far as the
    // buffer allows.
    virtual std::size_t latencyFrames() const { return bufferFrames(); }
    // Waits at most timeoutMs for room for a chunk and returns the frames there is room for
    // (fewer than a chunk when the time ran out), recovering from underruns. -1 when the device
    // is gone for good.
    virtual std::int64_t waitForRoom(int timeoutMs) = 0;
    // Writes up to count frames without waiting; returns the frames taken, or -1 when the
    // device is gone for good.
    virtual std::int64_t write(const std::int16_t* frames, std::size_t count) = 0;
    // Stops at once, drops what is buffered, and gets ready to start again on the next write.
    virtual void drop() = 0;
    // Whether frames written and not yet played can be taken back (a card, ALSA's null device):
    // then silence is written as far ahead as the buffer goes and taken back for a tone given.
    virtual bool rewinds() const { return false; }
    // Takes back up to count of the frames written last, not yet played; returns how many it
    // took back (the next write goes in their place), or -1 when the device is gone for good.
    virtual std::int64_t rewind(std::size_t count) {
        (void)count;
        return 0;
    }
};

using PcmOpener = std::function<std::unique_ptr<PcmDevice>()>;

// The audio thread's name, as the system shows it.
constexpr char kSoundThreadName[] = "zendrak-sound";

class StreamSpeaker final : public Speaker {
  public:
    // open runs on the audio thread; a null device leaves the speaker silent. slack: how late
    // the game may give a tone that follows another and still have it heard whole.
    explicit StreamSpeaker(PcmOpener open, Nanos slack = kDefaultSlack);
    explicit StreamSpeaker(std::unique_ptr<PcmDevice> device, Nanos slack = kDefaultSlack);
    // Stops the audio thread, waiting for it at most kCloseBound: a thread held up by its
    // device is left behind, and owns everything it still uses.
    ~StreamSpeaker() override;
    StreamSpeaker(const StreamSpeaker&) = delete;
    StreamSpeaker& operator=(const StreamSpeaker&) = delete;

    void play(int frequency, Nanos start, Nanos end) override;
    void silence() override;

    enum class State { opening, playing, silent };
    State state();
    // Waits at most timeout for the device to be opened or given up.
    State waitOpened(Nanos timeout);
    // How far the sound heard lags the clock: a tone given for the clock's now is written this
    // long after now into the stream, which leaves the game the slack to give the next tone
    // before the device needs it. It is the device's latency, a chunk and the slack; 0 until the
    // device is open.
    Nanos lead();

    static constexpr Nanos kDefaultSlack = 6'000'000;
    // The longest the game's end waits for the audio thread.
    static constexpr Nanos kCloseBound = 200'000'000;
    // A device that takes no frame for this long is closed; once its close comes back it is
    // opened afresh. A device that fails, or never takes a frame, is given up.
    static constexpr Nanos kStuck = 1'000'000'000;

  private:
    struct Core;
    std::shared_ptr<Core> core_;
    std::thread thread_;
};

} // namespace zendrak
