/*
 * Plays a replay again without keyboard, screen or sound and reports the runs it really contains.
 * verifyReplay parses the text, then lets the real Game run on a Console whose keys come through
 * WatchingTap from the ReplayTap. RunCounter stands in for the champions file and adds a Run at
 * each game over, with the level and speed that WatchingTap noted. The play ends by an exception,
 * and its type decides whether the replay is refused. A verdict carries either runs or a refusal.
 */
#include "hall/Verify.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <variant>

#include "console/Console.h"
#include "console/Replay.h"
#include "console/StepClock.h"
#include "game/ChampsFile.h"
#include "game/Game.h"

namespace zendrak::hall {

namespace {

// Rounds to the nearest whole number, halves away from zero. The runs and the end line's check
// both use it, so they cannot differ by rounding.
std::int64_t wholeScore(double score) {
    return static_cast<std::int64_t>(std::llround(score));
}

// The keys come from the tap, so this source has none to give. A wait that gets as far as here
// throws rather than blocks, and verifyReplay does not catch that error.
class NoKeys : public KeySource {
  public:
    Key nextKey() override { return Key(); }
    Key waitKey() override { throw std::logic_error("a verify reads no player's key"); }
    void dropWaiting() override {}
};

// Too costly to play: ends the game from the tap.
struct OverBudget {
    // Lacks the replay's name, which verifyReplay puts in front.
    std::string why;
};

// Between the console and the replay's tap: notes the speed letter, the level of play at each
// tick's read, and the wall clock against the limits.
class WatchingTap : public KeyTap {
  public:
    WatchingTap(ReplayTap& inner, const VerifyLimits& limits)
        : inner_(inner), limits_(limits), start_(std::chrono::steady_clock::now()) {}

    std::optional<Key> replace(KeyRead read) override {
        // True when the low 12 bits of the read count are all set, at 4095, 8191 and so on, so
        // that the clock is not asked at each read. A play may therefore overrun maxSeconds by up
        // to 4096 reads.
        if ((inner_.reads() & 0xfff) == 0xfff) {
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start_;
            if (spent.count() > limits_.maxSeconds) {
                throw OverBudget{"its play takes more than " + std::to_string(limits_.maxSeconds) +
                                 " s on the server"};
            }
        }
        return inner_.replace(read);
    }
    void read(Key key, KeyRead read) override {
        inner_.read(key, read);
        if (read == KeyRead::poll && game_ != nullptr) {
            level = game_->state.level;
        }
    }
    void note(std::string_view text) override {
        constexpr std::string_view kSpeed = "speed ";
        // The size test makes sure that a character follows the prefix: "speed M" sets M, "speed "
        // changes nothing.
        if (text.substr(0, kSpeed.size()) == kSpeed && text.size() > kSpeed.size()) {
            speed = text[kSpeed.size()];
        }
        inner_.note(text);
    }
    void watch(const Game& game) { game_ = &game; }

    // Holds until the next speed note, across games too; '?' means that none has come.
    char speed = '?';
    std::int64_t level = 0;

  private:
    ReplayTap& inner_;
    const VerifyLimits& limits_;
    std::chrono::steady_clock::time_point start_;
    const Game* game_ = nullptr;
};

// The empty table in memory; its opening in record-only mode is the game over.
class RunCounter : public MemoryChampsFile {
  public:
    RunCounter(std::vector<Run>& runs, WatchingTap& tap, const ReplayTap& inner,
               const Console& console)
        : runs_(runs), tap_(tap), inner_(inner), console_(console) {}
    void watch(const Game& game) { game_ = &game; }

    void open() override {
        MemoryChampsFile::open();
        // Other openings of the table are not a game over and add nothing. The pointer is null
        // until watch is called.
        if (game_ != nullptr && game_->state.recordOnly == 1) {
            Run run;
            run.name = game_->state.playerName;
            run.score = wholeScore(game_->state.score);
            run.level = tap_.level;
            run.speed = tap_.speed;
            // Keys and time are the figures as they stand at this moment of the play.
            run.keys = inner_.reads();
            run.pacedNs = console_.timeLine();
            runs_.push_back(std::move(run));
        }
    }

  private:
    std::vector<Run>& runs_;
    WatchingTap& tap_;
    const ReplayTap& inner_;
    const Console& console_;
    const Game* game_ = nullptr;
};

} // namespace

Verdict verifyReplay(std::string_view text, std::string_view name, const VerifyLimits& limits) {
    Verdict verdict;
    auto parsed = parseReplay(text);
    if (const auto* error = std::get_if<ReplayError>(&parsed)) {
        verdict.refusal = replayErrorText(name, *error);
        return verdict;
    }
    const Replay replay = std::get<Replay>(std::move(parsed));
    // Checked before anything is played, so an overlong replay costs no more than its parsing.
    if (replay.reads() > limits.maxReads) {
        verdict.refusal = printableToken(name) + ": " + std::to_string(replay.reads()) +
                          " reads, more than the " + std::to_string(limits.maxReads) +
                          " a replay may hold";
        verdict.tooCostly = true;
        return verdict;
    }
    const std::string fileName(name);
    NoKeys keys;
    NoDisplay display;
    NoSpeaker speaker;
    StepClock clock;
    Console console(keys, display, speaker, clock);
    ReplayTap inner(ReplayTap::Mode::verify, &replay, fileName, keys, clock, nullptr);
    WatchingTap tap(inner, limits);
    RunCounter champs(verdict.runs, tap, inner, console);
    console.setKeyTap(&tap);
    Game game(console, champs);
    // Game needs the console and champs to be built, while the tap and champs need the game, so
    // they get it only now. Until then their null checks hold.
    tap.watch(game);
    champs.watch(game);
    try {
        // ReplayDone is the normal end. ProgramEnd is accepted only if the replay's keys were used
        // up by then.
        game.runProgram();
    } catch (const ReplayDone&) {
    } catch (const ReplayOutOfStep& e) {
        verdict.refusal = e.message;
    } catch (const OverBudget& e) {
        verdict.refusal = printableToken(name) + ": " + e.why;
        verdict.tooCostly = true;
    } catch (const ProgramEnd&) {
        if (!inner.replayDone()) {
            verdict.refusal = printableToken(name) + ": the program ended at key " +
                              std::to_string(inner.reads()) + ", before the replay's last key";
        }
    }
    // The tap was declared after the console and is destroyed before it, so the console must let
    // go of it.
    console.setKeyTap(nullptr);
    const std::int64_t score = wholeScore(game.state.score);
    const std::int64_t level = game.state.level;
    // An earlier refusal keeps its own message. The end line is optional; when present, it must
    // match the state the last game was left in, both score and level.
    if (verdict.refusal.empty() && replay.end &&
        (replay.end->score != score || replay.end->level != level)) {
        verdict.refusal = printableToken(name) + " line " + std::to_string(replay.end->line) +
                          ": the end line says score " + std::to_string(replay.end->score) +
                          " level " + std::to_string(replay.end->level) +
                          ", the game ends with score " + std::to_string(score) + " level " +
                          std::to_string(level);
    }
    if (verdict.refusal.empty() && verdict.runs.empty()) {
        verdict.refusal = printableToken(name) + ": no game over in " +
                          std::to_string(inner.reads()) +
                          " keys: a run ends when the fourth gun is lost";
    }
    if (!verdict.refusal.empty()) {
        // All or nothing: a replay that goes wrong in its second game loses the first game's run
        // too.
        verdict.runs.clear();
    }
    return verdict;
}

} // namespace zendrak::hall
