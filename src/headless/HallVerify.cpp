/*
 * Turns a replay's text into a verdict: its game overs, or the reason it is refused. Parsing and
 * the limit on reads come first, so a malformed or overlong replay is turned away before a game
 * starts. What passes is played, and its game overs are copied into the verdict if the play ends
 * without a problem.
 */
#include "headless/HallVerify.h"

#include <variant>

#include "console/Replay.h"
#include "headless/PlayReplay.h"

namespace zendrak::hall {

Verdict verifyReplay(std::string_view text, std::string_view name, const VerifyLimits& limits) {
    Verdict verdict;
    auto parsed = parseReplay(text);
    if (const auto* error = std::get_if<ReplayError>(&parsed)) {
        verdict.refusal = replayErrorText(name, *error);
        return verdict;
    }
    const Replay& replay = std::get<Replay>(parsed);
    // The reads bound the play's time too: a read costs the game a tick at most.
    if (replay.reads() > limits.maxReads) {
        verdict.refusal = printableToken(name) + ": " + std::to_string(replay.reads()) +
                          " reads, more than the " + std::to_string(limits.maxReads) +
                          " a replay may hold";
        verdict.tooCostly = true;
        return verdict;
    }
    // Threads must not share a ReplayPlay, so each has its own. The next replay on it overwrites
    // result, hence the copying below.
    thread_local ReplayPlay play;
    const ReplayResult& result = play.replay(replay, name);
    if (result.problem) {
        verdict.refusal = result.problem->message;
        return verdict;
    }
    if (result.runs.empty()) {
        verdict.refusal = printableToken(name) + ": no game over in " +
                          std::to_string(result.keys) +
                          " keys: a run ends when the fourth gun is lost";
        return verdict;
    }
    for (const GameOverRun& r : result.runs) {
        verdict.runs.push_back({r.name, r.score, r.level, r.speed, r.keys, r.played});
    }
    return verdict;
}

} // namespace zendrak::hall
