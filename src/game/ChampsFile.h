#pragma once
// The champions file: up to 20 places of 15 bytes each, no header. Place k is the record at byte
// 15 * (k - 1): 7 bytes of name and 8 bytes of score text, both padded with spaces.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zendrak {

constexpr std::size_t kNameWidth = 7;
constexpr std::size_t kScoreWidth = 8;
constexpr std::size_t kRecordSize = kNameWidth + kScoreWidth;
constexpr int kPlaces = 20;

// One place of the table, byte for byte as it lies in the file.
struct ChampionRecord {
    std::array<char, kRecordSize> bytes{}; // code 0 where the file has no bytes

    std::string_view nameField() const { return {bytes.data(), kNameWidth}; }
    std::string_view scoreField() const { return {bytes.data() + kNameWidth, kScoreWidth}; }
    // Copies as much of the text as fits from the left and pads the rest with spaces.
    void setName(std::string_view text);
    void setScore(std::string_view text);
};

// The number a score field spells: leading spaces, tabs and line feeds skipped, then a sign,
// digits, a fraction and an exponent as far as they go. A field without digits is 0, and so is
// one whose value is no number.
double textValue(std::string_view field);

// What makes the game stop with its failure report: the message names what went wrong, in the
// game's words, for the screen; the report says it again with the file and its folder, for the
// player's shell once the game has ended ("CHAMPS in /home/ann: Permission denied").
struct ChampsFailure {
    std::string message;
    std::string report;
};

// Where the table is kept. Every operation either works or throws ChampsFailure.
class ChampsFile {
  public:
    virtual ~ChampsFile() = default;
    // Closes the file if a former call left it open, then opens it for reading and writing,
    // creating it empty when it is missing. A file that can only be read is opened that way,
    // and its first write fails.
    virtual void open() = 0;
    virtual std::int64_t length() = 0; // bytes
    // Place 1..20; bytes past the end of the file read as code 0.
    virtual ChampionRecord read(int place) = 0;
    // Writes the place, growing the file when it lies past the end. The bytes have reached the
    // file system when this returns.
    virtual void write(int place, const ChampionRecord& record) = 0;
    // Writes places 1 to records.size() (at most 20) in one piece, then as write does: a new
    // table, which a cut (a kill, a power cut, a full disk) leaves either not written or whole.
    virtual void writeTable(std::span<const ChampionRecord> records) = 0;
    // An advisory lock on the file, so that two games in one directory take turns while one
    // reads, compares and writes an entry. Shared for reading the table to show it.
    virtual void lock(bool exclusive) = 0;
    virtual void unlock() = 0;
};

// A file held in memory, for runs that must leave the disk alone (tests, the picture tool).
class MemoryChampsFile : public ChampsFile {
  public:
    MemoryChampsFile() = default;
    explicit MemoryChampsFile(std::string bytes) : bytes_(std::move(bytes)) {}

    void open() override { ++opens; }
    std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
    ChampionRecord read(int place) override;
    void write(int place, const ChampionRecord& record) override;
    void writeTable(std::span<const ChampionRecord> records) override; // counts as one write
    void lock(bool) override {}
    void unlock() override {}

    const std::string& bytes() const { return bytes_; }
    int opens = 0;
    int writes = 0;

  private:
    std::string bytes_;
};

// Places 1 to records.size() one after the other, as they lie in the file (at most 20 of
// them); returns how many bytes that is.
using TableBytes = std::array<char, kRecordSize * kPlaces>;
std::size_t packTable(std::span<const ChampionRecord> records, TableBytes& out);

// The message of the failure report for an errno value of a file operation.
std::string champsFailureMessage(int error);

} // namespace zendrak
