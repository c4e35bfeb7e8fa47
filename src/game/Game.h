#pragma once
// The game: one GameState and the console it plays on. Each operation is a member without
// arguments, defined in the file of its part of the game (src/game/ holds one file a part),
// which the markers below name.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "game/GameState.h"
#include "game/Playfield.h"

namespace zendrak {

class ChampsFile;
class Game;

// Told of the end of each game (the fourth gun lost), as it ends: the score, the level and the
// name still stand, before the game enters the score and sets the level back to 1.
class GameOverWatch {
  public:
    virtual ~GameOverWatch() = default;
    virtual void gameOver(const Game& game) = 0;
};

class Game {
  public:
    // champs: where the champions table is kept (the file CHAMPS on disk, in the page's
    // storage, in memory for tests).
    Game(Console& console, ChampsFile& champs);
    ~Game(); // in Game.cpp, where ChampsFile is complete

    GameState state;

    // Game.cpp: start-up screens and the three loops
    [[noreturn]] void runProgram();
    [[noreturn]] void quitProgram(bool clearFirst);
    void showOpeningNotice();
    void askSpeed();
    void askName();
    [[noreturn]] void playGames();
    void startLevel(); // the level-start values of the level loop
    // A random whole number: the draw times scale plus offset, formed exactly from the
    // single-precision draw and rounded half to even.
    int randomWhole(double scale, double offset);
    // Puts missile slot 1..6 at a random place, its row (draw times rowScale) drawn before its
    // column (1..79).
    void placeMissile(std::size_t slot, double rowScale);

    // Level.cpp, LevelPause.cpp: level set-up and pause
    void setUpLevel();
    void resetLevel(); // the level reset, where the set-up starts again after the pause
    void seedMissiles();
    void drawPlayfield();
    void levelPause();

    // Tick.cpp, Flights.cpp, Missiles.cpp
    TickResult runTick();
    void advanceFlightTimers();
    void moveFlyingObjects();
    bool moveMissiles();
    void respawnMissile();
    void paceDelay(double n);
    // One pass of paceDelay: at speed I (70 passes before each missile drawn) a level-1 tick
    // with five missiles on screen lasts about 35 ms.
    static constexpr Nanos kPacePass = 100'000;

    // Beam.cpp, Shields.cpp, StealthBomb.cpp, BonusGun.cpp
    void fireBeam();
    void resolveHit();
    void launchEscapePods();
    void raiseShield();
    void dropStealthBomb();
    void reseedMissiles();
    void awardBonusGun();

    // GunLoss.cpp
    void loseGun();

    // HelpPages.cpp
    void showHelpPages();

    // Champions.cpp
    void runChampions();

    Console& console() { return con_; }
    // The letter of the speed chosen, 'A'..'I'; 0 before the speed screen.
    char speedLetter() const;
    // Who hears of each game's end (null: nobody).
    void watchGameOver(GameOverWatch* watch) { gameOverWatch_ = watch; }

  private:
    Console& con_;
    ChampsFile& champs_;
    GameOverWatch* gameOverWatch_ = nullptr;
    // Every part: the header fields and the cells of the playfield (game/Playfield.cpp). A
    // writer draws in the colour in force unless it says otherwise.
    void putScore();      // the score field at (1, 72)
    void redrawScore();   // the score field in colour 7, then the standing colour
    void putBombCount();  // "Stealth <B>omb" at (1, 1), the count at (1, 15) in colour 7
    void putLevelField(); // "Level " at (2, 1), the level at (2, 7) in colour 7
    void putSpareGuns();  // the spare guns at (2, 78) for gunsLost
    void putMessage(std::string_view text);            // from (3, 20)
    void clearMessage(int cells = kMessageWidth);      // spaces from (3, 20)
    void setLight(const WarningLight& light, bool on); // off: blanks in the colour in force
    void putGlyph(int row, int col, int code);
    void blank(int row, int col);
    // Members private to one part go below, each under its file's name.
    // Level.cpp, LevelPause.cpp
    bool restartSetUp_ = false; // the pause asks the set-up to run again from its reset
    // Beam.cpp: the steps of a hit
    void scoreHit();
    void showExplosion();
    void removePods();
    void removeMissile();
    // Tick.cpp (diveCruiseMissile: Missiles.cpp): the steps of a tick, in their order
    std::optional<TickResult> dispatchKey(Key key); // a result ends the tick
    void moveGun();
    void countRefugeTicks();
    void restoreRefugeNetDot();
    void countShieldTicks();
    void eraseShield();
    void drawGun();
    void drawShield(); // the glyph over the gun, and its drop
    void countIdleTicks();
    bool diveCruiseMissile(); // true when the strike ended the game
    // Champions.cpp
    ChampsFile& champsFile() { return champs_; }
    void enterChampion(ChampsFile& file);
    void drawChampions(ChampsFile& file);
    std::array<bool, 20> replacedMark_{}; // place 1..20 took a score since the last display
    // GunLoss.cpp
    void waitForC(); // the pauses after a lost gun
    void endGame();  // the fourth lost gun
};

} // namespace zendrak
