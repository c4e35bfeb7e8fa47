#include "game/Game.h"

namespace zendrak {

// Placeholder until the level pause lands.
void Game::levelPause() {}

} // namespace zendrak
