// A scripted player that records its games as replays: the shipped demo and the regression set
// of tests/replays are its games. It plays headless, looks at the screen like a player, and
// aims at the lowest missile; skill 0..100 says how often it sees a tick.
//
//   zendrak_replay_player [--speed LETTER] [--name NAME] [--skill N] [--seed N]
//                         [--levels N | --games N] [--shields] OUT
//
// --levels N stops at the pause before level N + 1 (the demo's few levels); --games N plays on
// until game N + 1 begins (whole games, the fourth gun lost and the champions table).

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "console/PcKeys.h"
#include "console/Replay.h"
#include "game/Game.h"
#include "game/Playfield.h"
#include "headless/HeadlessGame.h"

namespace {

using namespace zendrak;

struct Stop {};

constexpr int kRight = 77, kLeft = 75, kDown = 80;

class Player : public KeySource {
  public:
    Player(unsigned seed, int skill, bool shields)
        : random_(seed), skill_(skill), shields_(shields) {}

    Key nextKey() override {
        if (stopNow()) {
            throw Stop{};
        }
        if (pick(100) >= static_cast<unsigned>(skill_)) {
            return Key();
        }
        const Screen& s = console->screen();
        int gun = 0;
        for (int col = 1; col <= kCols; ++col) {
            if (s.cell(23, col).code == kGunGlyph) {
                gun = col;
            }
        }
        // The lowest missile the beam can reach: in its range, with no net below it; else the
        // lowest of all, to stand under it while it cuts its lane.
        const int top = game->state.level >= 4 ? 6 : 11;
        int target = 0, lowest = 0;
        int best = 0, bestDistance = kCols + 1;
        for (int row = 5; row <= 22; ++row) {
            for (int col = 1; col <= kCols; ++col) {
                if (s.cell(row, col).code != kMissileGlyph) {
                    continue;
                }
                if (row >= lowest) {
                    lowest = row;
                    target = col;
                }
                bool clear = row >= top && row <= 21;
                for (int below = row + 1; clear && below <= 21; ++below) {
                    clear = s.cell(below, col).code != kNetGlyph;
                }
                const int distance = std::abs(col - gun);
                if (clear && distance < bestDistance) {
                    bestDistance = distance;
                    best = col;
                }
            }
        }
        ++still_;
        if (gun == 0) {
            return Key();
        }
        if (best == 0) {
            // Nothing to shoot: out from under a missile's lane, and a step now and then, so
            // that standing still costs nothing.
            bool under = false;
            for (int row = 5; row <= 22; ++row) {
                under = under || s.cell(row, gun).code == kMissileGlyph;
            }
            if (under || still_ > 300) {
                target = gun + (gun < 40 ? 3 : -3);
            } else {
                target = gun;
            }
        } else {
            target = best;
        }
        (void)lowest;
        if (shields_ && game->state.shieldUses < 4 && lowest >= 21 && pick(50) == 0) {
            return Key::character('s');
        }
        if (shields_ && game->state.stealthBombs > 0 && lowest >= 20 && pick(2000) == 0) {
            return Key::character('b');
        }
        const int step = target > gun ? 1 : target < gun ? -1 : 0;
        if (step != moving_) {
            moving_ = step;
            if (step != 0) {
                still_ = 0;
            }
            return Key::extended(step > 0 ? kRight : step < 0 ? kLeft : kDown);
        }
        if (step == 0 && best != 0 && pick(2) == 0) {
            return kSpaceKey;
        }
        return Key();
    }

    Key waitKey() override {
        if (stopNow()) {
            throw Stop{};
        }
        moving_ = 0; // a new level's gun stands still
        if (!script.empty()) {
            const Key key = script.front();
            script.pop_front();
            return key;
        }
        if (stopAtGame > 0 && games + 1 >= stopAtGame && game->state.gameOver != 0 &&
            !console->screen().cursorVisible()) {
            // The last game has ended (its score entered): Esc at its "<C>ontinue" ends it
            // with the final score standing.
            if (++tableWaits_ == 1) {
                return kEscKey;
            }
        }
        if (console->screen().cursorVisible()) {
            // A champion's name: typed and accepted.
            if (typed_ < 3) {
                ++typed_;
                return Key::character(static_cast<int>('a' + pick(26)));
            }
            typed_ = 0;
            return kEnterKey;
        }
        return Key::character('c'); // goes on after a lost gun, and is any key at every other pause
    }

    void dropWaiting() override {}

    const Console* console = nullptr;
    const Game* game = nullptr;
    std::deque<Key> script;
    int stopAtLevel = 0; // the pause before this level ends the recording (0: never)
    int stopAtGame = 0;  // the start of this game ends it (0: never)
    int games = 0;
    bool lastOver = false;

  private:
    bool stopNow() {
        const GameState& st = game->state;
        if (++reads_ > kMaxReads) {
            std::fprintf(stderr, "zendrak_replay_player: stopped at level %d\n", st.level);
            return true;
        }
        if (st.gameOver != 0 && !lastOver) {
            ++games;
        }
        lastOver = st.gameOver != 0;
        return (stopAtLevel > 0 && st.level >= stopAtLevel) ||
               (stopAtGame > 0 && games + 1 >= stopAtGame && st.gameOver == 0);
    }
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    std::mt19937 random_;
    int skill_;
    bool shields_;
    int moving_ = 0;
    int typed_ = 0;
    int tableWaits_ = 0; // waits after the last game ended
    int still_ = 0;      // ticks seen since the gun last set off
    long reads_ = 0;
    static constexpr long kMaxReads = 3'000'000;
};

class StringSink : public ReplaySink {
  public:
    void append(std::string_view text) override { text_ += text; }
    std::string text_;
};

} // namespace

int main(int argc, char** argv) {
    std::string speed = "e", name = "Demo", out;
    int skill = 60, levels = 0, games = 0;
    unsigned seed = 1;
    bool shields = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--speed" && more) {
            speed = argv[++i];
        } else if (arg == "--name" && more) {
            name = argv[++i];
        } else if (arg == "--skill" && more) {
            skill = std::atoi(argv[++i]);
        } else if (arg == "--seed" && more) {
            seed = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (arg == "--levels" && more) {
            levels = std::atoi(argv[++i]);
        } else if (arg == "--games" && more) {
            games = std::atoi(argv[++i]);
        } else if (arg == "--shields") {
            shields = true;
        } else if (out.empty() && !arg.starts_with("-")) {
            out = arg;
        } else {
            std::fprintf(stderr, "zendrak_replay_player: unknown argument '%s'\n", argv[i]);
            return 2;
        }
    }
    if (out.empty() || (levels == 0 && games == 0)) {
        std::fprintf(stderr, "usage: zendrak_replay_player [options] --levels N|--games N OUT\n");
        return 2;
    }
    HeadlessGame<Player> rig(seed, skill, shields);
    Player& player = rig.keys;
    Game& game = rig.game;
    player.console = &rig.console;
    player.game = &game;
    player.stopAtLevel = levels > 0 ? levels + 1 : 0;
    player.stopAtGame = games > 0 ? games + 1 : 0;
    player.script = {kSpaceKey, Key::character(speed[0])};
    for (const char c : name) {
        player.script.push_back(Key::character(c));
    }
    player.script.push_back(kEnterKey);
    StringSink sink;
    ReplayTap tap(ReplayTap::Mode::record, nullptr, out, player, rig.clock, &sink);
    rig.console.setKeyTap(&tap);
    tap.note("recorded by zendrak_replay_player, skill " + std::to_string(skill) + ", seed " +
             std::to_string(seed));
    try {
        game.runProgram();
    } catch (const Stop&) {
    } catch (const ProgramEnd&) {
    }
    tap.finish(static_cast<std::int64_t>(game.state.score), game.state.level);
    std::FILE* file = std::fopen(out.c_str(), "w");
    if (file == nullptr || std::fputs(sink.text_.c_str(), file) == EOF || std::fclose(file) != 0) {
        std::fprintf(stderr, "zendrak_replay_player: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: score %.0f level %d games %d reads %llu\n", out.c_str(), game.state.score,
                game.state.level, player.games, static_cast<unsigned long long>(tap.reads()));
    return 0;
}
