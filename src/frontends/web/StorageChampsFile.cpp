/*
 * Carries champion records between the game and the page's ZendrakPage.champs, one record at its
 * byte offset or the whole table in one write. Answers from the page pass through check(), which
 * returns on 0 and throws ChampsFailure otherwise. No state is kept here and reads and writes take
 * no lock themselves, so locking is left to the caller.
 */
#include "frontends/web/StorageChampsFile.h"

#include <cerrno>

#include <emscripten.h>

// Each call answers 0, or what went wrong as champions.js counts it: 1 the storage may not be used,
// 2 it is full, 3 another tab holds the lock too long, 4 anything else.
// clang-format off
EM_JS(int, storageOpen, (), { return ZendrakPage.champs.open(); });
EM_JS(double, storageLength, (), { return ZendrakPage.champs.length(); });
// subarray is a view of the program's own memory, so bytes the page puts there land in `out`; a
// slice would fill a copy.
EM_JS(int, storageRead, (double offset, std::uint8_t* out, int count), {
    return ZendrakPage.champs.read(offset, HEAPU8.subarray(out, out + count));
});
EM_JS(int, storageWrite, (double offset, const std::uint8_t* bytes, int count), {
    return ZendrakPage.champs.write(offset, HEAPU8.slice(bytes, bytes + count));
});
// Suspends the program until the page's promise settles, so other browser events can run before it
// returns.
EM_ASYNC_JS(int, storageLock, (int exclusive), {
    return await ZendrakPage.champs.lock(exclusive != 0);
});
EM_JS(void, storageUnlock, (), { ZendrakPage.champs.unlock(); });
// clang-format on

namespace zendrak::web {

namespace {

void check(int answer) {
    if (answer == 0) {
        return;
    }
    const int error = answer == 1 ? EACCES : answer == 2 ? ENOSPC : answer == 3 ? EWOULDBLOCK : EIO;
    throw ChampsFailure{champsFailureMessage(error), {}};
}

// Places count from 1: with 15-byte records, place 3 starts at byte 30.
double recordOffset(int place) {
    return static_cast<double>(place - 1) * static_cast<double>(kRecordSize);
}

} // namespace

void StorageChampsFile::open() {
    check(storageOpen());
}

std::int64_t StorageChampsFile::length() {
    const double bytes = storageLength();
    // A negative length is an error code negated: -2 goes to check() as 2 and throws with ENOSPC.
    if (bytes < 0) {
        check(static_cast<int>(-bytes));
    }
    return static_cast<std::int64_t>(bytes);
}

ChampionRecord StorageChampsFile::read(int place) {
    ChampionRecord record;
    auto* bytes = reinterpret_cast<std::uint8_t*>(record.bytes.data());
    check(storageRead(recordOffset(place), bytes, static_cast<int>(kRecordSize)));
    return record;
}

void StorageChampsFile::write(int place, const ChampionRecord& record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.bytes.data());
    check(storageWrite(recordOffset(place), bytes, static_cast<int>(kRecordSize)));
}

void StorageChampsFile::writeTable(std::span<const ChampionRecord> records) {
    TableBytes table{};
    const std::size_t size = packTable(records, table);
    check(storageWrite(0, reinterpret_cast<const std::uint8_t*>(table.data()),
                       static_cast<int>(size)));
}

void StorageChampsFile::lock(bool exclusive) {
    check(storageLock(exclusive ? 1 : 0));
}

void StorageChampsFile::unlock() {
    storageUnlock();
}

} // namespace zendrak::web
