#include <array>
#include <memory>
#include <string>

#include "console/Numbers.h"
#include "game/ChampsFile.h"
#include "game/Game.h"

namespace zendrak {

namespace {

constexpr int kFirstRow = 4; // place k stands on row k + 3
constexpr std::uint8_t kRule = 196;
constexpr char kSeedName[] = "Vaxel";
constexpr std::int32_t kSeedBase = 1008540; // place k of a new table: kSeedBase - kSeedStep * k
constexpr std::int32_t kSeedStep = 1719;
constexpr int kSeedPlaces = 5;

// Places are counted within their class: Expert 1 and 2, Pro 1 to 3, Novice 1 to 5, Beginner 1
// to 10.
struct PlaceClass {
    int lastPlace;
    const char* title;
};
constexpr PlaceClass kClasses[] = {{2, "Expert"}, {5, "Pro"}, {10, "Novice"}, {20, "Beginner"}};

std::string placeTitle(int place) {
    int first = 1;
    for (const PlaceClass& c : kClasses) {
        if (place <= c.lastPlace) {
            return c.title + numberText(static_cast<std::int32_t>(place - first + 1));
        }
        first = c.lastPlace + 1;
    }
    return {};
}

// Length divided by 15, to the nearest whole number; more than 20 counts as 20.
int recordCount(std::int64_t length) {
    const std::int64_t count = (length + static_cast<std::int64_t>(kRecordSize / 2)) /
                               static_cast<std::int64_t>(kRecordSize);
    return static_cast<int>(count > kPlaces ? kPlaces : count);
}

std::string trimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Holds the file's lock for one block; the lock goes with the block, failure or not.
class HeldLock {
  public:
    HeldLock(ChampsFile& file, bool exclusive) : file_(file) { file_.lock(exclusive); }
    ~HeldLock() { file_.unlock(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

  private:
    ChampsFile& file_;
};

void drawFrame(Console& con) {
    con.setColor(15, 1, 0);
    con.clearScreen();
    con.moveCursor(1, 35);
    con.putLine("Champs Row");
    const std::string rule(kCols, static_cast<char>(kRule));
    con.moveCursor(2, 1);
    con.putLine(rule);
    con.moveCursor(24, 1);
    con.putText(rule);
}

// All five places in one write: a game cut short while it seeds leaves no table, which the
// next game seeds, or the whole one, never a short table that would stay short.
void seed(ChampsFile& file) {
    std::array<ChampionRecord, kSeedPlaces> table;
    for (int k = 1; k <= kSeedPlaces; ++k) {
        ChampionRecord& record = table[static_cast<std::size_t>(k - 1)];
        record.setName(kSeedName);
        record.setScore(numberText(kSeedBase - kSeedStep * k));
    }
    file.writeTable(table);
}

} // namespace

void Game::enterChampion(ChampsFile& file) {
    for (int k = 1; k <= kPlaces; ++k) {
        ChampionRecord record = file.read(k);
        if (state.score == 0) {
            return;
        }
        if (textValue(record.scoreField()) <= state.score) {
            replacedMark_[static_cast<std::size_t>(k - 1)] = true;
            record.setScore(numberText(state.score));
            record.setName(state.playerName);
            file.write(k, record);
            return;
        }
    }
}

void Game::drawChampions(ChampsFile& file) {
    for (int k = 1; k <= kPlaces; ++k) {
        const int row = k + kFirstRow - 1;
        const ChampionRecord record = file.read(k);
        bool& mark = replacedMark_[static_cast<std::size_t>(k - 1)];
        if (mark) {
            con_.setColor(7);
            con_.moveCursor(row, 63);
            con_.putText("Replaced");
        }
        con_.moveCursor(row, 20);
        con_.setColor(9);
        con_.putNumber(static_cast<std::int32_t>(k));
        if (textValue(record.scoreField()) != 0) {
            con_.moveCursor(row, 25);
            con_.setColor(15);
            con_.putText(trimSpaces(record.nameField()));
            con_.moveCursor(row, 35);
            con_.setColor(14);
            con_.putText(record.scoreField());
        }
        con_.moveCursor(row, 52);
        con_.setColor(0);
        con_.putText(placeTitle(k));
    }
}

void Game::runChampions() {
    ChampsFile& file = champsFile();
    const bool show = state.recordOnly != 1;
    try {
        file.open();
        {
            // From the count to the entry, so that two games never seed over each other or
            // both take the same place.
            const HeldLock hold(file, true);
            const int count = recordCount(file.length());
            if (show) {
                drawFrame(con_);
            }
            if (count == 0) {
                seed(file);
            }
            enterChampion(file);
        }
        if (!show) {
            state.recordOnly = 0;
            return;
        }
        const HeldLock hold(file, false);
        drawChampions(file);
    } catch (const ChampsFailure& failure) {
        con_.fail(failure.message, failure.report.empty() ? failure.message : failure.report);
    }
    con_.moveCursor(25, 2);
    con_.putText("Any key"); // in the colour of the last place title
    replacedMark_.fill(false);
    con_.setColor(2, 0);
    con_.waitKey(Prompt::kChampions);
}

} // namespace zendrak
