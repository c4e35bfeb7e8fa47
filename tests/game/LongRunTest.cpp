// Thousands of ticks of random play, with the game record and the screen checked after every
// tick: nothing leaves its range, nothing scrolls, and no cell shows a glyph the game never
// draws.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>

#include "game/ChampsFile.h"
#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

// One random key at the first poll of each tick; every later poll or wait in the same tick
// (the level pause, the pause after a lost gun) gets "c", which goes on. Never Esc.
class RandomPlayer : public KeySource {
  public:
    explicit RandomPlayer(unsigned seed) : rng_(seed) {}
    void newTick() { fresh_ = true; }

    Key nextKey() override {
        if (!fresh_) {
            return Key::character('c');
        }
        fresh_ = false;
        return pick();
    }
    Key waitKey() override { return Key::character('c'); }
    void dropWaiting() override {}

  private:
    Key pick() {
        static const std::vector<std::pair<int, Key>> keys = {
            {40, Key()},
            {14, kSpace},
            {8, kLeft},
            {8, kRight},
            {6, kDown},
            {1, Key::character('S')},
            {1, Key::character('s')},
            {1, Key::character('B')},
            {1, Key::character('b')},
            {1, Key::character('x')},
            {1, kF2},
            {1, kAltD},
            {1, Key::character(';')},
        };
        int total = 0;
        for (const auto& k : keys) {
            total += k.first;
        }
        int n = std::uniform_int_distribution<int>(0, total - 1)(rng_);
        for (const auto& k : keys) {
            if (n < k.first) {
                return k.second;
            }
            n -= k.first;
        }
        return {};
    }

    std::mt19937 rng_;
    bool fresh_ = true;
};

// The codes the game draws below the header: the sky and its targets, the beam, the
// explosion, the gun and shield, and the refinery.
constexpr int kPlayfieldCodes[] = {32, 94,  240, 250, 157, 233, 4,   249, 224, 248, 126, 232,
                                   45, 179, 35,  176, 223, 196, 183, 218, 191, 219, 95,  214};
// The header: its texts and numbers, the frame, the lights and the glyph of the best rank.
constexpr int kHeaderCodes[] = {2, 186, 205, 202, 185, 200, 204, 188, 219};

struct Glyphs {
    std::array<bool, 256> playfield{};
    std::array<bool, 256> header{};
    Glyphs() {
        for (const int c : kPlayfieldCodes) {
            playfield[static_cast<std::size_t>(c)] = true;
        }
        for (int c = 32; c <= 126; ++c) {
            header[static_cast<std::size_t>(c)] = true;
        }
        for (const int c : kHeaderCodes) {
            header[static_cast<std::size_t>(c)] = true;
        }
    }
};

std::string problems(const GameState& s, const Screen& scr, const std::string& frame) {
    static const Glyphs glyphs;
    std::ostringstream out;
    auto check = [&](bool ok, const char* what, int value) {
        if (!ok) {
            out << what << " = " << value << "\n";
        }
    };
    check(s.gunCol >= 1 && s.gunCol <= 80, "gunCol", s.gunCol);
    check(s.prevGunCol >= 0 && s.prevGunCol <= 80, "prevGunCol", s.prevGunCol);
    check(s.tickStartCol >= 1 && s.tickStartCol <= 80, "tickStartCol", s.tickStartCol);
    check(s.gunStep >= -1 && s.gunStep <= 1, "gunStep", s.gunStep);
    check(s.missileCount >= 1 && s.missileCount <= 6, "missileCount", s.missileCount);
    for (int i = 1; i <= s.missileCount && i <= 6; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        check(s.missileRow[slot] >= -5 && s.missileRow[slot] <= 24, "missileRow",
              s.missileRow[slot]);
        check(s.missileCol[slot] >= 1 && s.missileCol[slot] <= 79, "missileCol",
              s.missileCol[slot]);
    }
    check(s.idleTicks >= 0 && s.idleTicks <= 499, "idleTicks", s.idleTicks);
    check(s.refugeTicks >= 0 && s.refugeTicks <= 699, "refugeTicks", s.refugeTicks);
    check(s.shieldTicks >= 0 && s.shieldTicks <= 500, "shieldTicks", s.shieldTicks);
    check(s.shieldUses >= 0 && s.shieldUses <= 4, "shieldUses", s.shieldUses);
    check(s.cruiseRow >= 17 && s.cruiseRow <= 22, "cruiseRow", s.cruiseRow);
    check(s.stealthBombs >= 0 && s.stealthBombs <= 3, "stealthBombs", s.stealthBombs);
    check(s.gunsLost >= 0 && s.gunsLost <= 3, "gunsLost", s.gunsLost);
    check(s.level >= 1, "level", s.level);
    check(scr.scrolls() == 0, "screen scrolled", static_cast<int>(scr.scrolls()));
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const std::uint8_t c = scr.cell(row, col).code;
            const bool ok = row <= 3    ? glyphs.header[c]
                            : row == 25 ? c == 176
                                        : glyphs.playfield[c];
            if (!ok) {
                out << "code " << c << " at (" << row << ", " << col << ")\n";
            }
        }
    }
    if (textAt(scr, 2, 18, 47) != frame) {
        out << "the frame of row 2 changed\n";
    }
    return out.str();
}

TEST(LongRun, RandomPlayKeepsTheGameInRange) {
    struct Run {
        unsigned seed;
        Integer firstLevel; // 5: the cruise missile dives; 15: two missiles, the grey net
    };
    for (const Run run : {Run{1, 1}, Run{2, 5}, Run{3, 15}}) {
        SCOPED_TRACE(run.seed);
        zendrak::HeadlessGame<RandomPlayer, CountingDisplay, RecordingSpeaker, FakeClock> rig(
            run.seed);
        RandomPlayer& player = rig.keys;
        Console& con = rig.console;
        Game& game = rig.game;
        GameState& s = game.state;
        s.delayCount = 70; // speed I: the pacing waits run on the fake clock
        s.playerName = "Random";

        auto beginLevel = [&] {
            game.startLevel();
            game.setUpLevel();
            con.setSoundBackground();
            con.setColor(4, 0);
        };
        s.level = run.firstLevel;
        s.stealthBombs = 3;
        beginLevel();
        const std::string frame = textAt(con.screen(), 2, 18, 47);

        int levels = 0;
        int games = 0;
        int gunsLost = 0;
        for (int t = 0; t < 15000; ++t) {
            player.newTick();
            const Integer lostBefore = s.gunsLost;
            const TickResult r = game.runTick();
            gunsLost += s.gunsLost != lostBefore ? 1 : 0;
            const std::string wrong = problems(s, con.screen(), frame);
            ASSERT_TRUE(wrong.empty()) << "after tick " << t << ":\n"
                                       << wrong << dump(con.screen());
            if (r == TickResult::nextLevel) {
                ++levels;
                beginLevel();
            } else if (r == TickResult::newGame) {
                ++games;
                s.level = 1;
                s.stealthBombs = 3;
                beginLevel();
            }
        }
        EXPECT_GT(gunsLost, 0) << "the run should have come through a lost gun: " << levels
                               << " levels cleared, " << games << " games over, level " << s.level;
    }
}

} // namespace
} // namespace zendrak::test
