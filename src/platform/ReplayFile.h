#pragma once
// Replays on disk: a whole file read at once, and a recording appended as the game goes.

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "console/Replay.h"

namespace zendrak {

// The bytes of the file, or the reason they could not be read ("No such file or directory",
// "is a directory", "is too large for a replay") in why.
std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit,
                                         std::string& why);

constexpr std::size_t kReplayFileLimit = 256u << 20; // bytes: far past any game played

// Whether two paths name one file: the same device and inode where the first exists (symlinks
// followed), else the same place, where a file made at either path would be the other (the
// folders resolved, a symlink to a missing file followed to where it points).
bool sameFile(const std::string& a, const std::string& b);

// Why a recording's file cannot be used, in one line naming it.
struct RecordingRefused {
    std::string message;
};

// A recording's file, created (or emptied) when it opens, and held with a lock (flock) for as
// long as it records: a second game that would record to the same file is refused instead, and
// nothing of the first game's recording is lost. Each append is written at once, so a crash, a
// signal or a closed window leaves everything appended on disk. A write cut short (a full disk,
// a file-size limit) is cut back to the last whole line or append, so that the file always
// ends on a whole token; the recording stops there and it is said once the game ends.
class ReplayFileSink : public ReplaySink {
  public:
    // Throws RecordingRefused when the file cannot be made, or another game records to it.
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
    bool regular_ = false; // a regular file, which is locked and cut back
    off_t written_ = 0;    // bytes of whole appends on the file
    std::string failure_;
};

} // namespace zendrak
