// A whole game headless, from the first level pause to the end of the game and the pause of the
// next game, played by a simple player who chases the lowest missile (to be hit) and fires at
// whatever flies over the gun and, early on, at missiles (to score), with the champions table in a
// real CHAMPS file.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "champions/ChampsFile.h"
#include "console/Numbers.h"
#include "game/Game.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

// The next game's level pause was reached: the run is over.
struct NextGame {};

class Player : public KeySource {
  public:
    void watch(const Console& console, const GameState& state) {
        con_ = &console;
        state_ = &state;
    }

    std::optional<std::string> nextKey() override {
        if (++ticks > kMaxTicks) {
            throw std::runtime_error("the game did not end");
        }
        const GameState& s = *state_;
        const Screen& screen = con_->screen();
        // Fire when something that is neither net nor missile stands in the gun's column.
        for (int row = 6; row <= 21 && s.gunCol >= 1 && s.gunCol <= 79; ++row) {
            const int code = screen.cell(row, s.gunCol).code;
            if (code != ' ' && code != 250 && code != 157 && code != 0 && code != 179) {
                ++shots;
                return " ";
            }
        }
        int target = 0;
        int lowest = 4;
        for (int i = 1; i <= s.missileCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (s.missileRow[k] > lowest) {
                lowest = s.missileRow[k];
                target = s.missileCol[k];
            }
        }
        // Until it has some points, it shoots the missile it stands under instead of waiting
        // for it.
        if (s.score < kEnoughPoints && target == s.gunCol && lowest >= 8 && ticks % 2 == 0) {
            ++shots;
            return " ";
        }
        const int step = target == 0 ? 0 : (target > s.gunCol) - (target < s.gunCol);
        if (step == s.gunStep) {
            return std::nullopt;
        }
        return std::string(1, '\0') + (step > 0 ? 'M' : step < 0 ? 'K' : 'P');
    }

    std::string waitKey() override {
        const Screen& screen = con_->screen();
        if (textAt(screen, 1, 35, 10) == "Champs Row") {
            table = screen;
            return " ";
        }
        const std::string row3 = textAt(screen, 3, 20, 43);
        if (row3.rfind("Any key           <S>core", 0) == 0) {
            ++pauses;
            if (gamesOver > 0) {
                // The next game's pause: one look at the table, then the run is over.
                if (table) {
                    throw NextGame{};
                }
                return "s";
            }
            return " ";
        }
        if (row3.rfind("Hit!  Press <C> to continue", 0) == 0) {
            ++spareLosses;
            return "c";
        }
        if (row3.find("<C>ont") != std::string::npos) {
            ++gamesOver;
            finalScore = state_->score;
            rankLine = row3;
            return "c";
        }
        throw std::runtime_error("unexpected wait:" + dump(con_->screen()));
    }
    void dropWaiting() override {}

    static constexpr int kMaxTicks = 200000;
    static constexpr double kEnoughPoints = 2000;
    int ticks = 0;
    int shots = 0;
    int pauses = 0;
    int spareLosses = 0;
    int gamesOver = 0;
    double finalScore = 0;
    std::string rankLine;
    std::optional<Screen> table; // the Champs Row as the next game showed it

  private:
    const Console* con_ = nullptr;
    const GameState* state_ = nullptr;
};

TEST(WholeGame, FromTheFirstPauseToTheNextGamesPause) {
    std::string dirName = (std::filesystem::temp_directory_path() / "zendrak-gameXXXXXX").string();
    ASSERT_NE(::mkdtemp(dirName.data()), nullptr);
    const std::filesystem::path dir(dirName);
    const std::string path = (dir / "CHAMPS").string();

    FakeClock clock;
    Player player;
    RecordingDisplay display;
    RecordingSpeaker speaker;
    Console console(player, display, speaker, clock);
    DiskChampsFile champs(path);
    Game game(console, &champs);
    player.watch(console, game.state);
    game.state.delayCount = 3;
    game.state.playerName = "Ace";
    try {
        game.playGames();
    } catch (const NextGame&) {
    }
    const Player& p = player;
    const GameState& s = game.state;
    EXPECT_EQ(p.gamesOver, 1);
    EXPECT_EQ(p.spareLosses, 3);
    EXPECT_GE(p.pauses, 2);

    // The rank reached, as the player saw it under the gun-loader threshold or above.
    const std::string expectedRank = p.finalScore < 30000 ? "Qualified for gun loader.   <C>ontinue"
                                     : p.finalScore < 80000 ? "Gunner 2nd Class       <C>ontinue"
                                                            : "Gunner 1st Class       <C>ontinue";
    EXPECT_EQ(p.rankLine.substr(0, expectedRank.size()), expectedRank) << p.finalScore;

    // The next game waits at its first pause: level 1, no score, every spare gun back.
    const Screen& screen = console.screen();
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.score, 0);
    EXPECT_EQ(s.gunsLost, 0);
    EXPECT_EQ(s.stealthBombs, 3);
    EXPECT_EQ(s.gunCol, 40);
    EXPECT_EQ(textAt(screen, 2, 78, 3), "^^^") << dump(screen);
    EXPECT_EQ(textAt(screen, 1, 72, 9), "        0") << dump(screen);
    EXPECT_EQ(textAt(screen, 3, 20, 7), "Any key") << dump(screen);

    // CHAMPS: the seed, and the final score in the first place it beats.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string expected;
    for (const int k : {1, 2, 3, 4, 5}) {
        ChampionRecord seed;
        seed.setName("Vaxel");
        seed.setScore(numberText(static_cast<std::int32_t>(1008540 - 1719 * k)));
        expected.append(seed.bytes.data(), seed.bytes.size());
    }
    std::string entryScore;
    if (p.finalScore > 0) {
        ChampionRecord entry;
        entry.setName("Ace");
        entry.setScore(numberText(p.finalScore));
        entryScore = std::string(entry.scoreField());
        expected.append(entry.bytes.data(), entry.bytes.size());
    }
    EXPECT_EQ(bytes.str(), expected) << "final score " << p.finalScore;
    // The entry made at the end of the game is marked at the next look at the table.
    ASSERT_TRUE(p.table.has_value());
    EXPECT_EQ(textAt(*p.table, 9, 25, 3), "Ace") << dump(*p.table);
    EXPECT_EQ(textAt(*p.table, 9, 35, 8), entryScore) << dump(*p.table);
    EXPECT_EQ(textAt(*p.table, 9, 63, 8), "Replaced") << dump(*p.table);
    EXPECT_GT(p.finalScore, 0) << "the player scored nothing: the table was not tried";
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace zendrak::test
