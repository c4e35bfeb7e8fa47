#pragma once
// The champions table on disk: POSIX files with an advisory lock (flock).

#include <string>

#include <sys/types.h>

#include "game/ChampsFile.h"

namespace zendrak {

// The file CHAMPS in the current directory, or at another path. A record is written whole or
// not at all: a write cut short (a full disk, a file-size limit) is cut back off the file.
// makeFolders: the folders above the file that are missing are made (for the owner alone)
// when the file is first used, as the player's data folder is.
class DiskChampsFile : public ChampsFile {
  public:
    explicit DiskChampsFile(std::string path = "CHAMPS", bool makeFolders = false);
    ~DiskChampsFile() override;
    DiskChampsFile(const DiskChampsFile&) = delete;
    DiskChampsFile& operator=(const DiskChampsFile&) = delete;

    void open() override;
    std::int64_t length() override;
    ChampionRecord read(int place) override;
    void write(int place, const ChampionRecord& record) override;
    void writeTable(std::span<const ChampionRecord> records) override;
    void lock(bool exclusive) override;
    void unlock() override;

  private:
    void close();
    // Writes the bytes at offset, cut back off the file when they do not all go, then syncs.
    void put(off_t offset, const char* bytes, std::size_t count);
    [[noreturn]] void failWith(int error) const;

    std::string path_;
    std::string where_; // the file's name and folder, for the report
    int fd_ = -1;
    bool readOnly_ = false;
    bool makeFolders_ = false;
};

} // namespace zendrak
