#include <array>
#include <limits>
#include <string>

#include "console/Console.h"
#include "game/Game.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

constexpr int kGunsPerGame = 4;
constexpr int kGameOverTones = 7;
constexpr int kHitMessageCells = 40; // columns 20 to 59: the message of a hit goes

// Tested and written in this order, each over the one before: the highest rank reached stays.
// The gun loader's message is only for scores below the first rank, so a gunner's message is
// written over what row 3 held, not over the longer loader's line.
struct Rank {
    double minScore; // the final score is at least this ...
    double maxScore; // ... and below this
    const char* text;
};
constexpr double kAny = std::numeric_limits<double>::infinity();
constexpr std::array<Rank, 5> kRanks{{
    {-kAny, 30000, "Qualified for gun loader.   <C>ontinue"},
    {30000, kAny, "Gunner 2nd Class       <C>ontinue    "},
    {80000, kAny, "Gunner 1st Class       <C>ontinue    "},
    {160000, kAny, "    TOP GUNNER         <C>ontinue   "},
    {500000, kAny, " You're BAAAAAD dude! #1   <C>ont\x02"},
}};

} // namespace

// C goes on, Esc ends the program with the screen cleared; every other key is thrown away.
void Game::waitForC() {
    for (;;) {
        const Key key = con_.waitKey();
        if (key == kEscKey) {
            quitProgram(true);
        }
        if (key.isLetter('C')) {
            return;
        }
    }
}

void Game::loseGun() {
    ++state.gunsLost;
    con_.setColor(kHeaderColour);
    con_.playTone(1500, 2);
    con_.playTone(678, 1);
    state.idleTicks = 0;
    if (state.gunsLost >= kGunsPerGame) {
        endGame();
        return;
    }

    clearMessage();
    if (state.cruiseHoming == 1) {
        con_.setColor(kStandingColour);
        putGlyph(kShieldRow, state.gunCol, kCruiseGlyph);
        con_.setColor(kHeaderColour);
    }
    putMessage("Hit!  Press <C> to continue");
    state.gunStep = 0;
    waitForC();
    if (state.cruiseHoming == 1) {
        blank(kShieldRow, state.gunCol);
        blank(kShieldRow, state.tickStartCol);
    }
    putSpareGuns();
    blank(kGunRow, state.gunCol);
    clearMessage(kHitMessageCells);
    putGlyph(kGunRow, kRefugeCol, kGunGlyph);
    con_.setColor(kStandingColour);
    state.gunCol = kRefugeCol;
}

void Game::endGame() {
    if (gameOverWatch_ != nullptr) {
        gameOverWatch_->gameOver(*this);
    }
    state.gameOver = 1;
    state.gunsLost = 0;
    putGlyph(kGunRow, state.gunCol, kGunGlyph);
    for (int i = 0; i < kGameOverTones; ++i) {
        con_.playTone(randomWhole(-150, 450), 1);
    }
    con_.setColor(kHeaderColour);
    state.level = 1;
    for (const Rank& rank : kRanks) {
        if (state.score >= rank.minScore && state.score < rank.maxScore) {
            putMessage(rank.text);
        }
    }
    state.recordOnly = 1;
    runChampions();
    waitForC();

    state.score = 0;
    state.savedScore = 0;
    state.podCol1 = state.podCol2 = state.podCol3 = 0;
    state.reconTimer = state.milSatTimer = state.chopperTimer = state.podTimer = 0;
    state.spyPlaneTimer = state.spySatTimer = state.ecmSatTimer = 0;
    state.refugeTicks = 0;
    state.spyPlaneCol = state.ecmSatCol = state.cruiseCol = 80;
    state.spySatCol = state.chopperCol = 1;
    state.bonusGunGiven = 0;
    state.podsLeft = state.podsLaunched = 0;
    state.shieldUses = state.shieldUp = state.shieldTicks = state.shieldErase = 0;
}

} // namespace zendrak
