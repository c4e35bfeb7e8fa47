#include "game/Game.h"

namespace zendrak {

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

// Placeholders until the playfield lands.
void Game::resetLevel() { con_.clearScreen(); }
void Game::seedMissiles() {}
void Game::drawPlayfield() { state.gunCol = 40; }

} // namespace zendrak
