#include <array>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

struct PlacedText {
    int row;
    int col;
    const char* text;
};

// The rules page, white on red. Rows 2, 14 and 22 stay blank; nothing is written with a line
// end, so the bottom rows never scroll.
constexpr std::array<PlacedText, 21> kRules{{
    {1, 1, "                Zendrak  -  the defense of the oil refinery"},
    {3, 34, "Help & Legend"},
    {4, 2, "The object of the game is to protect as much of your oil refinery as possible"},
    {5, 2, "from the onslaught of the incoming missiles. If they hit your oil tanks after"},
    {6, 2, "level 1 then you lose points .. so try to shoot all incoming missiles before"},
    {7, 2, "they destroy your oil refinery. The lower the missile, the higher your points."},
    {8, 2, "Press <S> for shields, this will not protect your refinery, only your AA guns."},
    {9, 2, "How the game works !"},
    {10, 2, "The first thing you see is the enemies defense net being dropped."},
    {11, 2, "You cannot shoot this net, so don't get below it and try to shoot incoming"},
    {12, 2, "missiles...you must have a clear line to shoot your AA gun."},
    {13, 2, "If you stay in one place to long then you are penalized 1000 points."},
    {15, 2, "You have three stealth bombs, these bombs are invisible and will destroy"},
    {16, 2, "all the incoming missiles .. but this will not move you up a level."},
    {17, 2, "You have one place for refuge, and that is in the right corner, but if you"},
    {18, 2, "stay there to long you will be penalized 50 points .. Hint: just move out,"},
    {19, 2, "and then move back in again every few seconds."},
    {20, 2, "For a bonus gun, you must reach 100,000 points. You are only allowed one bonus"},
    {21, 2, "gun .. and only if you have already lost one or more guns."},
    {23, 2, "Watch out for the radar guided cruise missile .. this will seek you out and"},
    {24, 2, "destroy you .. Hint: Move real fast or shoot it out of the sky."},
}};

// One enemy of the legend: its glyph at column 7 and its text right behind, in its colour.
struct LegendRow {
    int row;
    int colour;
    int glyph;
    const char* text;
};
constexpr int kLegendCol = 7;
// Written in this order: the ECM Satellite stands below the Spy Satellite.
constexpr std::array<LegendRow, 7> kEnemies{{
    {5, 4, kMissileGlyph, "    Incoming Missile              Up to   1800"},
    {7, 5, kMilSatGlyph, "    Military Satellite            Points  1000"},
    {9, 11, kReconGlyph, "    Reconnaissance Plane          Points  3000"},
    {19, 2, kEcmSatGlyph, "    ECM Satellite                 Points  500"},
    {13, 6, kSpyPlaneGlyph, "    Spy Plane                     Points  500"},
    {15, 8, kChopperGlyph, "    Battle Chopper                Points  850"},
    {17, 14, kSpySatGlyph, "    Spy Satellite                 Points  5000"},
}};
constexpr LegendRow kCruise{21, 4, kCruiseGlyph, "    Radar guided cruise missile   Points  1750"};

// The warning lights in the order they stand on row 3 in play, without their blinking.
struct LightRow {
    int row;
    const WarningLight& light;
    const char* text; // behind the two blocks
};
constexpr int kBlink = 16; // colours 16 to 31 are 0 to 15 blinking
constexpr std::array<LightRow, 5> kLights{{
    {4, kCruiseLight, " Cruise Missile"},
    {6, kLastGunLight, " Last AA Gun"},
    {8, kIdleLight, " Sitting to long"},
    {10, kRefugeLight, " Safety to long"},
    {12, kShieldLight, " Shield drained"},
}};

struct KeyLine {
    int row;
    const char* text; // the arrow glyph first, where there is one
};
constexpr std::array<KeyLine, 4> kKeys{{
    {17, "\x1B Moves AA to left"},
    {18, "\x1A Moves AA to right"},
    {19, "\x19 Stops AA gun"},
    {20, "Spacebar  fires AA"},
}};

constexpr int kFrameColour = 4;

// A double-lined box from (top, left) to (bottom, right), in the frame colour: the sides first,
// then the corners, then the top and bottom lines.
void drawBox(Console& con, int top, int left, int bottom, int right, int sidesFrom, int sidesTo) {
    con.setColor(kFrameColour);
    const std::string side(1, '\xBA');
    for (int row = sidesFrom; row <= sidesTo; ++row) {
        con.moveCursor(row, left);
        con.putText(side);
        con.moveCursor(row, right);
        con.putText(side);
    }
    const struct {
        int row;
        int col;
        char code;
    } corners[] = {
        {top, left, '\xC9'}, {top, right, '\xBB'}, {bottom, left, '\xC8'}, {bottom, right, '\xBC'}};
    for (const auto& corner : corners) {
        con.moveCursor(corner.row, corner.col);
        con.putText(std::string(1, corner.code));
    }
    const std::string line(static_cast<std::size_t>(right - left - 1), '\xCD');
    for (const int row : {top, bottom}) {
        con.moveCursor(row, left + 1);
        con.putText(line);
    }
}

void putAt(Console& con, int row, int col, std::string_view text) {
    con.moveCursor(row, col);
    con.putText(text);
}

void showRules(Console& con) {
    con.setColor(15, 4);
    con.clearScreen();
    for (const PlacedText& line : kRules) {
        putAt(con, line.row, line.col, line.text);
    }
    con.setColor(0);
    putAt(con, 25, 65, "Legend next page");
    con.waitKey(Prompt::kHelp);
}

void putLegendRow(Console& con, const LegendRow& row) {
    con.setColor(row.colour);
    con.moveCursor(row.row, kLegendCol);
    con.putText(std::string(glyphText(row.glyph)) + row.text);
}

void showLegend(Console& con) {
    con.setColor(7, 0);
    con.clearScreen();
    putAt(con, 1, 25, "Legend");

    drawBox(con, 2, 3, 22, 55, 2, 22);
    con.setColor(7);
    putAt(con, 3, kLegendCol, "^    Your AA Gun              ");
    con.setColor(kShieldColour);
    putAt(con, 3, 37, glyphText(kShieldGlyph));
    con.setColor(7);
    con.putText("    Your Shield");
    for (const LegendRow& row : kEnemies) {
        putLegendRow(con, row);
    }
    const std::array<int, 3> podColours{5, 4, 9};
    for (std::size_t i = 0; i < podColours.size(); ++i) {
        con.setColor(podColours[i]);
        putAt(con, 11, 6 + static_cast<int>(i), glyphText(kPodGlyph));
    }
    con.setColor(9);
    con.putText("   Escape Pods                   Points  1500");
    putLegendRow(con, kCruise);

    con.setColor(7);
    putAt(con, 2, 62, "Warning lights");
    drawBox(con, 3, 58, 13, 79, 3, 12);
    for (const LightRow& row : kLights) {
        con.setColor(row.light.colour - kBlink);
        putAt(con, row.row, 60, std::string(kLightOn) + row.text);
    }

    con.setColor(7);
    putAt(con, 15, 63, "Keys to use");
    drawBox(con, 16, 58, 21, 79, 17, 20);
    con.setColor(7);
    for (const KeyLine& key : kKeys) {
        putAt(con, key.row, 60, key.text);
    }

    con.setColor(8);
    putAt(con, 25, 14, "Zendrak");
    con.setColor(7);
    con.putText(" - an arcade game of air defense"); // ends before column 56
    con.setColor(8);
    putAt(con, 24, 67, std::string(7, '\xC4'));
    putAt(con, 25, 67, "Any key");
    con.waitKey(Prompt::kHelp);
}

} // namespace

// Any key turns a page, Esc included. The set-up that runs next clears the screen in the
// colour left here.
void Game::showHelpPages() {
    showRules(con_);
    showLegend(con_);
    con_.setColor(2, 0);
}

} // namespace zendrak
