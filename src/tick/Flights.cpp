#include "game/Game.h"

namespace zendrak {

// Placeholders until the aircraft and satellites land.
void Game::advanceFlightTimers() {}
void Game::moveFlyingObjects() {}

} // namespace zendrak
