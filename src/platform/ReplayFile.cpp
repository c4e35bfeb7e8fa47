#include "platform/ReplayFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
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
        if (bytes.size() > limit) {
            ::close(fd);
            why = "is too large for a replay";
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

ReplayFileSink::ReplayFileSink(std::string path) : path_(std::move(path)) {
    fd_ =
        ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) {
        throw std::runtime_error(path_ + ": " + std::strerror(errno));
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
    while (!text.empty()) {
        const ssize_t put = ::write(fd_, text.data(), text.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            stop(std::strerror(put < 0 ? errno : ENOSPC));
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

void ReplayFileSink::stop(std::string_view why) {
    if (failure_.empty()) {
        failure_ = printableText(path_) + ": " + std::string(why) + " (the recording stops there)";
    }
}

} // namespace zendrak
