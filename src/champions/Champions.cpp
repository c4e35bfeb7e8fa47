#include "game/Game.h"

namespace zendrak {

// Placeholder until the champions table lands.
void Game::runChampions() {}

} // namespace zendrak
