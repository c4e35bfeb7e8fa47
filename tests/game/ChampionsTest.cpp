#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <vector>

#include "ChampsFixture.h"
#include "platform/DiskChampsFile.h"
#include "support/CaseName.h"

namespace zendrak::test {
namespace {

class Champions : public ::testing::Test {
  protected:
    // Enters the score at the end of a game: nothing shown, no key awaited.
    void record(double score, const std::string& name = "Ace") {
        game.state.score = score;
        game.state.playerName = name;
        game.state.recordOnly = 1;
        game.runChampions();
    }
    // Shows the table from the level pause; one key closes it.
    void display(double score = 0, const std::string& name = "Ace") {
        game.state.score = score;
        game.state.playerName = name;
        game.state.recordOnly = 0;
        h.keys.push('x');
        game.runChampions();
    }
    const Screen& screen() { return h.console.screen(); }
    std::string bytes() { return readBytes(path); }

    TempDir dir;
    std::string path = dir.path() + "/CHAMPS";
    DiskChampsFile file{path};
    Headless h;
    Game game{h.console, file};
};

TEST_F(Champions, FirstVisitSeedsTheFileAndShowsTheTable) {
    display();
    EXPECT_EQ(bytes(), seededTable());
    const Screen& s = screen();
    EXPECT_EQ(textAt(s, 1, 35, 10), "Champs Row") << dump(s);
    EXPECT_EQ(rowText(s, 2), std::string(80, '\xC4')) << dump(s);
    EXPECT_EQ(rowText(s, 24), std::string(80, '\xC4')) << dump(s);
    EXPECT_EQ(rowText(s, 3), std::string(80, ' ')) << dump(s);
    EXPECT_EQ(textAt(s, 25, 1, 9), " Any key ") << dump(s);

    struct Row {
        int place;
        std::string number, name, score, title;
    };
    const Row rows[] = {
        {1, " 1 ", "Vaxel  ", " 1006821", "Expert 1"},
        {2, " 2 ", "Vaxel  ", " 1005102", "Expert 2"},
        {3, " 3 ", "Vaxel  ", " 1003383", "Pro 1"},
        {5, " 5 ", "Vaxel  ", " 999945 ", "Pro 3"},
        {6, " 6 ", "       ", "        ", "Novice 1"},
        {10, " 10 ", "       ", "        ", "Novice 5"},
        {11, " 11 ", "       ", "        ", "Beginner 1"},
        {20, " 20 ", "       ", "        ", "Beginner 10"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("place " + std::to_string(r.place));
        const int row = r.place + 3;
        EXPECT_EQ(textAt(s, row, 20, static_cast<int>(r.number.size())), r.number) << dump(s);
        EXPECT_EQ(textAt(s, row, 25, 7), r.name) << dump(s);
        EXPECT_EQ(textAt(s, row, 35, 8), r.score) << dump(s);
        EXPECT_EQ(textAt(s, row, 52, static_cast<int>(r.title.size())), r.title) << dump(s);
        EXPECT_EQ(textAt(s, row, 63, 8), "        ") << dump(s); // no mark
        EXPECT_EQ(s.cell(row, 21).fg, 9);
        EXPECT_EQ(s.cell(row, 52).fg, 0);
        EXPECT_EQ(s.cell(row, 52).bg, 1);
    }
    EXPECT_EQ(s.cell(4, 25).fg, 15);
    EXPECT_EQ(s.cell(4, 36).fg, 14);
    EXPECT_EQ(s.cell(25, 2).fg, 0); // in the colour of the last title
    EXPECT_EQ(s.cell(25, 80).bg, 1);
    EXPECT_EQ(s.cursorRow(), 25);
    EXPECT_EQ(s.cursorCol(), 9);
    EXPECT_EQ(s.blankCell().fg, 2); // the set-up redraws the playfield in green on black
    EXPECT_EQ(s.blankCell().bg, 0);
    EXPECT_EQ(h.keys.left(), 0u);
}

// Each case enters one score at the end of a game into a file as it was left, then checks the
// file byte for byte.
struct EntryCase {
    const char* what;
    bool exists;
    std::string before;
    double score;
    std::string name;
    std::string after;
};

// How ctest names a case (gtest would print its bytes, pointers and all).
void PrintTo(const EntryCase& c, std::ostream* out) {
    *out << c.what;
}

class ChampionsEntry : public Champions, public ::testing::WithParamInterface<EntryCase> {};

std::string fortyPlaces() {
    std::string table;
    for (int k = 1; k <= 40; ++k) {
        std::string name = "P";
        name += std::to_string(k);
        std::string score = " ";
        score += std::to_string(100000 - 1000 * k);
        table += place(name, score);
    }
    return table;
}

std::string withPlace(std::string table, int k, const std::string& record) {
    table.replace(static_cast<std::size_t>(15 * (k - 1)), 15, record);
    return table;
}

const std::string kFresh = seededTable();

// The seeded table byte by byte, so the helpers that build records are checked too.
TEST(ChampsLayout, TheSeededTableAsItLiesOnDisk) {
    EXPECT_EQ(kFresh,
              "Vaxel   1006821Vaxel   1005102Vaxel   1003383Vaxel   1001664Vaxel   999945 ");
    EXPECT_EQ(place("Maximilian", "-123456789"), "Maximil-1234567");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ChampionsEntry,
    ::testing::Values(
        EntryCase{"no file, 500 takes place 6", false, "", 500, "Ace",
                  kFresh + place("Ace", " 500")},
        EntryCase{"empty file is seeded", true, "", 500, "Ace", kFresh + place("Ace", " 500")},
        EntryCase{"7 bytes count as no record: seeded over", true, "garbage", 0, "Ace", kFresh},
        EntryCase{"8 bytes are one record: not seeded", true, "Bob    5", 500, "Ace",
                  place("Ace", " 500")},
        EntryCase{"10 bytes are one record: place 1 grows to 15", true, "Bob     50", 500, "Ace",
                  place("Ace", " 500")},
        EntryCase{"22 bytes: the partial place 2 holds no number", true,
                  place("Zed", " 2000000") + "Amy    ", 500, "Ace",
                  place("Zed", " 2000000") + place("Ace", " 500")},
        EntryCase{"40 records: only the first 20 are places", true, fortyPlaces(), 80500, "Ace",
                  withPlace(fortyPlaces(), 20, place("Ace", " 80500"))},
        EntryCase{"40 records: beating record 21 is not a place", true, fortyPlaces(), 79500, "Ace",
                  fortyPlaces()},
        EntryCase{"equal score replaces the place it equals", true, kFresh, 1005102, "Ace",
                  withPlace(kFresh, 2, place("Ace", " 1005102"))},
        EntryCase{"nothing moves down", true, kFresh, 1004000, "Ace",
                  withPlace(kFresh, 3, place("Ace", " 1004000"))},
        EntryCase{"12345678 keeps its first 8 characters", true, kFresh, 12345678, "Ace",
                  withPlace(kFresh, 1, place("Ace", " 1234567"))},
        EntryCase{"a field that spells no number counts as 0", true,
                  place("Zed", " 2000000") + place("Junk", "abc12345"), 1, "Ace",
                  place("Zed", " 2000000") + place("Ace", " 1")},
        EntryCase{"a zero score is never entered", true, kFresh, 0, "Ace", kFresh},
        EntryCase{"a negative score finds no place", true, kFresh, -500, "Ace", kFresh},
        EntryCase{"a name of 10 keeps 7", true, kFresh, 500, "Maximilian",
                  kFresh + place("Maximil", " 500")},
        EntryCase{"a negative place is beaten by a smaller loss", true, place("Neg", "-900"), -500,
                  "Ace", place("Ace", "-500")}),
    [](const ::testing::TestParamInfo<EntryCase>& entry) { return testName(entry.param.what); });

TEST_P(ChampionsEntry, FileHoldsExactlyTheseBytes) {
    const EntryCase& c = GetParam();
    SCOPED_TRACE(c.what);
    if (c.exists) {
        writeBytes(path, c.before);
    }
    const Screen before = screen();
    const Cell colour = screen().blankCell();
    record(c.score, c.name);
    EXPECT_EQ(bytes(), c.after);
    // Record-only: nothing drawn, the colour kept, no key awaited, the flag back at 0.
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            ASSERT_EQ(screen().cell(row, col), before.cell(row, col)) << row << "," << col;
        }
    }
    EXPECT_EQ(screen().blankCell(), colour);
    EXPECT_EQ(h.keys.waits, 0);
    EXPECT_EQ(game.state.recordOnly, 0);
}

TEST_F(Champions, ReplacedMarkShowsOnceAtTheNextDisplay) {
    record(500);
    record(400);
    display();
    EXPECT_EQ(textAt(screen(), 9, 63, 8), "Replaced") << dump(screen());
    EXPECT_EQ(textAt(screen(), 10, 63, 8), "Replaced") << dump(screen());
    EXPECT_EQ(screen().cell(9, 63).fg, 7);
    EXPECT_EQ(textAt(screen(), 9, 25, 3), "Ace") << dump(screen());
    EXPECT_EQ(textAt(screen(), 9, 35, 8), " 500    ") << dump(screen());
    display();
    EXPECT_EQ(textAt(screen(), 9, 63, 8), "        ") << dump(screen());
    EXPECT_EQ(textAt(screen(), 10, 63, 8), "        ") << dump(screen());
}

TEST_F(Champions, ShownTwiceAtOnePauseTheScoreLandsInTheSamePlace) {
    display(7500);
    EXPECT_EQ(bytes(), kFresh + place("Ace", " 7500"));
    display(7500);
    EXPECT_EQ(bytes(), kFresh + place("Ace", " 7500"));
    EXPECT_EQ(textAt(screen(), 9, 63, 8), "Replaced") << dump(screen());
    EXPECT_EQ(textAt(screen(), 10, 25, 18), std::string(18, ' ')) << dump(screen());
}

TEST_F(Champions, CorruptFieldsAreShownAsStoredOrNotAtAll) {
    writeBytes(path, place("  Bo b  ", " 42abc") + place("Junk", "xyz") +
                         std::string("\x01\x02Odd\xFF\x9D 7E2\0\0\0\0", 15));
    display();
    const Screen& s = screen();
    EXPECT_EQ(textAt(s, 4, 25, 8), "Bo b    ") << dump(s); // trimmed at both ends only
    EXPECT_EQ(textAt(s, 4, 35, 8), " 42abc  ") << dump(s);
    EXPECT_EQ(textAt(s, 5, 25, 18), std::string(18, ' ')) << dump(s); // spells no number
    EXPECT_EQ(textAt(s, 6, 25, 7), std::string("\x01\x02Odd\xFF\x9D", 7)) << dump(s);
    EXPECT_EQ(textAt(s, 6, 35, 4), " 7E2") << dump(s);
}

TEST(TextValue, ReadsAsFarAsTheNumberGoes) {
    const struct {
        std::string field;
        double value;
    } cases[] = {
        {" 1006821", 1006821},     {"-500    ", -500},
        {std::string(8, '\0'), 0}, {"\t\n 12 34", 12},
        {"abc12345", 0},           {" 1.5E3  ", 1500},
        {"+7e     ", 7},           {"  -     ", 0},
        {" 0x10   ", 0},           {"9E999999", 9e300 * 1e300},
        {" 0e999  ", 0},           {"-0D9999 ", 0}, // zero times an infinity: no number
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textValue(c.field), c.value) << "'" << c.field << "'";
    }
}

// Failures end the program with the report; the file and directory stay as they were.
TEST_F(Champions, ReadOnlyTableIsShownAndFailsAtItsFirstWrite) {
    writeBytes(path, kFresh);
    ::chmod(path.c_str(), 0444);
    const std::string report = inChild([&] {
        std::string out = failureOf([&] { display(0); });
        out += "|" + textAt(screen(), 4, 25, 5);
        h.keys.pushAfterDrop('x');
        out += "|" + failureOf([&] { display(500); });
        out += "|" + textAt(screen(), 23, 1, 18) + "|" + textAt(screen(), 24, 1, 31);
        return out;
    });
    // The screen has the game's words; what the shell is told names the file and its folder.
    // (The report scrolls up from the bottom.)
    EXPECT_EQ(report, "no failure|Vaxel|CHAMPS in " + dir.path() +
                          ": Permission denied|Permission denied |Hit any key to return to system");
    EXPECT_EQ(bytes(), kFresh);
}

// Twenty places whose score fields read as no number ("0e999" is 0 times an infinity) count as
// 0, so any positive score takes place 1.
TEST_F(Champions, AFieldThatIsNoNumberCountsAsZero) {
    std::string table;
    for (int k = 1; k <= kPlaces; ++k) {
        table += place("Odd", " 0e999");
    }
    writeBytes(path, table);
    record(350);
    EXPECT_EQ(bytes().substr(0, 15), place("Ace", " 350"));
    EXPECT_EQ(bytes().substr(15), table.substr(15));
    display();
    EXPECT_EQ(textAt(screen(), 4, 25, 18), "Ace       " + std::string(" 350    "))
        << dump(screen());
    EXPECT_EQ(textAt(screen(), 5, 25, 18), std::string(18, ' ')) << dump(screen());
}

// Whether a row of the screen starts with the message (the report's first line).
bool shows(const Screen& screen, const std::string& message) {
    for (int row = 1; row <= kRows; ++row) {
        if (rowText(screen, row).substr(0, message.size() + 1) == message + " ") {
            return true;
        }
    }
    return false;
}

TEST_F(Champions, FileFailuresNameWhatWentWrong) {
    struct Case {
        const char* what;
        std::function<std::string()> setUp; // the path of the table
        const char* message;
        bool noMoreFiles = false; // the game has used up its open files
    };
    const Case cases[] = {
        {"a directory named CHAMPS",
         [&] {
             std::filesystem::create_directory(path);
             return path;
         },
         "Path/File access error"},
        {"a directory that cannot be written",
         [&] {
             const std::string locked = dir.path() + "/locked";
             std::filesystem::create_directory(locked);
             ::chmod(locked.c_str(), 0555);
             return locked + "/CHAMPS";
         },
         "Permission denied"},
        {"a directory that is gone", [&] { return dir.path() + "/gone/CHAMPS"; }, "Path not found"},
        {"a disk that is full", [] { return std::string("/dev/full"); }, "Disk full"},
        {"no file can be opened any more", [&] { return path; }, "Too many files", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef ZENDRAK_SANITIZED
        // The sanitizers' checks open files of their own (a pipe to probe memory), so a child
        // without a free descriptor fails inside them, not in the game.
        if (c.noMoreFiles) {
            continue;
        }
#endif
        const std::string at = c.setUp();
        const std::string report = inChild([&] {
            if (c.noMoreFiles) {
                const rlimit limit{3, 3}; // standard input, output and error are open
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            DiskChampsFile there(at);
            Headless child;
            Game childGame(child.console, there);
            child.keys.pushAfterDrop('x');
            const std::string said = failureOf([&] { childGame.runChampions(); });
            return said + (shows(child.console.screen(), c.message) ? "" : "|not on the screen");
        });
        const std::filesystem::path table(at);
        EXPECT_EQ(report, table.filename().string() + " in " + table.parent_path().string() + ": " +
                              c.message);
    }
}

// The name as the player gave it, with the folder made absolute from the current directory.
TEST(ChampsReport, NamesTheFileAndItsFolder) {
    const TempDir dir;
    const std::string locked = dir.path() + "/locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    const std::string report = inChild([&] {
        if (::chdir(locked.c_str()) != 0) {
            return std::string("no chdir");
        }
        std::string out;
        for (const char* path : {"CHAMPS", "./gone/../gone/top", "/nowhere/at/all"}) {
            DiskChampsFile file(path);
            try {
                file.open();
                file.write(1, ChampionRecord{});
                out += std::string(path) + " could be written|";
            } catch (const ChampsFailure& failure) {
                out += failure.report + "|";
            }
        }
        return out;
    });
    EXPECT_EQ(report, "CHAMPS in " + locked + ": Permission denied|top in " + locked +
                          "/gone: Path not found|all in /nowhere/at: Path not found|");
}

// The player's data folder: the folders missing above the table are made, for the player
// alone, only when the table is first used; those already there keep their rights. One that
// cannot be made ends the game with the report naming the file.
TEST(ChampsFolders, MadeOnFirstUseForTheOwnerAlone) {
    const TempDir dir;
    const std::string data = dir.path() + "/share";
    std::filesystem::create_directory(data);
    ::chmod(data.c_str(), 0755);
    const std::string at = data + "/zendrak/scores/CHAMPS";
    DiskChampsFile file(at, true);
    Headless h;
    Game game(h.console, file);
    EXPECT_FALSE(std::filesystem::exists(data + "/zendrak"));
    h.keys.push('x');
    game.state.recordOnly = 0;
    game.runChampions();
    EXPECT_EQ(std::filesystem::file_size(at), 5 * kRecordSize);
    const auto mode = [](const std::string& folder) {
        struct stat info {};
        return ::stat(folder.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0U;
    };
    EXPECT_EQ(mode(data + "/zendrak"), 0700U);
    EXPECT_EQ(mode(data + "/zendrak/scores"), 0700U);
    EXPECT_EQ(mode(data), 0755U);

    const std::string locked = dir.path() + "/locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    const std::string report = inChild([&] {
        DiskChampsFile there(locked + "/zendrak/CHAMPS", true);
        Headless child;
        Game childGame(child.console, there);
        child.keys.pushAfterDrop('x');
        return failureOf([&] { childGame.runChampions(); });
    });
    EXPECT_EQ(report, "CHAMPS in " + locked + "/zendrak: Permission denied");
}

// Under a file-size limit of 20 bytes the seeded table goes only in part: the part goes again,
// leaving no table rather than a short one, the report says "Disk full", and the game is not
// killed by the limit.
TEST_F(Champions, AFileSizeLimitLeavesNoPartOfTheSeededTable) {
    const std::string report = inChild([&] {
        const rlimit limit{20, 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN); // as the program does at its start
        DiskChampsFile there(path);
        Headless child;
        Game childGame(child.console, there);
        child.keys.pushAfterDrop('x');
        return failureOf([&] { childGame.runChampions(); });
    });
    EXPECT_EQ(report, "CHAMPS in " + dir.path() + ": Disk full");
    EXPECT_EQ(bytes(), "");
}

// A game killed while it seeds a new table, at moments spread over the seeding: the file is
// missing, holds no table (empty: the next game seeds it) or holds the whole seeded table,
// never a part of it. The moments run from the start of the child to past the time a whole
// seeding takes, measured first.
TEST_F(Champions, AKillWhileSeedingLeavesNoTableOrTheWholeOne) {
    const auto seedOnce = [&] {
        DiskChampsFile there(path);
        Headless child;
        Game childGame(child.console, there);
        childGame.state.recordOnly = 1; // no score: the table is only seeded
        childGame.runChampions();
    };
    const auto runChild = [&]() -> pid_t {
        const pid_t pid = ::fork();
        if (pid == 0) {
            seedOnce();
            ::_exit(0);
        }
        return pid;
    };
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(runChild(), &status, 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(bytes(), seededTable());
    const long span = std::max<long>(
        50, std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 3 / 2);

    std::mt19937 random(20261225);
    int cut = 0;
    for (int run = 0; run < 50; ++run) {
        ::unlink(path.c_str());
        const pid_t pid = runChild();
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, span)(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        cut += WIFSIGNALED(status) ? 1 : 0;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            continue; // killed before the file was made
        }
        const std::string stored = bytes();
        EXPECT_TRUE(stored.empty() || stored == seededTable())
            << "run " << run << ": " << stored.size() << " bytes";
    }
    EXPECT_GT(cut, 0) << "no kill landed before the seeding was done";
}

// A tmpfs with no inode left: the file cannot be made, which is "Too many files", not a full
// disk. Needs a mount of its own (a private mount namespace), so it skips where that is refused.
TEST_F(Champions, NoNewFileInTheFolderIsTooManyFiles) {
    const std::string report = inChild(
        [&] {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k,nr_inodes=2") != 0) {
                return "skip: " + std::string(std::strerror(errno));
            }
            // Use up the inodes: the folder itself holds one.
            for (int i = 0; i < 8; ++i) {
                const std::string filler = dir.path() + "/f" + std::to_string(i);
                const int fd = ::open(filler.c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            DiskChampsFile there(path);
            Headless child;
            Game childGame(child.console, there);
            child.keys.pushAfterDrop('x');
            return failureOf([&] { childGame.runChampions(); });
        },
        true);
    if (report.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << report.substr(6) << ")";
    }
    EXPECT_EQ(report, "CHAMPS in " + dir.path() + ": Too many files");
}

// Two games in one directory entering scores at the same time. Each game's file checks, at
// every write, that the place still holds what the game read and compared: if the other game
// wrote there in between, that entry would be lost. A slow disk (a pause after every read)
// widens the gap a lock must close.
TEST_F(Champions, TwoGamesAtOnceNeverLoseAnEntry) {
    constexpr int kGames = 3;
    constexpr int kEntries = 100;
    class CheckingFile : public ChampsFile {
      public:
        explicit CheckingFile(ChampsFile& inner) : inner_(inner) {}
        void open() override { inner_.open(); }
        std::int64_t length() override { return inner_.length(); }
        ChampionRecord read(int k) override {
            lastRead_[static_cast<std::size_t>(k)] = inner_.read(k);
            ::usleep(200);
            return lastRead_[static_cast<std::size_t>(k)];
        }
        void write(int k, const ChampionRecord& r) override {
            if (inner_.read(k).bytes != lastRead_[static_cast<std::size_t>(k)].bytes) {
                ++overwritten;
            }
            inner_.write(k, r);
            ++writes;
        }
        void writeTable(std::span<const ChampionRecord> table) override {
            inner_.writeTable(table); // a new table: nothing was read from it to lose
        }
        void lock(bool exclusive) override { inner_.lock(exclusive); }
        void unlock() override { inner_.unlock(); }
        int writes = 0;
        int overwritten = 0;

      private:
        ChampsFile& inner_;
        std::array<ChampionRecord, kPlaces + 1> lastRead_{};
    };

    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int g = 0; g < kGames; ++g) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            char go = 0;
            const ssize_t ignored = ::read(start[0], &go, 1); // all games start together
            (void)ignored;
            DiskChampsFile disk(path);
            CheckingFile checking(disk);
            Headless child;
            Game childGame(child.console, checking);
            for (int i = 0; i < kEntries; ++i) {
                // Rising scores: each beats the game's last entry, so the games keep fighting
                // for the same place.
                childGame.state.score = (i * kGames + g + 1) * 10;
                childGame.state.recordOnly = 1;
                childGame.runChampions();
            }
            {
                std::ofstream out(path + ".log" + std::to_string(g));
                out << checking.writes << ' ' << checking.overwritten << '\n';
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int writes = 0;
    for (int g = 0; g < kGames; ++g) {
        std::ifstream in(path + ".log" + std::to_string(g));
        int gameWrites = 0;
        int overwritten = -1;
        in >> gameWrites >> overwritten;
        EXPECT_EQ(overwritten, 0) << "game " << g << " wrote over entries it never compared";
        writes += gameWrites;
    }
    EXPECT_GE(writes, kGames * kEntries); // every rising score was entered
}

} // namespace
} // namespace zendrak::test
