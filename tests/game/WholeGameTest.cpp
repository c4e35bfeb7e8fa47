// A whole game headless, from the first level pause to the end of the game and the pause of the
// next game, played by a simple player who chases the lowest missile (to be hit) and fires at
// whatever flies over the gun and, early on, at missiles (to score), with the champions table in a
// real CHAMPS file.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "game/ChampsFile.h"
#include "game/Game.h"
#include "platform/DiskChampsFile.h"
#include "support/Headless.h"
#include "support/Keys.h"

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

    Key nextKey() override {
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
                return kSpace;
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
            return kSpace;
        }
        const int step = target == 0 ? 0 : (target > s.gunCol) - (target < s.gunCol);
        if (step == s.gunStep) {
            return {};
        }
        return step > 0 ? kRight : step < 0 ? kLeft : kDown;
    }

    Key waitKey() override {
        const Screen& screen = con_->screen();
        if (textAt(screen, 1, 35, 10) == "Champs Row") {
            table = screen;
            return kSpace;
        }
        const std::string row3 = textAt(screen, 3, 20, 43);
        if (row3.rfind("Any key           <S>core", 0) == 0) {
            ++pauses;
            if (gamesOver > 0) {
                // The next game's pause: one look at the table, then the run is over.
                if (table) {
                    throw NextGame{};
                }
                return Key::character('s');
            }
            return kSpace;
        }
        if (row3.rfind("Hit!  Press <C> to continue", 0) == 0) {
            ++spareLosses;
            return Key::character('c');
        }
        if (row3.find("<C>ont") != std::string::npos) {
            ++gamesOver;
            finalScore = state_->score;
            rankLine = row3;
            return Key::character('c');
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

// A folder of its own for the CHAMPS file, removed however the test ends.
struct TempFolder {
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "zendrak-gameXXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) {
            path = name;
        }
    }
    ~TempFolder() {
        if (!path.empty()) {
            std::filesystem::remove_all(path);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path path; // empty when the folder could not be made
};

TEST(WholeGame, FromTheFirstPauseToTheNextGamesPause) {
    const TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string path = (folder.path / "CHAMPS").string();

    FakeClock clock;
    Player player;
    CountingDisplay display;
    RecordingSpeaker speaker;
    Console console(player, display, speaker, clock);
    DiskChampsFile champs(path);
    Game game(console, champs);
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

    // The game is a pure function of the keys: this player always ends it with 1600 points,
    // below the first rank.
    EXPECT_EQ(p.finalScore, 1600);
    EXPECT_EQ(p.rankLine, "Qualified for gun loader.   <C>ontinue     ");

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

    // CHAMPS: the five places of the seed, and the final score in the first place it beats.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string expected = std::string("Vaxel   1006821") + "Vaxel   1005102" +
                                 "Vaxel   1003383" + "Vaxel   1001664" + "Vaxel   999945 " +
                                 "Ace     1600   ";
    EXPECT_EQ(bytes.str(), expected);
    // The entry made at the end of the game is marked at the next look at the table.
    ASSERT_TRUE(p.table.has_value());
    EXPECT_EQ(textAt(*p.table, 9, 25, 3), "Ace") << dump(*p.table);
    EXPECT_EQ(textAt(*p.table, 9, 35, 8), " 1600   ") << dump(*p.table);
    EXPECT_EQ(textAt(*p.table, 9, 63, 8), "Replaced") << dump(*p.table);
}

} // namespace
} // namespace zendrak::test
