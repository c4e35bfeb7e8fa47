// The beam's climb up the gun's column: what stops it, what it leaves behind, how far it
// reaches.

#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "support/CaseName.h"
#include "support/SkyFixture.h"

namespace zendrak::test {
namespace {

class Beam : public SkyFixture {};

struct ClimbCase {
    const char* name;
    int level;
    std::vector<int> netRows;    // net dots in the gun's column before the shot
    std::map<int, int> glyphs;   // other glyphs in that column, row -> code
    std::map<int, int> expected; // row -> code after the shot; unlisted rows of 4..22 blank
    int beamRow;                 // the field after the shot
};

std::vector<int> rows(int from, int to) {
    std::vector<int> r;
    for (int row = from; row <= to; ++row) {
        r.push_back(row);
    }
    return r;
}

std::map<int, int> net(std::vector<int> r, std::map<int, int> more = {}) {
    for (int row : r) {
        more.emplace(row, 250);
    }
    return more;
}

std::vector<ClimbCase> climbCases() {
    std::vector<int> fullColumn = rows(4, 22);
    std::vector<int> netTo15 = rows(4, 15);
    netTo15.push_back(22);
    std::vector<int> netTo9 = rows(4, 9);
    netTo9.push_back(22);
    std::vector<int> netTo5 = {4, 5, 22};
    std::vector<int> netTo11 = rows(4, 11);

    return {
        // A fresh level: the net on row 21 stops the shot at once and nothing is drawn.
        {"full net", 1, fullColumn, {}, net(fullColumn), 21},
        // Through a lane cut down to row 16: the beam glyph stays under the net.
        {"lane", 1, netTo15, {}, net(netTo15, {{16, 179}}), 15},
        // Levels 1 to 3 reach row 11; the cell above, row 10, is wiped whatever it holds.
        {"top row 11 wipes a net dot", 3, rows(4, 10), {}, net(rows(4, 9)), 10},
        {"top row 11 wipes a missile", 3, netTo9, {{10, 157}}, net(netTo9), 10},
        // From level 4 the beam reaches row 6 and wipes row 5 as well as rows 10 and 11.
        {"top row 6", 4, netTo5, {}, net({4, 22}), 5},
        // Row 22 is never traced: a missile right above the gun is safe.
        {"row 22 untouched", 1, netTo11, {{22, 157}}, net(netTo11, {{22, 157}, {12, 179}}), 11},
    };
}
void PrintTo(const ClimbCase& c, std::ostream* os) {
    *os << c.name;
}

class BeamClimb : public Beam, public ::testing::WithParamInterface<ClimbCase> {};

// Each case's gun stands at column 40 with the net and glyphs of its column above it.
TEST_P(BeamClimb, StopsAtTheNetOrItsTopRow) {
    const ClimbCase& c = GetParam();
    s.level = static_cast<Integer>(c.level);
    for (int row : c.netRows) {
        put(row, 40, 250, 1);
    }
    for (auto [row, code] : c.glyphs) {
        put(row, 40, code);
    }
    game.fireBeam();
    for (int row = 4; row <= 22; ++row) {
        const auto e = c.expected.find(row);
        const int want = e == c.expected.end() ? 32 : e->second;
        EXPECT_EQ(at(row, 40), want) << "row " << row << screenDump();
    }
    EXPECT_EQ(s.beamRow, c.beamRow);
    EXPECT_EQ(s.score, 0);
    EXPECT_EQ(s.missileCount, 1);
    EXPECT_EQ(colourInForce(), 4);
    EXPECT_TRUE(h.speaker.tones.empty());
}
INSTANTIATE_TEST_SUITE_P(ClimbsTheColumn, BeamClimb, ::testing::ValuesIn(climbCases()), CaseName());

TEST_F(Beam, LeftUnderTheNetInBeamColour) {
    putNet(40, 4, 15);
    game.fireBeam();
    EXPECT_EQ(cell(16, 40).code, 179) << screenDump();
    EXPECT_EQ(cell(16, 40).fg, 2);
    // The gun itself is not touched by the climb.
    EXPECT_EQ(at(23, 40), 94);
}

// On the faster computers a shot waits a few pacing passes before it leaves.
TEST_F(Beam, ExtraDelayBySpeed) {
    const std::vector<std::pair<double, int>> cases = {
        {0, 0}, {3, 0}, {8, 0}, {12, 0}, {16, 0}, {25, 29}, {35, 47}, {50, 100}, {70, 137},
    };
    for (auto [delayCount, passes] : cases) {
        SCOPED_TRACE(testing::Message() << "delayCount " << delayCount);
        const Nanos before = h.console.timeLine();
        s.delayCount = delayCount;
        game.fireBeam();
        EXPECT_EQ(h.console.timeLine() - before, passes * Game::kPacePass);
    }
}

TEST_F(Beam, NoShotFromTheRefuge) {
    h.console.clearScreen();
    placeGun(80);
    s.delayCount = 70;
    put(16, 80, 233, 5); // even a target right above is out of reach
    const Screen before = h.console.screen();
    const GameState stateBefore = s;
    game.fireBeam();
    for (int row = 1; row <= kRows; ++row) {
        EXPECT_EQ(rowText(h.console.screen(), row), rowText(before, row)) << screenDump();
    }
    EXPECT_EQ(s.score, stateBefore.score);
    EXPECT_EQ(s.scanChar, stateBefore.scanChar);
    EXPECT_EQ(s.beamRow, stateBefore.beamRow);
    EXPECT_EQ(h.clock.sleeps, 0);
    EXPECT_TRUE(h.speaker.tones.empty());
}

} // namespace
} // namespace zendrak::test
