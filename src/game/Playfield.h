#pragma once
// The playfield's vocabulary: the glyphs the game draws and reads back, the rows and columns
// every part of the game shares, the header fields and the warning lights. The screen is the
// collision map, so a glyph named here is also what cellChar finds there.

#include <array>
#include <cstddef>
#include <string_view>

namespace zendrak {

// Glyphs, as code page 437 codes.
constexpr int kBlankGlyph = 32;      // " "
constexpr int kGunGlyph = 94;        // "^", the AA gun
constexpr int kShieldGlyph = 240;    // "≡"
constexpr int kNetGlyph = 250;       // "·", the defense net
constexpr int kMissileGlyph = 157;   // "¥", an Incoming Missile
constexpr int kMilSatGlyph = 233;    // "Θ", Military Satellite
constexpr int kReconGlyph = 4;       // "♦", Reconnaissance Plane
constexpr int kPodGlyph = 249;       // "∙", an Escape Pod
constexpr int kSpyPlaneGlyph = 224;  // "α"
constexpr int kEcmSatGlyph = 248;    // "°", ECM Satellite
constexpr int kChopperGlyph = 126;   // "~", Battle Chopper
constexpr int kSpySatGlyph = 232;    // "Φ", Spy Satellite
constexpr int kCruiseGlyph = 45;     // "-", the radar guided cruise missile
constexpr int kBeamGlyph = 179;      // "│", the AA beam
constexpr int kExplosionGlyph = 35;  // "#", where a target was hit
constexpr int kBlockGlyph = 219;     // "█": row 1, the refinery's tanks, the warning lights
constexpr int kGroundGlyph = 176;    // "░", row 25
constexpr int kFrameSideGlyph = 186; // "║"

// Every code as a text of one cell, for putText.
inline constexpr std::array<char, 256> kGlyphTexts = [] {
    std::array<char, 256> texts{};
    for (std::size_t code = 0; code < texts.size(); ++code) {
        texts[code] = static_cast<char>(code);
    }
    return texts;
}();
constexpr std::string_view glyphText(int code) {
    return {&kGlyphTexts[static_cast<std::size_t>(code)], 1};
}

// Colours: the standing colour 4 on 0 is what every step of a tick that draws in another
// colour returns to, and what a write without a colour of its own comes out in.
constexpr int kStandingColour = 4; // red
constexpr int kHeaderColour = 7;   // the header's numbers and frame, the messages of a lost gun
constexpr int kGunColour = 7;      // light grey
constexpr int kShieldColour = 8;   // dark grey

// Rows and columns.
constexpr int kMessageRow = 3;   // the message line and the warning lights
constexpr int kNetTopRow = 4;    // the net hangs from row 4 down to the shield row
constexpr int kShieldRow = 22;   // the shield, just above the gun; the net's bottom row
constexpr int kGunRow = 23;      // the AA gun moves along this row
constexpr int kRefineryRow = 24; // the refinery, what the missiles strike
constexpr int kGroundRow = 25;
constexpr int kRefugeCol = 80; // the gun's refuge: nothing falls in this column

// The message line: row 3, columns 20 to 62.
constexpr int kMessageCol = 20;
constexpr int kMessageWidth = 43; // cells

// Header fields rewritten in place.
constexpr int kBombsRow = 1;
constexpr int kBombsLabelCol = 1; // "Stealth <B>omb", columns 1 to 14
constexpr int kBombCountCol = 15; // the count in list form, columns 15 to 17
constexpr int kLevelRow = 2;
constexpr int kLevelLabelCol = 1; // "Level ", columns 1 to 6
constexpr int kLevelCol = 7;      // the level, columns 7 to 16
constexpr std::string_view kLevelPattern = "##########";
constexpr int kScoreRow = 1;
constexpr int kScoreCol = 72; // the score, columns 72 to 80
constexpr std::string_view kScorePattern = "#########";
constexpr int kSpareGunsRow = 2;
constexpr int kSpareGunsCol = 78; // three cells, to column 80

// The spare guns by guns lost; "0" says no spare is left.
constexpr std::array<std::string_view, 4> kSpareGuns{"^^^", " ^^", "  ^", "  0"};

// A warning light: two blocks on row 3, blinking in their colour (16 and above blink). The
// tick's own lights end their line after the blocks, the flights' lights do not.
struct WarningLight {
    int col; // the first of its two cells
    int colour;
    bool endsLine;
};
constexpr std::string_view kLightOn = "\xDB\xDB";
constexpr std::string_view kLightOff = "  ";
constexpr WarningLight kCruiseLight{21, 20, false};  // red
constexpr WarningLight kLastGunLight{26, 21, false}; // magenta
constexpr WarningLight kIdleLight{31, 30, true};     // yellow: sitting too long
constexpr WarningLight kRefugeLight{36, 25, true};   // light blue: in the refuge too long
constexpr WarningLight kShieldLight{41, 24, true};   // dark grey: the shield runs out

} // namespace zendrak
