#include <array>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

constexpr int kGroundColour = 2;
constexpr int kFrameColour = kHeaderColour;
constexpr int kLabelColour = 4;
constexpr int kGunStartCol = 40;
constexpr Integer kSlots = 6; // missile slots seeded at every level

// One run of the refinery picture on row 24, drawn left to right from column 1.
struct Run {
    int colour;
    std::string_view codes; // code page 437
};

using namespace std::string_view_literals;

// Colour 6 is the brown of the tanks and the ground, colour 8 the grey of the pipes and
// towers. The runs cover columns 1 to 79; column 80 stays blank.
constexpr std::array<Run, 13> kRefinery{{
    {6, " \xB0\xB0\xB0\xDF\xB0\xB0\xB0"sv}, // 1..8
    {8,
     "\xC4\xC4\xC4\xC4\xC4\xC4\xB7\xDA\xBF\xDA\xBF\xDA\xBF\xDA\xBF\xDA\xBF\xDA\xBF \xDA"sv}, // 9..29
    {6, "\xDB\xDB"sv},                                            // 30..31
    {8, "_"sv},                                                   // 32
    {6, "\xDB\xDB"sv},                                            // 33..34
    {8, "_"sv},                                                   // 35
    {6, "\xDB\xDB"sv},                                            // 36..37
    {8, "\xC4\xBF      \xDA\xC4"sv},                              // 38..47
    {6, "\xDB\xDB"sv},                                            // 48..49
    {8, "__"sv},                                                  // 50..51
    {6, "\xDB\xDB"sv},                                            // 52..53
    {8, "\xBF   \xDA\xBF\xDA\xBF\xDA\xBF\xD6\xC4\xC4\xC4\xC4"sv}, // 54..68
    {6, "\xB0\xB0\xDF\xB0\xB0 \xB0\xB0\xDF\xB0\xB0"sv},           // 69..79
}};

// The net colour and the missiles in play, by level: a row holds from its level on.
struct LevelRow {
    Integer fromLevel;
    int netColour;
    Integer missiles;
};

constexpr std::array<LevelRow, 11> kLevels{{
    {1, 1, 6},
    {2, 5, 5},
    {3, 14, 4},
    {4, 8, 4},
    {5, 2, 4},
    {6, 3, 4},
    {7, 12, 4},
    {8, 6, 3},
    {9, 9, 3},
    {10, 4, 3},
    {15, 8, 2},
}};

const LevelRow& levelRow(Integer level) {
    const LevelRow* row = &kLevels.front();
    for (const LevelRow& r : kLevels) {
        if (level >= r.fromLevel) {
            row = &r;
        }
    }
    return *row;
}

std::string repeated(int code, int count) {
    return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

struct PlacedText {
    int row;
    int col;
    std::string text;
};

// The title box and the frame lines of rows 1 to 3, colour 7, in the order they are drawn.
const std::array<PlacedText, 6>& headerFrame() {
    static const std::array<PlacedText, 6> frame{{
        {1, 32, "\xBA  Zendrak  (tm) \xBA"},
        {1, 64, "\xBA"},
        {2, 19,
         repeated(0xCD, 13) + "\xCA" + repeated(0xCD, 16) + "\xCA" + repeated(0xCD, 14) + "\xB9"},
        {3, 64, "\xC8" + repeated(0xCD, 16)},
        {2, 18, "\xCC"},
        {3, 1, repeated(0xCD, 17) + "\xBC"},
    }};
    return frame;
}
constexpr int kBombsBoxCol = 18; // the frame's side behind the bomb count, drawn after it

// The labels of the score and the spare guns, colour 4.
struct PlacedLabel {
    int row;
    int col;
    std::string_view text;
};
constexpr std::array<PlacedLabel, 2> kLabels{{
    {kScoreRow, 65, " Score "},
    {kSpareGunsRow, 65, " Guns         "},
}};

// Row 25 is written without a line end, so the screen never scrolls.
void drawGround(Console& con) {
    con.moveCursor(kGroundRow, 1);
    con.hideCursor();
    con.setColor(kGroundColour);
    con.putText(repeated(kGroundGlyph, kCols));
}

void drawRefinery(Console& con) {
    con.moveCursor(kRefineryRow, 1);
    for (const Run& run : kRefinery) {
        con.setColor(run.colour);
        con.putText(run.codes);
    }
}

// In the colour in force, column by column from the left; over the refuge only the shield
// row has a dot.
void drawNet(Console& con) {
    for (int col = 1; col < kRefugeCol; ++col) {
        for (int row = kNetTopRow; row <= kShieldRow; ++row) {
            con.moveCursor(row, col);
            con.putText(glyphText(kNetGlyph));
        }
    }
    con.moveCursor(kShieldRow, kRefugeCol);
    con.putText(glyphText(kNetGlyph));
}

} // namespace

// The set-up runs again from its level reset when the pause asks for it (after the champions
// table or the help pages).
void Game::setUpLevel() {
    con_.setColor(2, 0);
    do {
        restartSetUp_ = false;
        resetLevel();
        seedMissiles();
        drawPlayfield();
        levelPause();
    } while (restartSetUp_);
}

void Game::resetLevel() {
    GameState& s = state;
    s.gunSpeed = 1;
    s.missileCount = kSlots;
    con_.clearScreen();
    s.milSatTimer = 0;
    s.reconTimer = 0;
    s.podTimer = 0;
    s.chopperTimer = 0;
    s.spySatTimer = 0;
    s.spyPlaneTimer = 0;
    s.ecmSatTimer = 0;
    s.cruiseTimer = 0;
    s.milSatCol = 1;
    s.chopperCol = 1;
    s.spySatCol = 1;
    s.spyPlaneCol = 80;
    s.ecmSatCol = 80;
    s.cruiseCol = 80;
    s.podCol1 = 0;
    s.podCol2 = 0;
    s.podCol3 = 0;
    s.podsLeft = 0;
    s.podsLaunched = 0;
    s.seedCount = s.missileCount;
}

// Every slot starts above the screen, rows 0 to -5, in columns 1 to 79: never in the refuge.
// The row's random number is drawn before the column's, and the products are taken exactly
// from the single-precision value.
void Game::seedMissiles() {
    GameState& s = state;
    for (s.missileIndex = 1; s.missileIndex <= s.seedCount; ++s.missileIndex) {
        placeMissile(static_cast<std::size_t>(s.missileIndex), -5);
    }
}

// The picture is also the collision map: the net stops the beam, row 24 is what the missiles
// strike and the gun glyph is what they hit.
void Game::drawPlayfield() {
    GameState& s = state;
    drawGround(con_);
    drawRefinery(con_);

    s.gunCol = kGunStartCol;
    con_.setColor(kGunColour);
    putGlyph(kGunRow, s.gunCol, kGunGlyph);

    const LevelRow& row = levelRow(s.level);
    con_.setColor(row.netColour);
    if (s.level >= 2) {
        s.missileCount = row.missiles;
    }
    drawNet(con_);
    con_.moveCursor(1, 1);
    con_.putText(repeated(kBlockGlyph, kCols)); // row 1, still in the net colour

    con_.setColor(kFrameColour);
    for (const PlacedText& piece : headerFrame()) {
        con_.moveCursor(piece.row, piece.col);
        con_.putText(piece.text);
    }
    con_.setColor(kLabelColour);
    putBombCount();
    con_.moveCursor(kBombsRow, kBombsBoxCol);
    con_.putText(glyphText(kFrameSideGlyph));
    con_.setColor(kLabelColour);
    putLevelField();
    con_.setColor(kLabelColour);
    for (const PlacedLabel& label : kLabels) {
        con_.moveCursor(label.row, label.col);
        con_.putText(label.text);
    }

    con_.setColor(kFrameColour);
    putSpareGuns();
    s.score = s.savedScore;
    putScore();
}

} // namespace zendrak
