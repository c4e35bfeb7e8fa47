// The aircraft and satellites crossing the sky, tick by tick, and the two warning lights
// timed by their counters.

#include <ostream>
#include <vector>

#include "support/CaseName.h"
#include "support/SkyFixture.h"

namespace zendrak::test {
namespace {

// Sets the flight state by hand and steps it with tick(), so a test can start at any counter value
// and read the outcome from the screen and from s.
class Flights : public SkyFixture {
  protected:
    // The flight values as a level starts.
    void startOfLevel(int level) {
        s.level = static_cast<Integer>(level);
        for (Field timer :
             {&GameState::milSatTimer, &GameState::reconTimer, &GameState::podTimer,
              &GameState::chopperTimer, &GameState::spySatTimer, &GameState::spyPlaneTimer,
              &GameState::ecmSatTimer, &GameState::cruiseTimer}) {
            s.*timer = 0;
        }
        // Objects flying right wait at column 1 and those flying left at column 80, so their first
        // step brings them into sight at 2 or 79.
        s.milSatCol = s.chopperCol = s.spySatCol = s.reconCol = 1;
        s.spyPlaneCol = s.ecmSatCol = s.cruiseCol = 80;
        s.podCol1 = s.podCol2 = s.podCol3 = 0;
        // With no pods out, the reconnaissance plane is free to fly; tests that want pods set
        // these two afterwards.
        s.podsLeft = s.podsLaunched = 0;
    }
    // The counters advance before anything moves, so after the t-th tick from zero the objects
    // have been moved with their counters at t, up to the wrap.
    void tick() {
        game.advanceFlightTimers();
        game.moveFlyingObjects();
    }
    // Columns of row that show code.
    std::vector<int> seen(int row, int code) {
        std::vector<int> cols;
        for (int col = 1; col <= kCols; ++col) {
            if (at(row, col) == code) {
                cols.push_back(col);
            }
        }
        return cols;
    }
};

// The military satellite has the earliest window of all the flights, so rows 4 to 22 must stay
// blank for 103 ticks. Row 3 is left out because the warning lights stand there.
TEST_F(Flights, TheMilitarySatelliteIsFirstToShowAtItsHundredAndFourthTick) {
    startOfLevel(1);
    for (int t = 1; t <= 103; ++t) {
        tick();
        for (int row = 4; row <= 22; ++row) {
            ASSERT_EQ(rowText(h.console.screen(), row).find_first_not_of(' '), std::string::npos)
                << "tick " << t << screenDump();
        }
    }
    tick();
    EXPECT_EQ(at(16, 2), 233) << screenDump();
    EXPECT_EQ(cell(16, 2).fg, 5);
    EXPECT_EQ(colourInForce(), 4);
}

struct Crossing {
    const char* name;
    int code;
    int row;
    int colour;
    int step; // +1 right, -1 left
    // The counter returns to 0 on reaching this value.
    int cycle;
    // Counter value at which the object is first seen. It stays in sight for 78 ticks, so the
    // military satellite shows from 104 to 181.
    int windowFirst;
    // Lowest level at which the object flies; its counter runs below that level too.
    int firstLevel;
};

// Each object has a row to itself, and each window closes before its cycle ends: the cruise
// missile is last seen at 904 + 77 = 981 of 1000. The tests index their results in this order.
const std::vector<Crossing> kCrossings = {
    {"Military Satellite", 233, 16, 5, +1, 500, 104, 1},
    {"Reconnaissance Plane", 4, 11, 3, +1, 500, 400, 1},
    {"Spy Plane", 224, 18, 6, -1, 600, 501, 2},
    {"ECM Satellite", 248, 14, 2, -1, 700, 611, 1},
    {"Battle Chopper", 126, 20, 8, +1, 1000, 800, 3},
    {"Spy Satellite", 232, 6, 14, +1, 2000, 1900, 4},
    {"cruise missile", 45, 17, 4, -1, 1000, 904, 5},
};

// Every object crosses once a cycle, seen at one column a tick from one edge to the other but
// never on the edge columns themselves, wiping the net of its row as it goes.
TEST_F(Flights, EachObjectCrossesColumns2To79OnceACycle) {
    // Level 5 is the highest firstLevel in the table, so all seven objects fly.
    startOfLevel(5);
    for (const Crossing& c : kCrossings) {
        for (int col = 1; col <= kCols; ++col) {
            // Code 250 belongs to none of the objects, so the net is never mistaken for a
            // sighting.
            put(c.row, col, 250, 2);
        }
    }
    struct Sighting {
        int tick;
        int col;
    };
    std::vector<std::vector<Sighting>> sightings(kCrossings.size());
    // 2000 ticks cut no flight short. The ECM satellite's second flight starts at 700 + 611 =
    // 1311, and its third would start only at 2011.
    for (int t = 1; t <= 2000; ++t) {
        tick();
        for (std::size_t i = 0; i < kCrossings.size(); ++i) {
            const Crossing& c = kCrossings[i];
            const std::vector<int> cols = seen(c.row, c.code);
            ASSERT_LE(cols.size(), 1u) << c.name << " tick " << t << screenDump();
            if (!cols.empty()) {
                sightings[i].push_back({t, cols[0]});
                ASSERT_EQ(cell(c.row, cols[0]).fg, c.colour) << c.name;
            }
        }
    }
    for (std::size_t i = 0; i < kCrossings.size(); ++i) {
        const Crossing& c = kCrossings[i];
        SCOPED_TRACE(c.name);
        // Whole cycles only: the spy plane gets 2000 / 600 = 3 flights, hence 234 sightings.
        const std::size_t flights = static_cast<std::size_t>(2000 / c.cycle);
        ASSERT_EQ(sightings[i].size(), 78 * flights);
        for (std::size_t k = 0; k < sightings[i].size(); ++k) {
            // Sightings are in tick order, 78 to a flight. For the spy plane k = 80 is flight 1,
            // along 2: tick 600 + 501 + 2 = 1103, column 79 - 2 = 77.
            const int flight = static_cast<int>(k / 78);
            const int along = static_cast<int>(k % 78);
            EXPECT_EQ(sightings[i][k].tick, flight * c.cycle + c.windowFirst + along);
            EXPECT_EQ(sightings[i][k].col, c.step > 0 ? 2 + along : 79 - along);
        }
        // The net of the row is gone, edge cells included, and nothing is left standing.
        EXPECT_EQ(rowText(h.console.screen(), c.row), std::string(80, ' ')) << screenDump();
    }
    EXPECT_EQ(colourInForce(), 4);
}

class FlightsAtLevel : public Flights, public ::testing::WithParamInterface<int> {};

TEST_P(FlightsAtLevel, LaterObjectsWaitForTheirLevelWhileTheirCountersRun) {
    const int level = GetParam();
    startOfLevel(level);
    std::vector<bool> shown(kCrossings.size(), false);
    // 2100 ticks outlast the longest cycle, so every object has had a full window, and they leave
    // each counter at a remainder other than 0, such as 2100 % 600 = 300.
    for (int t = 1; t <= 2100; ++t) {
        tick();
        for (std::size_t i = 0; i < kCrossings.size(); ++i) {
            if (!seen(kCrossings[i].row, kCrossings[i].code).empty()) {
                shown[i] = true;
            }
        }
    }
    for (std::size_t i = 0; i < kCrossings.size(); ++i) {
        EXPECT_EQ(shown[i], level >= kCrossings[i].firstLevel) << kCrossings[i].name;
    }
    // The counters wrapped on their cycles whether their objects flew or not.
    EXPECT_EQ(s.spyPlaneTimer, 2100 % 600);
    EXPECT_EQ(s.chopperTimer, 2100 % 1000);
    EXPECT_EQ(s.spySatTimer, 2100 % 2000);
    EXPECT_EQ(s.cruiseTimer, 2100 % 1000);
    EXPECT_EQ(s.podTimer, 2100 % 500);
    EXPECT_EQ(at(3, 21), 32) << "no cruise light before level 5" << screenDump();
}
// The end of Range is exclusive: levels 1 to 4 run, and the cruise missile must stay away in all
// of them.
INSTANTIATE_TEST_SUITE_P(Level, FlightsAtLevel, ::testing::Range(1, 5));

TEST_F(Flights, PodsFlyFromTheGunOnThePlanesPhaseAndStopWhereTheyStand) {
    startOfLevel(1);
    s.podsLeft = 3;
    s.podsLaunched = 1;
    s.podTimer = 450;
    // 450 lies inside the plane's own window of 400 to 477, so only the pods can be what keeps it
    // from flying.
    s.reconTimer = 450;
    // In a full flight the first pod would be at column 52 by now and the third at 51. Starting
    // both at 50 leaves them short of the edge when their windows close, while the second is on
    // time.
    s.podCol1 = s.podCol2 = s.podCol3 = 50;
    s.reconCol = 60;
    while (s.podTimer != 480) { // the last tick of the last pod's window
        tick();
    }
    // From 450 the pods take 28, 30 and 29 steps, the last of them at counters 478, 480 and 479.
    EXPECT_EQ(s.podCol1, 78);
    EXPECT_EQ(s.podCol2, 80);
    EXPECT_EQ(s.podCol3, 79);
    EXPECT_EQ(seen(11, 249), std::vector<int>{78}) << screenDump();
    // The second pod reached column 80, an edge column where nothing is drawn, so its row is
    // empty.
    EXPECT_EQ(seen(12, 249), std::vector<int>{}) << screenDump();
    EXPECT_EQ(seen(13, 249), std::vector<int>{79}) << screenDump();
    EXPECT_EQ(cell(11, 78).fg, 5);
    EXPECT_EQ(cell(13, 79).fg, 9);
    // The plane stays out of sight while its pods are out.
    EXPECT_TRUE(seen(11, 4).empty()) << screenDump();
    EXPECT_EQ(s.reconCol, 60);

    // The wrap brings the pods back to column 1 without wiping what they left.
    while (s.podTimer != 0) {
        tick();
    }
    EXPECT_EQ(s.podCol1, 1);
    EXPECT_EQ(at(11, 78), 249) << screenDump();
}

TEST_F(Flights, PodsCrossTheirRowsOneAfterAnother) {
    startOfLevel(1);
    s.podsLeft = 3;
    s.podsLaunched = 1;
    struct Pod {
        int row;
        int colour;
        int windowFirst;
    };
    // The pods share code 249 and differ by row and colour. The one in row 13 sets off a tick
    // before the one in row 12.
    const std::vector<Pod> pods = {{11, 5, 400}, {12, 4, 402}, {13, 9, 401}};
    std::vector<std::vector<int>> ticksSeen(pods.size());
    for (int t = 1; t <= 500; ++t) {
        tick();
        for (std::size_t i = 0; i < pods.size(); ++i) {
            const std::vector<int> cols = seen(pods[i].row, 249);
            ASSERT_LE(cols.size(), 1u) << screenDump();
            if (!cols.empty()) {
                // The number of sightings so far doubles as the distance from column 2, so a
                // skipped or repeated column fails at once.
                const int along = static_cast<int>(ticksSeen[i].size());
                ASSERT_EQ(cols[0], 2 + along) << "pod " << i + 1 << " tick " << t;
                ASSERT_EQ(cell(pods[i].row, cols[0]).fg, pods[i].colour);
                ticksSeen[i].push_back(t);
            }
        }
    }
    for (std::size_t i = 0; i < pods.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "pod " << i + 1);
        ASSERT_EQ(ticksSeen[i].size(), 78u);
        EXPECT_EQ(ticksSeen[i].front(), pods[i].windowFirst);
    }
    EXPECT_TRUE(seen(11, 4).empty()) << "the plane does not fly beside its pods";
}

TEST_F(Flights, AfterTheLastPodThePlaneStartsAgainFromColumn2) {
    startOfLevel(1);
    // Shot down: the pods' hit sets the plane's cycle back with its column at 0.
    s.reconTimer = 0;
    // A plain step from 0 would lead to column 1, so this start shows that a flight begins at
    // column 2 whatever column was left behind.
    s.reconCol = 0;
    for (int t = 1; t <= 399; ++t) {
        tick();
    }
    EXPECT_TRUE(seen(11, 4).empty());
    tick();
    EXPECT_EQ(seen(11, 4), std::vector<int>{2}) << screenDump();
}

// One tick of one warning light: the state going in, whether the light was already on, and whether
// it is on afterwards.
struct LightCase {
    const char* name;
    int gunsLost;
    int level;
    int chopperTimer; // after the tick's advance
    int cruiseTimer;
    bool litBefore;
    int light; // column of the light
    bool litAfter;
};

// With three guns lost, the light at column 26 goes on at chopper counts 1 and 100, goes off at
// 200, and keeps its state at 101, 150 and 199. The cruise light at column 21 is on at 800 and 981
// and off at 982, the tick after the missile's last sighting.
const std::vector<LightCase> kLightCases = {
    {"last gun, chopper at 1", 3, 1, 1, 1, false, 26, true},
    {"last gun, chopper at 100", 3, 1, 100, 1, false, 26, true},
    {"last gun, chopper at 101 keeps it dark", 3, 1, 101, 1, false, 26, false},
    {"last gun, chopper at 150 keeps it lit", 3, 1, 150, 1, true, 26, true},
    {"last gun, chopper at 199 keeps it lit", 3, 1, 199, 1, true, 26, true},
    {"last gun, chopper at 200", 3, 1, 200, 1, true, 26, false},
    {"two guns lost leaves it lit", 2, 1, 500, 1, true, 26, true},
    {"two guns lost leaves it dark", 2, 1, 50, 1, false, 26, false},
    {"cruise at 799", 0, 5, 5, 799, false, 21, false},
    {"cruise at 800", 0, 5, 5, 800, false, 21, true},
    {"cruise at 981", 0, 5, 5, 981, false, 21, true},
    {"cruise at 982", 0, 5, 5, 982, true, 21, false},
    {"cruise at 990", 0, 5, 5, 990, true, 21, false},
    {"cruise reset to 0 keeps it lit", 0, 5, 5, 1, true, 21, true},
    {"cruise at level 4", 0, 4, 5, 900, false, 21, false},
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const LightCase& c, std::ostream* os) {
    *os << c.name;
}

class WarningLight : public Flights, public ::testing::WithParamInterface<LightCase> {};

TEST_P(WarningLight, AtItsThreshold) {
    const LightCase& c = GetParam();
    startOfLevel(c.level);
    s.gunsLost = static_cast<Integer>(c.gunsLost);
    // One less than the case asks for, because tick() advances the counters before the lights are
    // looked at.
    s.chopperTimer = static_cast<Integer>(c.chopperTimer - 1);
    s.cruiseTimer = static_cast<Integer>(c.cruiseTimer - 1);
    if (c.litBefore) {
        // 0xDB is 219, the code checked below; a light is two cells wide.
        putText(3, c.light, "\xDB\xDB");
    }
    tick();
    const int want = c.litAfter ? 219 : 32;
    EXPECT_EQ(at(3, c.light), want) << screenDump();
    EXPECT_EQ(at(3, c.light + 1), want) << screenDump();
    // Blink and colour are checked only when this tick drew the light, since one placed by putText
    // did not get them from the game.
    if (c.litAfter && !c.litBefore) {
        EXPECT_TRUE(cell(3, c.light).blink);
        EXPECT_EQ(cell(3, c.light).fg, c.light == 26 ? 5 : 4);
    }
    EXPECT_EQ(colourInForce(), 4);
}
INSTANTIATE_TEST_SUITE_P(Thresholds, WarningLight, ::testing::ValuesIn(kLightCases), CaseName());

} // namespace
} // namespace zendrak::test
