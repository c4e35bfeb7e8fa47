#include "game/Game.h"

namespace zendrak {

// Placeholders until shields, stealth bombs and the bonus gun land.
void Game::raiseShield() {}
void Game::dropStealthBomb() {}
void Game::reseedMissiles() {}
void Game::awardBonusGun() {}

} // namespace zendrak
