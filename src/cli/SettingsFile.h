#pragma once
// The player's settings file, and the environment's and the options' settings over it
// (docs/settings.md): an option wins over the environment, which wins over the file.

#include <string>

#include "cli/Options.h"
#include "settings/Settings.h"

namespace zendrak {

// $XDG_CONFIG_HOME/zendrak/settings.toml, or $HOME/.config/zendrak/settings.toml when
// XDG_CONFIG_HOME is unset, empty or relative; empty when neither is absolute. The arguments
// are the variables' values, or null.
std::string settingsPath(const char* xdgConfigHome, const char* homeFolder);

struct LoadedSettings {
    Settings settings;
    std::string error; // the one line said for a bad file (without "zendrak: "); empty: none
};

// The settings from the file (--settings FILE, or the player's), the environment
// (ZENDRAK_COLOUR, ZENDRAK_FRAME_RATE) and the options. A missing file is no error.
LoadedSettings loadSettings(const Options& options);

// The values that do not come from a file, over settings.
void applyEnvironment(Settings& settings, const char* colourEnv, const char* frameRateEnv,
                      const char* noColorEnv = nullptr);
void applyOptions(Settings& settings, const Options& options);

// How the front ends draw (docs/palettes.md), as the settings say once every source is in: an
// option wins over NO_COLOR, which wins over the file.
Appearance appearanceOf(const Settings& settings);

// --settings-show: the settings on stdout; the exit status (2 for a bad file, 1 when stdout
// failed).
int showSettingsAnswer(const Options& options);

} // namespace zendrak
