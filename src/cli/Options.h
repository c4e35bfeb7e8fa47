#pragma once
// The command line. Options choose how the game is shown and where its champions are kept;
// none changes a rule of the game, and with none the program plays as it always has.

#include <optional>
#include <string>
#include <string_view>

#include "console/Appearance.h"
#include "console/Palette.h"

namespace zendrak {

enum class FrontEndChoice { terminal, window };

struct Options {
    enum class Action { play, help, version, verify, fail, showSettings };
    Action action = Action::play;
    std::string error; // for Action::fail: what was wrong, in one line

    // The colour mode the player asked for; empty: from the terminal's COLORTERM.
    std::optional<ColourMode> colour;
    std::optional<std::string> champs; // another champions file than the build's default
    FrontEndChoice frontEnd = FrontEndChoice::terminal;
    bool aspect = false;     // the window shows the 4:3 shape of the monitors of the time
    bool fullScreen = false; // the window starts full screen
    // Replays (docs/replays.md): the file the game is recorded to, the file played back (or
    // checked headless, for Action::verify), and the shipped demo in a loop.
    std::optional<std::string> record;
    std::optional<std::string> replay;
    bool demo = false;

    // The settings (docs/settings.md): another file than the player's, and --mute.
    std::optional<std::string> settingsFile;
    bool mute = false;
    // How the game is drawn (docs/palettes.md): the palette named (empty: the text mode's, or
    // monochrome under NO_COLOR), whether blinking cells blink, and the flashes softened.
    std::optional<PaletteName> palette;
    bool blink = true;
    bool reduceFlashing = false;
};

// Reads argv[1..argc-1]. colourEnv: the value of ZENDRAK_COLOUR, or null; the option wins over
// it.
Options parseOptions(int argc, const char* const* argv, const char* colourEnv);

// The terminal's frames a second: ZENDRAK_FRAME_RATE's value when it is a whole number from 1
// to 240 (120 for a display that refreshes that fast), else 60. rate: the value, or null.
int terminalFrameRate(const char* rate);

// The colour mode to use: the player's choice, else exact colours where the terminal says it
// shows 24-bit colour (COLORTERM truecolor or 24bit), else the standard 256 where TERM names a
// terminal of 256 colours (*-256color), else the sixteen codes. colorTermEnv, termEnv: the
// variables' values, or null.
ColourMode chooseColourMode(const Options& options, const char* colorTermEnv, const char* termEnv);

// Where the champions table is kept when --champs names no file: CHAMPS in the current
// folder (the game as built and run from its sources), or in the player's data folder (the
// installed game). The build chooses.
enum class ChampsHome { currentFolder, dataFolder };
ChampsHome builtChampsHome();

struct ChampsPlace {
    std::string path;
    bool makeFolders = false; // the folders above the file are made when it is first used
};

// The champions file: --champs FILE, else by home: CHAMPS, or $XDG_DATA_HOME/zendrak/CHAMPS
// ($HOME/.local/share/zendrak/CHAMPS when XDG_DATA_HOME is unset, empty or relative).
// xdgDataHome, home: the variables' values, or null. Without an absolute home the data folder
// cannot be found, and CHAMPS is kept in the current folder.
ChampsPlace champsPlace(const Options& options, ChampsHome home, const char* xdgDataHome,
                        const char* homeFolder);
// The same for this program: the build's home, the environment, and the password file's home
// folder when HOME is not set.
ChampsPlace champsPlace(const Options& options);

std::string usageText(ChampsHome home); // what --help prints in a build with that home
std::string usageText();                // what --help prints
std::string versionText();              // what --version prints

// For help, version and a wrong option: prints the answer (stdout, or stderr for a wrong
// option) and returns the exit status: 0, 1 when the answer could not be written, 2 for a
// wrong option.
int answerWithoutPlaying(const Options& options);

} // namespace zendrak
