#include "game/Game.h"

namespace zendrak {

// Placeholder until the help pages land.
void Game::showHelpPages() {}

} // namespace zendrak
