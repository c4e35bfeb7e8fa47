#include "game/Game.h"

namespace zendrak {

// Placeholders until the beam lands.
void Game::fireBeam() {}
void Game::resolveHit() {}
void Game::launchEscapePods() {}

} // namespace zendrak
