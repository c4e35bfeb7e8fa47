#pragma once
// The champions table in the browser's storage: the same 15-byte records as the file CHAMPS,
// one byte a character of the stored text, under one key for every tab of the page's origin.
// The lock is a Web Lock of that name, held across the page's tabs as flock holds the file.

#include "game/ChampsFile.h"

namespace zendrak::web {

class StorageChampsFile : public ChampsFile {
  public:
    void open() override;
    std::int64_t length() override;
    ChampionRecord read(int place) override;
    void write(int place, const ChampionRecord& record) override;
    void writeTable(std::span<const ChampionRecord> records) override; // one stored text
    void lock(bool exclusive) override;
    void unlock() override;
};

} // namespace zendrak::web
