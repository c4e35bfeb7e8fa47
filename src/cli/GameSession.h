#pragma once
// The run of the program's games on a terminal or in a window: the one game played, recorded
// with --record or not, a replay watched, or the demo's games one after another; and --verify,
// which plays a replay without either.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/Options.h"
#include "console/Console.h"
#include "console/Replay.h"
#include "game/ChampsFile.h"

namespace zendrak {

class ReplayFileSink;

// A replay file that cannot be used: one line for stderr, said before the terminal or the window
// is touched, and exit status 2.
struct BadReplayFile {
    std::string message;
};

// Every game the program plays goes through one: a game with no replay option plays untouched.
class GameSession {
  public:
    // Reads and checks the replay, opens the recording. Throws BadReplayFile.
    explicit GameSession(const Options& options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Runs the program on the console and the player's keys: the one game, or the demo's games
    // one after another. Ends with ProgramEnd (or what the game threw), the recording's
    // trailer written first.
    [[noreturn]] void play(Console& console, KeySource& keys, Clock& clock);

    // What is left to say on stderr once the terminal is back ("" for nothing).
    std::string afterword() const;

    // Where play() says what the screen is, for the front end's title: a replay while it plays,
    // then the player's game once its keys run out, or the demo. A game played sets none.
    void showTitles(std::function<void(const std::string&)> title) { title_ = std::move(title); }

  private:
    ReplayTap::Mode mode_ = ReplayTap::Mode::record;
    bool tapped_ = false; // any replay option at all: without one the game plays untouched
    std::string name_;    // the replay's file
    Replay replay_;
    // The table: on disk for a game played, else the one a replay starts from ("": empty).
    ChampsPlace champs_;
    bool champsFromDisk_ = true;
    std::unique_ptr<ReplayFileSink> sink_;
    std::function<void(const std::string&)> title_;
};

// The table a replay starts from: the bytes of the file at path (an empty table when it is
// missing), held in memory so that nothing of it is ever written.
MemoryChampsFile champsForReplay(const std::string& path);

// The shipped demo's file: beside an installed game, or in the source tree of a plain build.
std::string demoFile();

// --verify: prints "score S level L keys K" and returns 0; 1 with a line on stderr when the file's
// end line differs or the replay is out of step; 2 for a bad file.
int verifyReplay(const Options& options);

} // namespace zendrak
