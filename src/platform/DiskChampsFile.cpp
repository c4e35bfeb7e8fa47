#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DiskChampsFile.h"

namespace zendrak {

namespace {

// Another game holds the lock only while it enters one score, a few milliseconds; a lock held
// longer than this belongs to something stuck, and the player is told instead of waiting on.
constexpr auto kLockPatience = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(10);

off_t recordOffset(int place) {
    return static_cast<off_t>(place - 1) * kRecordSize;
}

// "CHAMPS in /home/ann": the name as given, in the folder it lies in, made absolute from the
// current directory, as the player would look for it.
std::string placeOf(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path given(path);
    std::string name = given.filename().string();
    if (name.empty()) {
        name = path;
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(given, error);
    if (error) {
        return name + " in the current directory";
    }
    return name + " in " + absolute.lexically_normal().parent_path().string();
}

// Makes each missing folder above path, from the top down, with the owner's rights alone; one
// that already exists is left as it is. Returns 0 or the error of the folder that failed.
int makeFoldersAbove(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

} // namespace

// A write past a file-size limit fails (EFBIG) and is told as "Disk full" only while the signal
// is ignored, which the program does once at its start.
DiskChampsFile::DiskChampsFile(std::string path, bool makeFolders)
    : path_(std::move(path)), where_(placeOf(path_)), makeFolders_(makeFolders) {}

void DiskChampsFile::failWith(int error) const {
    const std::string message = champsFailureMessage(error);
    throw ChampsFailure{message, where_ + ": " + message};
}

DiskChampsFile::~DiskChampsFile() {
    close();
}

void DiskChampsFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    readOnly_ = false;
}

void DiskChampsFile::open() {
    close();
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno == ENOENT && makeFolders_) {
        if (const int made = makeFoldersAbove(path_); made != 0) {
            failWith(made);
        }
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd_ >= 0) {
        return;
    }
    const int error = errno;
    if (error == ENOSPC || error == EDQUOT) {
        // The folder has room for no new file (no free inode): not a full disk.
        failWith(EMFILE);
    }
    if (error == EACCES || error == EPERM || error == EROFS) {
        // A table that may be read but not written is still shown; its first write fails.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
                ::close(fd);
                failWith(EISDIR);
            }
            fd_ = fd;
            readOnly_ = true;
            return;
        }
    }
    failWith(error);
}

std::int64_t DiskChampsFile::length() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        failWith(errno);
    }
    return static_cast<std::int64_t>(info.st_size);
}

ChampionRecord DiskChampsFile::read(int place) {
    ChampionRecord record;
    std::size_t got = 0;
    while (got < kRecordSize) {
        const ssize_t n = ::pread(fd_, record.bytes.data() + got, kRecordSize - got,
                                  recordOffset(place) + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWith(errno);
        }
        if (n == 0) {
            break; // the rest of the place lies past the end: code 0, as the record starts
        }
        got += static_cast<std::size_t>(n);
    }
    return record;
}

void DiskChampsFile::write(int place, const ChampionRecord& record) {
    put(recordOffset(place), record.bytes.data(), kRecordSize);
}

void DiskChampsFile::writeTable(std::span<const ChampionRecord> records) {
    TableBytes table{};
    const std::size_t size = packTable(records, table);
    put(0, table.data(), size);
}

void DiskChampsFile::put(off_t offset, const char* bytes, std::size_t count) {
    if (readOnly_) {
        failWith(EACCES);
    }
    const std::int64_t before = length();
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pwrite(fd_, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Not written in full: what of it reached the file goes again, so that the file
            // ends where it did, on the last whole record.
            const int error = n < 0 ? errno : ENOSPC;
            if (done > 0 && length() > before) {
                [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(before));
            }
            failWith(error);
        }
        done += static_cast<std::size_t>(n);
    }
    // The entry is on the disk before the game goes on: a power cut after "Replaced" keeps it,
    // and a disk that fails on the way says so here, not never.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        failWith(errno);
    }
}

void DiskChampsFile::lock(bool exclusive) {
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    const int how = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd_, how) != 0) {
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == ENOLCK || error == EOPNOTSUPP) {
            return; // a file system without locks: go on as a single game would
        }
        if (error != EWOULDBLOCK) {
            failWith(error);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            failWith(EWOULDBLOCK);
        }
        std::this_thread::sleep_for(kLockRetry);
    }
}

void DiskChampsFile::unlock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
    }
}

} // namespace zendrak
