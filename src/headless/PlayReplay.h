#pragma once
// A replay played headless to its end, as --verify plays it and as a hall of fame that trusts
// only what it has played itself would: from a champions table in memory, as fast as the game
// goes, with every game over on the way and, when something is wrong, the reason as --verify
// gives it.
//
//   ReplayPlay play;
//   const ReplayResult& result = play.text(body, "the replay");
//   if (result.problem) ... result.problem->line, ->token, ->message
//   for (const GameOverRun& run : result.runs) ... run.name, run.score, run.played

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Ports.h"
#include "console/Replay.h"
#include "console/Screen.h"
#include "game/ChampsFile.h"

namespace zendrak {

// A game over: the fourth gun lost, where the game enters its score in the champions table.
struct GameOverRun {
    std::string name;       // as typed at the start, at most 10 characters
    std::int64_t score = 0; // whole points, may be negative
    std::int64_t level = 0; // the level the fourth gun was lost on
    char speed = 0;         // the speed letter chosen, 'A'..'I'
    std::uint64_t keys = 0; // reads from the program's start up to the loss
    Nanos played = 0;       // the game's time from the program's start up to the loss, paced
                            // at its speed: the step clock's time, what a player lives through
};

enum class ReplayFault {
    parse,      // the text is no replay (exit status 2 for --verify)
    outOfStep,  // a run of no keys where the game waits for one
    endedEarly, // the program ended before the replay's last key
    endDiffers, // the end line's score or level is not the game's
};

struct ReplayProblem {
    ReplayFault fault = ReplayFault::parse;
    std::uint32_t line = 0; // the file's line, 1..; 0 where no line is to blame
    std::string token;      // the token as written ("" where none is to blame)
    std::string message;    // --verify's line on stderr, without "zendrak: "
};

struct ReplayResult {
    // Where the game stood when the replay's keys ran out or the program ended: the line
    // --verify prints (nothing of it for a parse error or a replay out of step).
    std::int64_t score = 0;
    std::int64_t level = 0;
    std::uint64_t keys = 0;
    Nanos played = 0; // the step clock's time at the end
    std::vector<GameOverRun> runs;
    std::optional<ReplayProblem> problem;
};

// Plays replays one after another; the game of each is made new. Not for two threads at once:
// give each its own.
class ReplayPlay {
  public:
    ReplayPlay();
    ~ReplayPlay();
    ReplayPlay(const ReplayPlay&) = delete;
    ReplayPlay& operator=(const ReplayPlay&) = delete;

    // Parses and plays text (a replay file's bytes). name: what the messages call the file.
    // champs: the table the game starts from (a new, empty one by default).
    const ReplayResult& text(std::string_view text, std::string_view name,
                             MemoryChampsFile champs = MemoryChampsFile());
    // Plays a parsed replay.
    const ReplayResult& replay(const Replay& replay, std::string_view name,
                               MemoryChampsFile champs = MemoryChampsFile());

    const ReplayResult& result() const { return result_; }
    // The screen and the champions table as the last replay left them.
    const Screen& screen() const;
    const MemoryChampsFile& champs() const;

  private:
    struct Rig;
    std::unique_ptr<Rig> rig_;
    ReplayResult result_;
};

} // namespace zendrak
