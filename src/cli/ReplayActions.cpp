/*
 * Plays the game with its keys recorded or replayed, and checks a replay without a display. Both
 * ways load and parse the replay first, choose a champions table, put a key tap on the Console and
 * then run a Game, whose end arrives as an exception. A session is built before it plays, so a bad
 * replay or an unusable recording file is reported before any game starts. The check runs one game
 * to its end and compares the score and level with the replay's end line, if it has one.
 */
#include "cli/ReplayActions.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <variant>

#include <unistd.h>

#include "console/StepClock.h"
#include "game/Game.h"
#include "platform/DiskChampsFile.h"
#include "platform/ReplayFile.h"

namespace zendrak {

namespace {

// The size of a full table, given to readWholeFile as its limit.
constexpr std::size_t kChampsBytes = kRecordSize * kPlaces;

// Both failures, a file that cannot be read and text that does not parse, leave as BadReplayFile,
// so callers have one type to catch.
Replay loadReplay(const std::string& path) {
    std::string why;
    const std::optional<std::string> text = readWholeFile(path, kReplayFileLimit, why);
    if (!text) {
        throw BadReplayFile{printableToken(path) + ": " + why};
    }
    auto parsed = parseReplay(*text);
    if (const auto* error = std::get_if<ReplayError>(&parsed)) {
        throw BadReplayFile{replayErrorText(path, *error)};
    }
    return std::get<Replay>(std::move(parsed));
}

// "# zendrak 1.0.0, recorded 2026-12-25 22:40 UTC"
std::string recordingHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // This text stays in the header if the time cannot be broken down. A normal date takes 20
    // characters and its terminator, well within the 32.
    char date[32] = "an unknown date";
    if (gmtime_r(&now, &utc) != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", &utc);
    }
    return std::string("zendrak ") + ZENDRAK_VERSION + ", recorded " + date;
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3. The recorded end line
// and the check both go through here, so they compare like with like.
std::int64_t wholeScore(double score) {
    return static_cast<std::int64_t>(std::llround(score));
}

// The replay's tap, which also says when the player's keys take over from the replay's.
class HandOverTap : public KeyTap {
  public:
    HandOverTap(ReplayTap& tap, std::function<void()> handedOver)
        : tap_(tap), handedOver_(std::move(handedOver)) {}
    std::optional<Key> replace(KeyRead read) override {
        std::optional<Key> key = tap_.replace(read);
        if (!key && handedOver_) {
            handedOver_(); // nothing in place of the player's key: the replay has ended
            // Cleared after the first call, so the title changes once however many keys the player
            // then presses.
            handedOver_ = nullptr;
        }
        return key;
    }
    void read(Key key, KeyRead read) override { tap_.read(key, read); }
    void note(std::string_view text) override { tap_.note(text); }

  private:
    ReplayTap& tap_;
    std::function<void()> handedOver_;
};

// Stands in for the keyboard during a check. A poll finds a default Key, while a blocking wait
// throws, since nobody is there to end it.
class NoKeys : public KeySource {
  public:
    Key nextKey() override { return Key(); }
    Key waitKey() override { throw std::logic_error("a verify reads no player's key"); }
    void dropWaiting() override {}
};

} // namespace

// The game gets a copy of the bytes in memory and never the path, so playing a replay leaves the
// file on disk as it was.
MemoryChampsFile champsForReplay(const std::string& path) {
    std::string why;
    std::optional<std::string> bytes = readWholeFile(path, kChampsBytes, why);
    if (!bytes) {
        return MemoryChampsFile(); // a missing or unreadable table starts empty, as a new one
    }
    return MemoryChampsFile(std::move(*bytes));
}

std::string demoFile() {
    std::string candidates[3];
    // Beside the program: <prefix>/games/zendrak and <prefix>/share/games/zendrak/demo.zr,
    // wherever the prefix was moved to.
    char exe[4096];
    // readlink writes no terminator, so the string is built from the count it returns.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<std::size_t>(n));
        // With /opt/z/games/zendrak this leaves /opt/z/games, and the path becomes
        // /opt/z/games/../share/games/zendrak/demo.zr.
        dir = dir.substr(0, dir.rfind('/'));
        candidates[0] = dir + "/../share/games/zendrak/demo.zr";
    }
    candidates[1] = ZENDRAK_DEMO_FILE;        // where the build installs it
    candidates[2] = ZENDRAK_SOURCE_DEMO_FILE; // the source tree, for a plain build
    for (const std::string& path : candidates) {
        if (!path.empty() && ::access(path.c_str(), R_OK) == 0) {
            return path;
        }
    }
    // With no readable candidate the installed path is returned all the same, so that loading it
    // fails with an error that names a file.
    return candidates[1];
}

ReplaySession::ReplaySession(const Options& options) {
    tapped_ = options.record || options.replay || options.demo;
    if (options.replay) {
        name_ = *options.replay;
        mode_ = ReplayTap::Mode::watch;
    } else if (options.demo) {
        name_ = demoFile();
        mode_ = ReplayTap::Mode::demo;
    }
    if (!name_.empty()) {
        // Loaded before the sink below is made, so a bad replay throws before the recording file
        // is touched.
        replay_ = loadReplay(name_);
        champsFromDisk_ = false;
        // A replay starts from the table it names, or from an empty one: a table that
        // differed from the recorder's could ask for a champion's name where none was typed.
        champs_.path = options.demo ? std::string() : options.champs.value_or(std::string());
    } else {
        champs_ = champsPlace(options);
    }
    if (options.record) {
        try {
            sink_ = std::make_unique<ReplayFileSink>(*options.record);
        } catch (const std::runtime_error& e) {
            throw BadReplayFile{printableToken(e.what())};
        }
    }
}

ReplaySession::~ReplaySession() = default;

void ReplaySession::play(Console& console, KeySource& keys, Clock& clock) {
    std::unique_ptr<ChampsFile> champs;
    if (champsFromDisk_) {
        champs = std::make_unique<DiskChampsFile>(champs_.path, champs_.makeFolders);
    } else {
        champs = std::make_unique<MemoryChampsFile>(champsForReplay(champs_.path));
    }
    if (!tapped_) {
        Game game(console, *champs);
        game.runProgram();
    }
    // With no replay named, as in a plain recording, the tap gets a null replay.
    ReplayTap tap(mode_, name_.empty() ? nullptr : &replay_, name_, keys, clock, sink_.get());
    // The title names the replay by its file's own name, written out where it holds control
    // bytes.
    const std::string file = shown(name_.substr(name_.rfind('/') + 1));
    std::function<void()> handedOver;
    if (title_ && mode_ == ReplayTap::Mode::watch) {
        title_("Zendrak: replay of " + file + " (Esc ends it)");
        // Holds file by reference, so file must be declared before handOver and outlive it.
        handedOver = [this, &file] { title_("Zendrak: your game, from the end of " + file); };
    } else if (title_ && mode_ == ReplayTap::Mode::demo) {
        title_("Zendrak: demo (any key ends it)");
    }
    HandOverTap handOver(tap, std::move(handedOver));
    console.setKeyTap(&handOver);
    if (sink_) {
        tap.note(recordingHeader());
    }
    // Only an exception leaves this loop. Each round builds a new Game, outside the try so that
    // the last handler can still read its score and level.
    for (;;) {
        Game game(console, *champs);
        try {
            game.runProgram();
        } catch (const ReplayDone&) {
            // The demo's keys have run out: it plays again from the start.
            tap.restart();
            console.restart();
            champs = std::make_unique<MemoryChampsFile>();
            continue;
        } catch (...) {
            tap.finish(wholeScore(game.state.score), game.state.level);
            // The tap is a local of this function, so the console must let go of it before the
            // exception carries on to the caller.
            console.setKeyTap(nullptr);
            throw;
        }
    }
}

std::string ReplaySession::afterword() const {
    return sink_ ? sink_->failure() : std::string();
}

// Returns 0 when the replay holds, 1 when it goes out of step, ends wrongly or the result cannot
// be written, and 2 when it cannot be loaded. options.replay must be set.
int verifyReplay(const Options& options) {
    const std::string& path = *options.replay;
    Replay replay;
    try {
        replay = loadReplay(path);
    } catch (const BadReplayFile& bad) {
        std::fprintf(stderr, "zendrak: %s\n", bad.message.c_str());
        return 2;
    }
    MemoryChampsFile champs = champsForReplay(options.champs.value_or(std::string()));
    NoKeys keys;
    NoDisplay display;
    NoSpeaker speaker;
    StepClock clock;
    Console console(keys, display, speaker, clock);
    ReplayTap tap(ReplayTap::Mode::verify, &replay, path, keys, clock, nullptr);
    console.setKeyTap(&tap);
    Game game(console, champs);
    std::string problem;
    try {
        game.runProgram();
    } catch (const ReplayDone&) {
    } catch (const ReplayOutOfStep& e) {
        std::fprintf(stderr, "zendrak: %s\n", e.message.c_str());
        return 1;
    } catch (const ProgramEnd&) {
        // A program that ends by itself is accepted only once the replay's keys are used up. The
        // problem is kept rather than returned, so the score line is still printed.
        if (!tap.replayDone()) {
            problem = printableToken(path) + ": the program ended at key " +
                      std::to_string(tap.reads()) + ", before the replay's last key";
        }
    }
    const std::int64_t score = wholeScore(game.state.score);
    const std::int64_t level = game.state.level;
    std::printf("score %lld level %lld keys %llu\n", static_cast<long long>(score),
                static_cast<long long>(level), static_cast<unsigned long long>(tap.reads()));
    // An earlier problem takes precedence, and a replay without an end line skips the comparison.
    // A final score of 1200.6 counts as 1201, so an end line saying 1200 fails.
    if (problem.empty() && replay.end &&
        (replay.end->score != score || replay.end->level != level)) {
        problem = printableToken(path) + " line " + std::to_string(replay.end->line) +
                  ": the end line says score " + std::to_string(replay.end->score) + " level " +
                  std::to_string(replay.end->level) + ", the game ends with score " +
                  std::to_string(score) + " level " + std::to_string(level);
    }
    // printf may only have filled the buffer, so a failed write can first show here. Flushing also
    // puts the score out before any problem goes to stderr.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zendrak: write error\n");
        return 1;
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "zendrak: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}

} // namespace zendrak
