/*
 * Readies the files a run needs before play starts, then runs the program either directly or
 * through a replay tap. The constructor settles the replay and its mode, the champions table's
 * place and the recording's sink, and reports trouble as BadReplayFile; play() reads those fields,
 * so a title callback has to be set before it is called. The table is on disk when no replay is
 * loaded and in memory otherwise. Once play() has ended, afterword() passes on the sink's failure
 * text. verifyReplay() builds no session: it loads its file through the same helper and answers
 * with text and an exit status.
 */
#include "cli/GameSession.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <variant>

#include <unistd.h>

#include "game/Game.h"
#include "game/ReplayLoop.h"
#include "headless/PlayReplay.h"
#include "platform/DiskChampsFile.h"
#include "platform/ReplayFile.h"

namespace zendrak {

namespace {

// One record for each place, given as the size limit when a table is read for a replay.
constexpr std::size_t kChampsBytes = kRecordSize * kPlaces;

// An unreadable file and a text that does not parse both end as BadReplayFile, so callers have one
// type to catch.
Replay loadReplay(const std::string& path) {
    std::string why;
    const std::optional<std::string> text = readWholeFile(path, kReplayFileLimit, why);
    if (!text) {
        throw BadReplayFile{printableText(path) + ": " + why};
    }
    auto parsed = parseReplay(*text);
    if (const auto* error = std::get_if<ReplayError>(&parsed)) {
        throw BadReplayFile{replayErrorText(path, *error)};
    }
    // The error alternative was ruled out just above, so this get cannot throw.
    return std::get<Replay>(std::move(parsed));
}

// "# zendrak 1.0.0, recorded 2026-12-25 22:40 UTC"
std::string recordingHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // This text stays when the time cannot be converted, so a recording still gets its header.
    char date[32] = "an unknown date";
    if (gmtime_r(&now, &utc) != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", &utc);
    }
    return std::string("zendrak ") + ZENDRAK_VERSION + ", recorded " + date;
}

} // namespace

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
    // readlink writes no terminating zero, so the string is built from the returned length. On
    // failure n is -1, the first candidate stays empty and the loop below skips it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<std::size_t>(n));
        // Drops the program's own name: /opt/games/zendrak gives /opt/games, and the candidate
        // then leads to /opt/share/games/zendrak/demo.zr.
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
    // fails with a message naming that file.
    return candidates[1];
}

GameSession::GameSession(const Options& options) {
    tapped_ = options.record || options.replay || options.demo;
    if (options.replay) {
        name_ = *options.replay;
        mode_ = ReplayTap::Mode::watch;
    } else if (options.demo) {
        name_ = demoFile();
        mode_ = ReplayTap::Mode::demo;
    }
    if (!name_.empty()) {
        replay_ = loadReplay(name_);
        champsFromDisk_ = false;
        // A replay starts from the table it names, or from an empty one: a table that
        // differed from the recorder's could ask for a champion's name where none was typed.
        champs_.path = options.demo ? std::string() : options.champs.value_or(std::string());
    } else {
        champs_ = champsPlace(options);
    }
    if (options.record) {
        // Refused before anything is written: emptied for the recording, the table or the
        // replay being watched would be lost.
        const std::string& record = *options.record;
        const auto clash = [&](const char* what) {
            throw BadReplayFile{printableText(record) + ": is " + what +
                                "; --record needs a file of its own"};
        };
        // Compared with the table the options lead to, not with champs_, whose path is empty for a
        // demo or for a replay without --champs.
        if (sameFile(record, champsPlace(options).path)) {
            clash("the champions table");
        }
        if (!name_.empty() && sameFile(record, name_)) {
            clash("the replay played");
        }
        try {
            // Made last, after both clashes are ruled out; a refusal is turned into the type the
            // constructor promises.
            sink_ = std::make_unique<ReplayFileSink>(record);
        } catch (const RecordingRefused& refused) {
            throw BadReplayFile{refused.message};
        }
    }
}

// Defaulted here because the header only declares ReplayFileSink, and unique_ptr needs the
// complete type to delete it.
GameSession::~GameSession() = default;

void GameSession::play(Console& console, KeySource& keys, Clock& clock) {
    std::unique_ptr<ChampsFile> champs;
    if (champsFromDisk_) {
        champs = std::make_unique<DiskChampsFile>(champs_.path, champs_.makeFolders);
    } else {
        champs = std::make_unique<MemoryChampsFile>(champsForReplay(champs_.path));
    }
    // Without a replay option no tap comes between the game and its keys. The program's end leaves
    // play() as an exception, so the code below is for tapped runs.
    if (!tapped_) {
        Game game(console, *champs);
        game.runProgram();
    }
    ReplayTap tap(mode_, name_.empty() ? nullptr : &replay_, name_, keys, clock, sink_.get());
    // The title names the replay by its file's own name, written out where it holds control
    // bytes.
    const std::string file = printableText(name_.substr(name_.rfind('/') + 1));
    // Stays empty unless a replay is watched and a title callback was set.
    std::function<void()> handedOver;
    if (title_ && mode_ == ReplayTap::Mode::watch) {
        title_("Zendrak: replay of " + file + " (Esc ends it)");
        // Holds file by reference, so file has to outlive handOver, which keeps this callback.
        handedOver = [this, &file] { title_("Zendrak: your game, from the end of " + file); };
    } else if (title_ && mode_ == ReplayTap::Mode::demo) {
        title_("Zendrak: demo (any key ends it)");
    }
    HandOverTap handOver(tap, std::move(handedOver));
    if (sink_) {
        tap.note(recordingHeader());
    }
    try {
        runTapped(console, tap, *champs, &handOver);
    } catch (...) {
        // A normal end arrives here too, since ProgramEnd is thrown. The trailer goes out before
        // the rethrow, while the tap still exists to say how the run stopped.
        if (sink_ && !tap.stopped().empty()) {
            sink_->stop(tap.stopped());
        }
        throw;
    }
}

std::string GameSession::afterword() const {
    return sink_ ? sink_->failure() : std::string();
}

int verifyReplay(const Options& options) {
    const std::string& path = *options.replay;
    Replay replay;
    try {
        replay = loadReplay(path);
    } catch (const BadReplayFile& bad) {
        std::fprintf(stderr, "zendrak: %s\n", bad.message.c_str());
        return 2;
    }
    ReplayPlay play;
    const ReplayResult& result =
        play.replay(replay, path, champsForReplay(options.champs.value_or(std::string())));
    const std::optional<ReplayProblem>& problem = result.problem;
    // Out of step, the replay gives no score line at all. Any other problem is reported after the
    // score has been printed.
    if (problem && problem->fault == ReplayFault::outOfStep) {
        std::fprintf(stderr, "zendrak: %s\n", problem->message.c_str());
        return 1;
    }
    std::printf("score %lld level %lld keys %llu\n", static_cast<long long>(result.score),
                static_cast<long long>(result.level), static_cast<unsigned long long>(result.keys));
    // printf may only fill a buffer, so a full disk can first show at the flush.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zendrak: write error\n");
        return 1;
    }
    if (problem) {
        std::fprintf(stderr, "zendrak: %s\n", problem->message.c_str());
        return 1;
    }
    return 0;
}

} // namespace zendrak
