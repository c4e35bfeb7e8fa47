#pragma once
// Replays on disk: a whole file read at once, and a recording appended as the game goes.

#include <optional>
#include <string>
#include <string_view>

#include "console/Replay.h"

namespace zendrak {

// The bytes of the file, or the reason they could not be read ("No such file or directory",
// "is a directory", "is too large for a replay") in why.
std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit,
                                         std::string& why);

constexpr std::size_t kReplayFileLimit = 256u << 20; // bytes: far past any game played

// A recording's file, created (or emptied) when it opens. Each append is written at once, so a
// crash, a signal or a closed window leaves everything appended on disk; a failed write stops
// the recording and is said once the game ends.
class ReplayFileSink : public ReplaySink {
  public:
    // Throws std::runtime_error naming the file when it cannot be created.
    explicit ReplayFileSink(std::string path);
    ~ReplayFileSink() override;
    ReplayFileSink(const ReplayFileSink&) = delete;
    ReplayFileSink& operator=(const ReplayFileSink&) = delete;

    void append(std::string_view text) override;
    // The recording stops here for the reason given, said as a failure.
    void stop(std::string_view why);
    // Empty while every write went well, else what went wrong.
    const std::string& failure() const { return failure_; }

  private:
    std::string path_;
    int fd_ = -1;
    std::string failure_;
};

} // namespace zendrak
