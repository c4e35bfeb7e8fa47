#include "game/Game.h"

namespace zendrak {

// Placeholders until the missiles land.
bool Game::moveMissiles() { return false; }
void Game::respawnMissile() {}

} // namespace zendrak
