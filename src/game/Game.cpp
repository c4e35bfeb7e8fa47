#include "game/Game.h"

#include <array>
#include <cctype>
#include <string>

#include "console/Console.h"
#include "console/Numbers.h"
#include "game/ChampsFile.h"
#include "game/Playfield.h"

namespace zendrak {

namespace {

struct SpeedRow {
    char key;
    int row;
    const char* line;
    Integer cpuMhz;
    double delayCount;
};

// fireBeam compares delayCount for equality with its own table, so the values 25, 35, 50 and 70
// must change in both places. cpuMhz must stay different in every row, because askName finds the
// row again by it.
constexpr std::array<SpeedRow, 9> kSpeeds{{
    {'A', 8, "(A)   4  Mhz....PC\\XT   -   to slow", 4, 0},
    {'B', 9, "(B)   6  Mhz....PC\\XT", 6, 3},
    {'C', 10, "(C)   8  Mhz....XT\\AT", 8, 8},
    {'D', 11, "(D)  10  Mhz....XT\\AT\\", 10, 12},
    {'E', 12, "(E)  12  Mhz....AT", 12, 16},
    {'F', 13, "(F)  16  Mhz....AT\\386SX", 16, 25},
    {'G', 14, "(G)  20  Mhz....AT\\386SX\\386", 20, 35},
    {'H', 15, "(H)  25  Mhz....386\\486", 25, 50},
    {'I', 16, "(I)  33  Mhz....386\\486", 33, 70},
}};

struct NoticeLine {
    int row;
    const char* text;
};

constexpr int kNoticeCol = 19;
constexpr NoticeLine kTitle{3, "Zendrak  -  defend the oil refinery"};
constexpr std::array<NoticeLine, 8> kNotice{{
    {6, "Zendrak is an arcade game of air defense."},
    {8, "Move your AA gun along the ground with the arrow keys"},
    {9, "and fire its beam straight up with the space bar."},
    {11, "Shoot every falling missile to clear a level."},
    {13, "S raises a shield, B drops one of three stealth bombs."},
    {15, "At a level's pause F1 shows the rules, S the Champs Row."},
    {16, "Next, the speed: on a present-day computer, press I."},
    {17, "Esc at a pause or during play ends the program."},
}};
constexpr NoticeLine kCredit{20, "Zendrak, a text screen game. No refinery was harmed."};

constexpr int kBuzzFrequency = 55; // Hz
constexpr double kBuzzTicks = 5;
constexpr double kSweepToneTicks = 0.05;
constexpr int kSweepStep = 60; // Hz between the two tones of a pair
// The champions table keeps only the first 7 of these characters.
constexpr std::size_t kNameLength = 10;

} // namespace

Game::Game(Console& console, ChampsFile& champs) : con_(console), champs_(champs) {}

Game::~Game() = default;

void Game::runProgram() {
    showOpeningNotice();
    askSpeed();
    askName();
    playGames();
}

void Game::showOpeningNotice() {
    con_.setColor(14, 1, 0);
    con_.clearScreen();
    // The sweep makes 261 pairs, from 140 and 200 Hz up to 400 and 460 Hz, which at 0.05 ticks a
    // tone comes to 26.1 ticks.
    for (int f = 140; f <= 400; ++f) {
        con_.playTone(f, kSweepToneTicks);
        con_.playTone(f + kSweepStep, kSweepToneTicks);
    }
    con_.moveCursor(kTitle.row, kNoticeCol);
    con_.putLine(kTitle.text);
    for (const NoticeLine& line : kNotice) {
        con_.moveCursor(line.row, kNoticeCol);
        con_.putLine(line.text);
    }
    con_.moveCursor(kCredit.row, kNoticeCol);
    con_.putText(kCredit.text);
    con_.moveCursor(25, 1);
    con_.putText("Any key");
    con_.waitKey();
}

void Game::askSpeed() {
    con_.clearScreen();
    con_.moveCursor(6, 24);
    con_.putLine("Enter the speed of your computer");
    con_.setColor(15);
    for (const SpeedRow& row : kSpeeds) {
        con_.moveCursor(row.row, 25);
        con_.putLine(row.line);
    }
    con_.moveCursor(24, 25);
    con_.putText("If you're not sure, guess.");
    for (;;) {
        const Key key = con_.waitKey();
        if (key == kEscKey) {
            quitProgram(true);
        }
        // Stays null for a key that names no row, which buzzes and waits again. F, for example,
        // stores 25 and 16, and 25 gives each shot 29 pacing passes.
        const SpeedRow* chosen = nullptr;
        for (const SpeedRow& row : kSpeeds) {
            if (key.isLetter(row.key)) {
                chosen = &row;
            }
        }
        if (chosen != nullptr) {
            state.delayCount = chosen->delayCount;
            state.cpuMhz = chosen->cpuMhz;
            break;
        }
        con_.playTone(kBuzzFrequency, kBuzzTicks);
    }
    for (int f = 140; f <= 200; ++f) {
        con_.playTone(f, kSweepToneTicks);
        con_.playTone(f + kSweepStep, kSweepToneTicks);
    }
    con_.moveCursor(20, 24);
    con_.putNumber(static_cast<std::int32_t>(state.cpuMhz));
    con_.putLine("Mhz Computer selected");
    // Thirty spaces cover the 26 characters of the hint, because askName puts its prompt on the
    // same cells.
    con_.moveCursor(24, 25);
    con_.putSpaces(30);
}

void Game::askName() {
    con_.moveCursor(24, 25);
    const std::string name = con_.inputLine("Enter your name ");
    state.playerName = name.substr(0, kNameLength);
    if (const char letter = speedLetter(); letter != 0) {
        con_.note(std::string("speed ") + letter + ", name " + state.playerName);
    }
}

char Game::speedLetter() const {
    for (const SpeedRow& row : kSpeeds) {
        if (row.cpuMhz == state.cpuMhz) {
            return row.key;
        }
    }
    return 0;
}

// The sum is rounded, not cut, so the top value can come up: a unit of 0.999 with scale 78 and
// offset 1 gives 78.922, hence 79.
int Game::randomWhole(double scale, double offset) {
    return roundHalfEven(static_cast<double>(con_.randomUnit()) * scale + offset);
}

// The row takes its random number before the column; swapping the two lines would change every
// layout that a given random sequence produces. The missile count is left to the caller.
void Game::placeMissile(std::size_t slot, double rowScale) {
    state.missileRow[slot] = static_cast<Integer>(randomWhole(rowScale, 0));
    state.missileCol[slot] = static_cast<Integer>(randomWhole(78, 1));
}

// Columns go back to the edge each object flies in from, 1 or 80, as wrapCol has it. cruiseRow
// needs its reset to 17 because a hit on a diving cruise missile leaves the row where the dive
// ended. Flight timers, score and level are not touched here.
void Game::startLevel() {
    state.gunCol = 0;
    state.gunStep = 0;
    state.prevGunCol = 0;
    state.workRow = 0;
    state.beamRow = 0;
    state.workCol = 1;
    state.gameOver = 0;
    state.milSatCol = 1;
    state.reconCol = 1;
    state.spyPlaneCol = 80;
    state.ecmSatCol = 80;
    state.cruiseCol = 80;
    state.cruiseRow = 17;
}

// No statement leaves the outer loop, so the program ends from within a call. The level number is
// not raised here: removeMissile does that when the last missile is shot, before the next pass
// notes it.
void Game::playGames() {
    for (;;) {
        state.level = 1;
        state.stealthBombs = 3;
        // Starting as nextLevel lets a new game enter the loop; a result other than nextLevel or
        // nextTick drops out of it and starts again at level 1 with three bombs.
        TickResult result = TickResult::nextLevel;
        while (result == TickResult::nextLevel) {
            con_.note("level " + std::to_string(state.level));
            startLevel();
            setUpLevel();
            con_.setSoundBackground();
            con_.setColor(kStandingColour, 0);
            do {
                result = runTick();
            } while (result == TickResult::nextTick);
        }
    }
}

void Game::quitProgram(bool clearFirst) {
    if (clearFirst) {
        con_.clearScreen();
    }
    con_.endProgram();
}

} // namespace zendrak
