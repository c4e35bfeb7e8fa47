/*
 * Runs a replay through a whole game and gathers what came of it in result_. text() parses and
 * hands over to replay(), which builds a new rig, hooks a tap into its console and lets the
 * program run until it ends, normally by an exception. RunLog adds each game over to result_.runs
 * as it happens; the final score, level, reads and time are taken afterwards. Both calls return a
 * reference to the same result_, so the next one overwrites it.
 */
#include "headless/PlayReplay.h"

#include <cmath>
#include <variant>

#include "game/Game.h"
#include "headless/HeadlessGame.h"

namespace zendrak {

namespace {

// Rounds to the nearest whole point, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int64_t wholeScore(double score) {
    return static_cast<std::int64_t>(std::llround(score));
}

// Notes each game over as the game reaches it.
class RunLog : public GameOverWatch {
  public:
    RunLog(const ReplayTap& tap, const Console& console, std::vector<GameOverRun>& runs)
        : tap_(tap), console_(console), runs_(runs) {}

    void gameOver(const Game& game) override {
        runs_.push_back({game.state.playerName, wholeScore(game.state.score), game.state.level,
                         game.speedLetter(), tap_.reads(), console_.timeLine()});
    }

  private:
    const ReplayTap& tap_;
    const Console& console_;
    std::vector<GameOverRun>& runs_;
};

} // namespace

struct ReplayPlay::Rig : HeadlessGame<NoKeys> {};

ReplayPlay::ReplayPlay() : rig_(std::make_unique<Rig>()) {}

ReplayPlay::~ReplayPlay() = default;

const Screen& ReplayPlay::screen() const {
    return rig_->console.screen();
}

const MemoryChampsFile& ReplayPlay::champs() const {
    return rig_->champs;
}

const ReplayResult& ReplayPlay::text(std::string_view text, std::string_view name,
                                     MemoryChampsFile champs) {
    auto parsed = parseReplay(text);
    if (const auto* error = std::get_if<ReplayError>(&parsed)) {
        // rig_ is left alone here, so screen() and champs() still show the previous play.
        result_ = ReplayResult();
        result_.problem = ReplayProblem{ReplayFault::parse, error->line, error->token,
                                        replayErrorText(name, *error)};
        return result_;
    }
    return replay(std::get<Replay>(parsed), name, std::move(champs));
}

const ReplayResult& ReplayPlay::replay(const Replay& replay, std::string_view name,
                                       MemoryChampsFile champs) {
    result_ = ReplayResult();
    // The old rig is destroyed here, so a reference that champs() gave out earlier is no longer
    // valid.
    rig_ = std::make_unique<Rig>();
    rig_->champs = std::move(champs);
    Console& console = rig_->console;
    Game& game = rig_->game;
    ReplayTap tap(ReplayTap::Mode::verify, &replay, std::string(name), rig_->keys, rig_->clock,
                  nullptr);
    console.setKeyTap(&tap);
    RunLog log(tap, console, result_.runs);
    game.watchGameOver(&log);
    std::optional<ReplayProblem> problem;
    try {
        game.runProgram();
    } catch (const ReplayDone&) {
    } catch (const ReplayOutOfStep& e) {
        problem = ReplayProblem{ReplayFault::outOfStep, e.line, e.token, e.message};
    } catch (const ProgramEnd&) {
        // Ending after the replay's last key is a normal end; ending sooner leaves keys unplayed.
        if (!tap.replayDone()) {
            problem =
                ReplayProblem{ReplayFault::endedEarly,
                              0,
                              {},
                              printableText(name) + ": the program ended at key " +
                                  std::to_string(tap.reads()) + ", before the replay's last key"};
        }
    }
    // tap and log are locals while the rig lives on in rig_, so both are unhooked before they go
    // out of scope.
    console.setKeyTap(nullptr);
    game.watchGameOver(nullptr);
    result_.score = wholeScore(game.state.score);
    result_.level = game.state.level;
    result_.keys = tap.reads();
    result_.played = console.timeLine();
    // The end line is compared only when nothing went wrong earlier, so the first problem is the
    // one reported. The rounded score is what counts: a game at 99.6 agrees with an end line of
    // 100.
    if (!problem && replay.end &&
        (replay.end->score != result_.score || replay.end->level != result_.level)) {
        problem = ReplayProblem{
            ReplayFault::endDiffers, replay.end->line, "end",
            printableText(name) + " line " + std::to_string(replay.end->line) +
                ": the end line says score " + std::to_string(replay.end->score) + " level " +
                std::to_string(replay.end->level) + ", the game ends with score " +
                std::to_string(result_.score) + " level " + std::to_string(result_.level)};
    }
    result_.problem = std::move(problem);
    return result_;
}

} // namespace zendrak
