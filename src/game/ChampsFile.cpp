/*
 * Packs champion places into fixed-width records, reads scores back as numbers, holds a table in
 * memory and words file errors for the player. The setters write padded text, which textValue
 * later parses, giving 0 where no digits stand. The in-memory file grows on a write past its end,
 * while a read there leaves code 0.
 */
#include "game/ChampsFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace zendrak {

namespace {

// The fill clears whatever an earlier, longer text left behind: "Vaxel" in 7 bytes becomes five
// letters and two spaces. No terminating zero is written.
void setField(char* field, std::size_t width, std::string_view text) {
    const std::size_t n = std::min(width, text.size());
    std::copy_n(text.begin(), n, field);
    std::fill(field + n, field + width, ' ');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Place must be at least 1, since 0 would wrap to a huge offset. Place 20 starts at byte 285.
std::size_t recordOffset(int place) {
    return static_cast<std::size_t>(place - 1) * kRecordSize;
}

} // namespace

void ChampionRecord::setName(std::string_view text) {
    setField(bytes.data(), kNameWidth, text);
}

void ChampionRecord::setScore(std::string_view text) {
    setField(bytes.data() + kNameWidth, kScoreWidth, text);
}

// Parsing stops at the first character that does not fit, so the padding after a score does not
// matter: "12.5E2  " gives 12.5 * 100 = 1250.
double textValue(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n')) {
        ++i;
    }
    double sign = 1;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        sign = field[i] == '-' ? -1 : 1;
        ++i;
    }
    double value = 0;
    bool digits = false;
    for (; i < field.size() && isDigit(field[i]); ++i) {
        value = value * 10 + (field[i] - '0');
        digits = true;
    }
    if (i < field.size() && field[i] == '.') {
        double scale = 0.1;
        for (++i; i < field.size() && isDigit(field[i]); ++i) {
            value += (field[i] - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (!digits) {
        return 0;
    }
    // An exponent counts only when digits follow its letter (and its sign).
    if (i < field.size() &&
        (field[i] == 'E' || field[i] == 'e' || field[i] == 'D' || field[i] == 'd')) {
        std::size_t j = i + 1;
        int expSign = 1;
        if (j < field.size() && (field[j] == '+' || field[j] == '-')) {
            expSign = field[j] == '-' ? -1 : 1;
            ++j;
        }
        if (j < field.size() && isDigit(field[j])) {
            int exponent = 0;
            for (; j < field.size() && isDigit(field[j]); ++j) {
                // The cap keeps a long run of digits from overflowing the int; 10 to the 9999th is
                // already infinite as a double, so larger exponents change nothing.
                exponent = std::min(exponent * 10 + (field[j] - '0'), 9999);
            }
            // 0 with a huge exponent ("0e999") is 0 times an infinity, which is no number: it
            // counts as 0, as every field that spells no number does.
            value *= std::pow(10.0, expSign * exponent);
            if (std::isnan(value)) {
                return 0;
            }
        }
    }
    return sign * value;
}

ChampionRecord MemoryChampsFile::read(int place) {
    ChampionRecord record;
    const std::size_t offset = recordOffset(place);
    // A record cut off by the end is read in part: with 20 bytes stored, place 2 gets five and
    // keeps code 0 in the other ten.
    for (std::size_t i = 0; i < kRecordSize && offset + i < bytes_.size(); ++i) {
        record.bytes[i] = bytes_[offset + i];
    }
    return record;
}

void MemoryChampsFile::write(int place, const ChampionRecord& record) {
    ++writes;
    const std::size_t offset = recordOffset(place);
    // Skipped places become code 0: writing place 3 to an empty file makes 45 bytes, the first 30
    // of them filler.
    if (bytes_.size() < offset + kRecordSize) {
        bytes_.resize(offset + kRecordSize, '\0');
    }
    std::copy(record.bytes.begin(), record.bytes.end(), bytes_.begin() + static_cast<long>(offset));
}

std::size_t packTable(std::span<const ChampionRecord> records, TableBytes& out) {
    // Dropping records beyond the 20th keeps the copy inside out.
    const std::size_t count = std::min(records.size(), static_cast<std::size_t>(kPlaces));
    for (std::size_t k = 0; k < count; ++k) {
        std::copy(records[k].bytes.begin(), records[k].bytes.end(),
                  out.begin() + static_cast<long>(k * kRecordSize));
    }
    return count * kRecordSize;
}

void MemoryChampsFile::writeTable(std::span<const ChampionRecord> records) {
    ++writes;
    TableBytes table{};
    const std::size_t size = packTable(records, table);
    // Only growth happens here: five records replace the first 75 bytes, and longer contents keep
    // their tail.
    if (bytes_.size() < size) {
        bytes_.resize(size, '\0');
    }
    std::copy(table.begin(), table.begin() + static_cast<long>(size), bytes_.begin());
}

std::string champsFailureMessage(int error) {
    // EWOULDBLOCK equals EAGAIN on Linux, so a separate EAGAIN case would not compile there.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return "Permission denied";
    case EISDIR:
    case EWOULDBLOCK:
    case EBUSY:
        return "Path/File access error";
    case EMFILE:
    case ENFILE:
        return "Too many files";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Disk full";
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ETIMEDOUT:
        return "Disk not ready";
    case EUCLEAN:
    case EMEDIUMTYPE:
        return "Disk-media error";
    default:
        return "Device I/O error";
    }
}

} // namespace zendrak
