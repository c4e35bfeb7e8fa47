#pragma once
// A game on a headless console with its champions table in memory, made afresh for each test.

#include <gtest/gtest.h>

#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Headless.h"

namespace zendrak::test {

class GameFixture : public ::testing::Test {
  protected:
    Headless h;
    MemoryChampsFile champs;
    Game game{h.console, champs};
    GameState& s = game.state;
    const Screen& screen() const { return h.console.screen(); }
};

} // namespace zendrak::test
