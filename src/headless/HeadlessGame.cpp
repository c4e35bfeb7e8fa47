/*
 * Sets up screens without running the program: a level of a game drawn at once, or cells filled
 * from a generator that the caller seeds.
 */
#include "headless/HeadlessGame.h"

namespace zendrak {

void drawLevel(Game& game, Integer level) {
    game.state.level = level;
    game.state.stealthBombs = 3;
    game.startLevel();
    game.console().setColor(2, 0);
    game.resetLevel();
    game.seedMissiles();
    game.drawPlayfield();
}

Screen randomScreen(std::mt19937& random, unsigned blinkOneIn) {
    Screen screen;
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            Cell& cell = screen.cell(row, col);
            cell.code = static_cast<std::uint8_t>(random() % 256);
            cell.fg = static_cast<std::uint8_t>(random() % 16);
            cell.bg = static_cast<std::uint8_t>(random() % 8);
            // Zero skips this draw, which would divide by zero; the same seed therefore gives
            // other codes and colours from the second cell on than it does with blinking.
            if (blinkOneIn != 0) {
                cell.blink = random() % blinkOneIn == 0;
            }
        }
    }
    return screen;
}

} // namespace zendrak
