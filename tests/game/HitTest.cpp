// What a shot is worth, what it restarts, and how the last missile ends the level.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/CaseName.h"
#include "support/SkyFixture.h"

namespace zendrak::test {
namespace {

// Tests draw a target's glyph above the gun, which stands at column 40, set the matching state and
// fire. The glyph on the screen decides what was hit and what it is worth; the state decides what
// is restarted or removed.
class Hit : public SkyFixture {
  protected:
    // Something on row 3 that every hit must wipe: a message and a warning light.
    void fillMessageLine() {
        // The texts touch both ends of the range that expectMessageLineClear() reads: column 20 is
        // the first, and "xx" ends in column 62, the last of 43.
        putText(3, 20, "\xDB\xDB");
        putText(3, 46, "Shields drained");
        putText(3, 61, "xx");
    }
    void expectMessageLineClear() {
        EXPECT_EQ(textAt(h.console.screen(), 3, 20, 43), std::string(43, ' ')) << screenDump();
    }
    void expectExplosionTones() {
        // The ASSERT leaves only this helper, not the test that called it. Frequencies are checked
        // as a range, and the length of one tick may be off by a nanosecond from rounding.
        ASSERT_EQ(h.speaker.tones.size(), 4u);
        for (const PlayedTone& t : h.speaker.tones) {
            EXPECT_GE(t.frequency, 80);
            EXPECT_LE(t.frequency, 130);
            EXPECT_NEAR(static_cast<double>(t.end - t.start), kNanosPerTick, 1.0);
        }
    }
    // The field is right-aligned in columns 72 to 80, so the last digit of the score stands in
    // column 80.
    std::string scoreField() { return textAt(h.console.screen(), 1, 72, 9); }
};

// The state is given as pairs of a GameState member and its value, so one test body serves targets
// that use different fields. Fields left out of the second list are not checked by it.
struct TargetCase {
    const char* name;
    int glyph;
    int row;
    double points;
    const char* scoreShown; // the score field afterwards
    std::vector<std::pair<Field, Integer>> before;
    std::vector<std::pair<Field, Integer>> after;
};
// GoogleTest finds this through the namespace of the type and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

using G = GameState;
// A hit zeroes the timer and puts the column back to the edge where the flight starts, 1 or 80.
// The plane and its pods differ: shooting the plane keeps its timer running and copies it to
// podTimer, here 420 over the old 7. Only the last pod resets the plane.
const std::vector<TargetCase> kTargetCases = {
    {"Military Satellite",
     233,
     16,
     1000,
     "     1000",
     {{&G::milSatTimer, 150}, {&G::milSatCol, 40}},
     {{&G::milSatTimer, 0}, {&G::milSatCol, 1}}},
    {"Battle Chopper",
     126,
     20,
     850,
     "      850",
     {{&G::chopperTimer, 840}, {&G::chopperCol, 40}},
     {{&G::chopperTimer, 0}, {&G::chopperCol, 1}}},
    {"Spy Satellite",
     232,
     6,
     5000,
     "     5000",
     {{&G::level, 4}, {&G::spySatTimer, 1940}, {&G::spySatCol, 40}},
     {{&G::spySatTimer, 0}, {&G::spySatCol, 1}}},
    {"Spy Plane",
     224,
     18,
     500,
     "      500",
     {{&G::spyPlaneTimer, 540}, {&G::spyPlaneCol, 40}},
     {{&G::spyPlaneTimer, 0}, {&G::spyPlaneCol, 80}}},
    {"ECM Satellite",
     248,
     14,
     500,
     "      500",
     {{&G::ecmSatTimer, 650}, {&G::ecmSatCol, 40}},
     {{&G::ecmSatTimer, 0}, {&G::ecmSatCol, 80}}},
    {"cruise missile in level flight",
     45,
     17,
     1750,
     "     1750",
     {{&G::level, 5}, {&G::cruiseTimer, 943}, {&G::cruiseCol, 40}},
     {{&G::cruiseTimer, 0}, {&G::cruiseCol, 80}, {&G::cruiseRow, 17}}},
    // The plane bails out its pods at the gun's column, on its own phase.
    {"Reconnaissance Plane",
     4,
     11,
     3000,
     "     3000",
     {{&G::reconTimer, 420}, {&G::reconCol, 40}, {&G::podTimer, 7}},
     {{&G::podsLeft, 3},
      {&G::podsLaunched, 1},
      {&G::podTimer, 420},
      {&G::podCol1, 40},
      {&G::podCol2, 40},
      {&G::podCol3, 40},
      {&G::reconTimer, 420}}},
    // The first and second pod leave the plane's cycle alone.
    {"first pod",
     249,
     13,
     1500,
     "     1500",
     {{&G::podsLeft, 3},
      {&G::podsLaunched, 1},
      {&G::reconTimer, 430},
      {&G::podCol1, 41},
      {&G::podCol2, 40},
      {&G::podCol3, 40}},
     {{&G::podsLeft, 2}, {&G::podsLaunched, 1}, {&G::reconTimer, 430}}},
    {"third pod",
     249,
     12,
     1500,
     "     1500",
     {{&G::podsLeft, 1},
      {&G::podsLaunched, 1},
      {&G::reconTimer, 430},
      {&G::reconCol, 9},
      {&G::podCol1, 41},
      {&G::podCol2, 40},
      {&G::podCol3, 41}},
     {{&G::podsLeft, 0}, {&G::podsLaunched, 0}, {&G::reconTimer, 0}, {&G::reconCol, 0}}},
};
// Hit already brings in ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second copy of that base.
class HitTarget : public Hit, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(HitTarget, ScoresAndRestartsItsFlight) {
    const TargetCase& c = GetParam();
    // Set before the case's own fields, so that a case could override it. The level-flight case
    // relies on it when it expects row 17 afterwards.
    s.cruiseRow = 17;
    for (auto [field, value] : c.before) {
        s.*field = value;
    }
    // The line has to be filled before the shot, otherwise its being clear afterwards would prove
    // nothing.
    fillMessageLine();
    put(c.row, 40, c.glyph);
    game.fireBeam();

    EXPECT_EQ(s.score, c.points);
    EXPECT_EQ(scoreField(), c.scoreShown);
    EXPECT_EQ(cell(1, 80).fg, 7);
    for (auto [field, value] : c.after) {
        EXPECT_EQ(s.*field, value);
    }
    EXPECT_EQ(s.aircraftHit, 0);
    // Shooting an aircraft must not take a missile out of the table.
    EXPECT_EQ(s.missileCount, 1);
    // The explosion is gone again, and so is the beam below it.
    EXPECT_EQ(at(c.row, 40), 32) << screenDump();
    EXPECT_EQ(at(c.row + 1, 40), 32) << screenDump();
    expectMessageLineClear();
    expectExplosionTones();
    EXPECT_EQ(colourInForce(), 4);
}
INSTANTIATE_TEST_SUITE_P(EachTarget, HitTarget, ::testing::ValuesIn(kTargetCases), CaseName());

// The pods use rows 11, 12 and 13, each with its own column. The beam in column 40 meets only the
// third, so the other two can be wiped only from their stored columns.
TEST_F(Hit, APodHitWipesAllThreePodsWhereTheyStand) {
    s.podsLeft = 3;
    s.podsLaunched = 1;
    s.podCol1 = 41;
    s.podCol2 = 39;
    s.podCol3 = 40;
    put(11, 41, 249, 5);
    put(12, 39, 249);
    put(13, 40, 249, 9);
    game.fireBeam();
    EXPECT_EQ(at(11, 41), 32) << screenDump();
    EXPECT_EQ(at(12, 39), 32) << screenDump();
    EXPECT_EQ(at(13, 40), 32) << screenDump();
    EXPECT_EQ(s.podsLeft, 2);
}

// The plane shot at its 420th tick: its pods fly from the gun's column on, and take three hits.
TEST_F(Hit, ThreePodHitsAndThePlaneFliesAgain) {
    s.reconTimer = 420;
    s.reconCol = 40;
    put(11, 40, 4, 3);
    game.fireBeam();
    ASSERT_EQ(s.podsLeft, 3);
    for (int hit = 1; hit <= 3; ++hit) {
        SCOPED_TRACE(hit);
        // Timers advance before the objects move, one step of each per round. The plane's timer
        // therefore reads 421 and 422 after the first two pod hits, and the third sets it to 0.
        game.advanceFlightTimers();
        game.moveFlyingObjects();
        // The pods move on together; stand under them and fire.
        ASSERT_EQ(at(13, s.podCol3), 249) << screenDump();
        EXPECT_EQ(at(11, s.podCol1), 249) << screenDump();
        // The pod on row 13 is the lowest, so from its column the beam reaches it first.
        placeGun(s.podCol3);
        const double before = s.score;
        game.fireBeam();
        EXPECT_EQ(s.score, before + 1500);
        EXPECT_EQ(s.podsLeft, 3 - hit);
        EXPECT_EQ(s.podsLaunched, hit < 3 ? 1 : 0);
        EXPECT_EQ(s.reconTimer, hit < 3 ? 420 + hit : 0);
        for (int row = 11; row <= 13; ++row) {
            EXPECT_EQ(rowText(h.console.screen(), row).find('\xF9'), std::string::npos)
                << screenDump();
        }
    }
    EXPECT_EQ(s.reconCol, 0);
    // No pods are left to fly, and the plane's next flight starts from the left edge.
    game.advanceFlightTimers();
    game.moveFlyingObjects();
    EXPECT_EQ(rowText(h.console.screen(), 12).find('\xF9'), std::string::npos) << screenDump();
    // The loop ends only if the timer takes the exact value 400, which counting up in single steps
    // from the reset guarantees.
    while (s.reconTimer != 400) {
        game.advanceFlightTimers();
        game.moveFlyingObjects();
    }
    EXPECT_EQ(at(11, 2), 4) << screenDump();
}

// The dive is marked by cruiseHoming alone, with the level-flight timer at 0. The glyph on row 22
// is wiped but not scored: the total is 1750, not twice that.
TEST_F(Hit, ShootingTheDivingCruiseMissileEndsTheDiveWhereItStands) {
    s.level = 5;
    s.cruiseHoming = 1;
    s.cruiseRow = 20;
    s.cruiseTimer = 0;
    s.cruiseCol = 80;
    put(20, 40, 45);
    put(22, 40, 45); // left behind where the gun stood when the tick began
    game.fireBeam();
    EXPECT_EQ(s.cruiseHoming, 0);
    EXPECT_EQ(s.cruiseRow, 20);
    EXPECT_EQ(s.score, 1750);
    EXPECT_EQ(at(22, 40), 32) << screenDump();
    EXPECT_EQ(at(20, 40), 32) << screenDump();
}

// The wipe reaches one row below the explosion, which takes the shield on row 22 but not the gun
// on row 23. The second missile keeps the hit from ending the level.
TEST_F(Hit, ExplosionOnRow21WipesTheShieldAboveTheGun) {
    s.missileCount = 2;
    s.missileRow[1] = 21;
    s.missileCol[1] = 40;
    s.missileRow[2] = 8;
    s.missileCol[2] = 3;
    put(21, 40, 157);
    put(22, 40, 240, 8);
    game.fireBeam();
    EXPECT_EQ(at(22, 40), 32) << screenDump();
    EXPECT_EQ(at(23, 40), 94) << screenDump();
}

struct MissileCase {
    int row;
    int level;
    double points;
};
void PrintTo(const MissileCase& c, std::ostream* os) {
    *os << "row " << c.row << " level " << c.level;
}
// Lower missiles are worth more, and each row has its own level where the value rises: row 21 goes
// from 650 to 1150 at level 4, row 20 from 450 to 800 at level 3, row 19 from 250 to 400 at level
// 2. Rows 18 and 12 give 50 at the levels listed.
const std::vector<MissileCase> kMissileCases = {
    {21, 1, 650}, {21, 2, 650}, {21, 3, 650}, {21, 4, 1150}, {20, 1, 450}, {20, 2, 450},
    {20, 3, 800}, {20, 4, 800}, {19, 1, 250}, {19, 2, 400},  {19, 3, 400}, {19, 4, 400},
    {18, 1, 50},  {18, 2, 50},  {18, 3, 50},  {18, 4, 50},   {12, 4, 50},
};

class HitMissile : public Hit, public ::testing::WithParamInterface<MissileCase> {};

TEST_P(HitMissile, PointsByRowAndLevel) {
    const MissileCase& c = GetParam();
    s.level = static_cast<Integer>(c.level);
    // Starting from 100 shows that the points are added to the score and do not replace it.
    s.score = 100;
    // With a single missile the hit would clear the level, adding 1000 points and raising the
    // level. The second one, off in column 66, prevents that.
    s.missileCount = 2;
    s.missileRow[1] = static_cast<Integer>(c.row);
    s.missileCol[1] = 40;
    s.missileRow[2] = 7;
    s.missileCol[2] = 66;
    put(c.row, 40, 157);
    game.fireBeam();
    EXPECT_EQ(s.score, 100 + c.points);
    EXPECT_EQ(s.missileCount, 1);
    EXPECT_EQ(s.levelCleared, 0);
    EXPECT_EQ(s.level, c.level);
}
INSTANTIATE_TEST_SUITE_P(IncomingMissile, HitMissile, ::testing::ValuesIn(kMissileCases),
                         [](const auto& c) {
                             // Test names must be unique and free of spaces, so they are built
                             // from both numbers, as in Row21Level4.
                             return "Row" + std::to_string(c.param.row) + "Level" +
                                    std::to_string(c.param.level);
                         });

TEST_F(Hit, AShotMissileMakesRoomWithTheLastSlot) {
    s.level = 7;
    s.missileCount = 3;
    // Two missiles in one cell: the lower slot goes, the other flies on.
    s.missileRow[1] = 15;
    s.missileCol[1] = 40;
    s.missileRow[2] = 15;
    s.missileCol[2] = 40;
    s.missileRow[3] = 9;
    s.missileCol[3] = 12;
    put(15, 40, 157);
    game.fireBeam();
    // Slot 3, at row 9 and column 12, moves into the freed slot 1. The used slots stay 1 to
    // missileCount without a gap, but their order is not kept.
    EXPECT_EQ(s.missileCount, 2);
    EXPECT_EQ(s.missileRow[1], 9);
    EXPECT_EQ(s.missileCol[1], 12);
    EXPECT_EQ(s.missileRow[2], 15);
    EXPECT_EQ(s.missileCol[2], 40);
    // The level line is written again, level unchanged.
    EXPECT_EQ(textAt(h.console.screen(), 2, 1, 16), "Level          7") << screenDump();
    EXPECT_EQ(cell(2, 1).fg, 4);
    EXPECT_EQ(cell(2, 16).fg, 7);
    EXPECT_EQ(colourInForce(), 4);
}

// The glyph earns the 50 points of row 18, but no slot holds that position. The level goes on
// although the count is 1, because clearing it takes a missile actually removed.
TEST_F(Hit, AMissileGlyphNoMissileOwnsIsScoredButRemovesNothing) {
    s.missileCount = 1;
    s.missileRow[1] = 9;
    s.missileCol[1] = 3;
    put(18, 40, 157);
    game.fireBeam();
    EXPECT_EQ(s.score, 50);
    EXPECT_EQ(s.missileCount, 1);
    EXPECT_EQ(s.levelCleared, 0);
    EXPECT_EQ(s.level, 1);
}

TEST_F(Hit, TheLastMissileClearsTheLevel) {
    s.level = 3;
    s.score = 2000;
    s.savedScore = 500;
    s.shieldUp = 1;
    s.chopperTimer = 300;
    s.chopperCol = 25;
    s.missileCount = 1;
    s.missileRow[1] = 21;
    s.missileCol[1] = 40;
    put(21, 40, 157);
    game.fireBeam();
    // The missile is valued at the old level: row 21 gives 650 at level 3, not the 1150 of level
    // 4. The 1000 for the level follow, making 3650, and that sum is saved.
    EXPECT_EQ(s.score, 2000 + 650 + 1000);
    EXPECT_EQ(s.savedScore, s.score);
    EXPECT_EQ(s.level, 4);
    EXPECT_EQ(s.levelCleared, 1);
    EXPECT_EQ(s.shieldUp, 0);
    EXPECT_EQ(s.chopperTimer, 0);
    EXPECT_EQ(s.chopperCol, 0);
    // The table is left as it was, and the 1000 do not show until the next level's header.
    EXPECT_EQ(s.missileCount, 1);
    EXPECT_EQ(s.missileRow[1], 21);
    EXPECT_EQ(scoreField(), "     2650") << screenDump();
    // Unlike after a hit that leaves missiles flying, the level line is not written here.
    EXPECT_EQ(textAt(h.console.screen(), 2, 1, 16), std::string(16, ' ')) << screenDump();
}

struct BonusCase {
    int gunsLost;
    int gunsLostAfter;
    const char* shownBefore;
    const char* shownAfter;
};

void PrintTo(const BonusCase& c, std::ostream* os) {
    *os << "guns lost " << c.gunsLost;
}
// Columns 78 to 80 show three marks less the guns lost, and a 0 when none remain. With no gun lost
// there is nothing to give back, yet the bonus still counts as given.
const std::vector<BonusCase> kBonusCases = {
    {0, 0, "^^^", "^^^"},
    {1, 0, " ^^", "^^^"},
    {2, 1, "  ^", " ^^"},
    {3, 2, "  0", "  ^"},
};

class BonusGun : public Hit, public ::testing::WithParamInterface<BonusCase> {};

TEST_P(BonusGun, TheFirstHitAt100000GivesItOnce) {
    const BonusCase& c = GetParam();
    s.gunsLost = static_cast<Integer>(c.gunsLost);
    // The shot's own points count towards the limit: 99600 and 500 make 100100, which passes it,
    // and the bonus adds 5000 for the 105100 shown.
    s.score = 99600;
    putText(2, 78, c.shownBefore);
    put(18, 40, 224);
    game.fireBeam();
    EXPECT_EQ(s.score, 99600 + 500 + 5000);
    EXPECT_EQ(scoreField(), "   105100") << screenDump();
    EXPECT_EQ(s.bonusGunGiven, 1);
    EXPECT_EQ(s.gunsLost, c.gunsLostAfter);
    EXPECT_EQ(textAt(h.console.screen(), 2, 78, 3), c.shownAfter) << screenDump();
    if (c.gunsLost > 0) {
        EXPECT_EQ(cell(2, 80).fg, 7);
    }

    // A later gun lost is never given back in this game.
    s.gunsLost = 1;
    // The score is still above the limit, so only bonusGunGiven holds back a second bonus: this
    // hit adds 500 and no 5000.
    put(18, 40, 224);
    game.fireBeam();
    EXPECT_EQ(s.score, 99600 + 500 + 5000 + 500);
    EXPECT_EQ(s.gunsLost, 1);
}
INSTANTIATE_TEST_SUITE_P(GunsLostBefore, BonusGun, ::testing::ValuesIn(kBonusCases),
                         [](const auto& c) { return std::to_string(c.param.gunsLost); });

TEST_F(Hit, NoBonusBelow100000) {
    s.gunsLost = 2;
    // The 500 points bring the score to 99500, just short of the limit, so neither the gun nor the
    // 5000 is given.
    s.score = 99000;
    put(18, 40, 224);
    game.fireBeam();
    EXPECT_EQ(s.score, 99500);
    EXPECT_EQ(s.bonusGunGiven, 0);
    EXPECT_EQ(s.gunsLost, 2);
}

} // namespace
} // namespace zendrak::test
