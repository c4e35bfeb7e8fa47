#include "platform/ReplayFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zendrak {

std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit,
                                         std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat about {};
    // Opening a directory read-only succeeds, so it is caught here, before the first read.
    if (::fstat(fd, &about) == 0 && S_ISDIR(about.st_mode)) {
        ::close(fd);
        why = "is a directory, not a replay";
        return std::nullopt;
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
        // Counts bytes read, not st_size, so a pipe is bounded too; exactly limit bytes still
        // pass.
        if (bytes.size() > limit) {
            ::close(fd);
            why = "is too large for a replay";
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

namespace {

// What a path names: the file's device and inode when it exists, else where it would be made.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string place;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identify(const std::string& path) {
    namespace fs = std::filesystem;
    std::string at = path;
    // A symlink to a missing file makes the file where it points: follow it there (as many
    // links as the system would).
    for (int links = 0; links < 40; ++links) {
        struct stat about {};
        if (::stat(at.c_str(), &about) == 0) {
            return {true, about.st_dev, about.st_ino, {}};
        }
        if (::lstat(at.c_str(), &about) != 0 || !S_ISLNK(about.st_mode)) {
            break;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(at, error);
        if (error) {
            break;
        }
        at = (target.is_absolute() ? target : fs::path(at).parent_path() / target).string();
    }
    std::error_code error;
    fs::path place = fs::weakly_canonical(fs::absolute(at, error), error);
    return {false, 0, 0, error ? at : place.string()};
}

} // namespace

bool sameFile(const std::string& a, const std::string& b) {
    return identify(a) == identify(b);
}

ReplayFileSink::ReplayFileSink(std::string path) : path_(std::move(path)) {
    const auto refuse = [this](std::string_view why) {
        throw RecordingRefused{printableText(path_) + ": " + std::string(why)};
    };
    // Not emptied before the lock is held: a file another game records to is left as it is.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) {
        refuse(std::strerror(errno));
    }
    struct stat about {};
    regular_ = ::fstat(fd_, &about) == 0 && S_ISREG(about.st_mode);
    if (!regular_) {
        return; // a pipe or a device (/dev/null) is written as it is, never cut
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            refuse("another game is recording to it; --record needs a file of its own");
        }
        break; // a file system without locks: recorded as a single game would
    }
    if (::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        refuse(std::strerror(error));
    }
}

ReplayFileSink::~ReplayFileSink() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ReplayFileSink::append(std::string_view text) {
    if (!failure_.empty()) {
        return;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd_, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            const int error = put < 0 ? errno : ENOSPC;
            // Every append ends on a whole token and every line end written follows one: what
            // reached the file is kept up to the last line end in it, the rest cut back off.
            const std::size_t lineEnd = text.substr(0, done).rfind('\n');
            const std::size_t keep = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
            if (regular_ && done > keep) {
                [[maybe_unused]] const int cut =
                    ::ftruncate(fd_, written_ + static_cast<off_t>(keep));
            }
            stop(std::strerror(error));
            return;
        }
        done += static_cast<std::size_t>(put);
    }
    written_ += static_cast<off_t>(done);
}

void ReplayFileSink::stop(std::string_view why) {
    if (failure_.empty()) {
        failure_ = printableText(path_) + ": " + std::string(why) + " (the recording stops there)";
    }
}

} // namespace zendrak
