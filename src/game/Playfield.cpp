/*
 * Writes the header fields, the message line, the warning lights and single glyphs through the
 * console, taking the values from the game state. Each write moves the cursor itself, so no call
 * depends on where the last one left it. Colour does carry over: text comes out in the colour in
 * force unless the helper sets one.
 */
#include "game/Playfield.h"

#include <algorithm>
#include <cstdint>

#include "console/Console.h"
#include "game/Game.h"

namespace zendrak {

namespace {

constexpr std::string_view kBombsLabel = "Stealth <B>omb";
constexpr std::string_view kLevelLabel = "Level ";

} // namespace

void Game::putScore() {
    con_.moveCursor(kScoreRow, kScoreCol);
    con_.putNumberUsing(kScorePattern, state.score);
}

void Game::redrawScore() {
    con_.setColor(kHeaderColour);
    putScore();
    con_.setColor(kStandingColour);
}

void Game::putBombCount() {
    con_.moveCursor(kBombsRow, kBombsLabelCol);
    con_.putText(kBombsLabel);
    // The label keeps the colour in force. The header colour set here still holds on return, so
    // dropStealthBomb goes back to the standing colour itself.
    con_.setColor(kHeaderColour);
    con_.moveCursor(kBombsRow, kBombCountCol);
    con_.putNumber(static_cast<std::int32_t>(state.stealthBombs));
}

void Game::putLevelField() {
    con_.moveCursor(kLevelRow, kLevelLabelCol);
    con_.putText(kLevelLabel);
    con_.setColor(kHeaderColour);
    con_.moveCursor(kLevelRow, kLevelCol);
    con_.putNumberUsing(kLevelPattern, state.level);
}

void Game::putSpareGuns() {
    con_.moveCursor(kSpareGunsRow, kSpareGunsCol);
    // The clamp keeps the index inside the four-entry table: 1 lost gun gives " ^^", 3 or more
    // give "  0".
    const auto lost = static_cast<std::size_t>(std::clamp<int>(state.gunsLost, 0, 3));
    con_.putText(kSpareGuns[lost]);
}

void Game::putMessage(std::string_view text) {
    con_.moveCursor(kMessageRow, kMessageCol);
    con_.putText(text);
}

void Game::clearMessage(int cells) {
    con_.moveCursor(kMessageRow, kMessageCol);
    con_.putSpaces(cells);
}

void Game::setLight(const WarningLight& light, bool on) {
    if (on) {
        con_.setColor(light.colour);
    }
    con_.moveCursor(kMessageRow, light.col);
    const std::string_view text = on ? kLightOn : kLightOff;
    if (light.endsLine) {
        con_.putLine(text);
    } else {
        con_.putText(text);
    }
    if (on) {
        con_.setColor(kStandingColour);
    }
}

void Game::putGlyph(int row, int col, int code) {
    con_.moveCursor(row, col);
    con_.putText(glyphText(code));
}

// Leaves code 32 in the cell, which is what cellChar then reads there.
void Game::blank(int row, int col) {
    putGlyph(row, col, kBlankGlyph);
}

} // namespace zendrak
