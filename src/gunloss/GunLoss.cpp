#include "game/Game.h"

namespace zendrak {

// Placeholder until gun loss lands.
void Game::loseGun() {}

} // namespace zendrak
