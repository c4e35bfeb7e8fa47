#pragma once
// The player's settings (docs/settings.md): how the game looks and sounds and which physical
// keys give the game's keys, never a rule. Parsing a settings text is pure; reading the file and
// the environment is the command line's.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Key.h"
#include "console/KeyBindings.h"
#include "console/KeyMap.h"

namespace zendrak {

// Where a setting's value came from; a later one wins.
enum class SettingSource { defaults, file, environment, option };
const char* sourceName(SettingSource source); // "default", "file", "environment", "option"

template <class T> struct Setting {
    T value;
    SettingSource source = SettingSource::defaults;
    void set(T v, SettingSource from) {
        value = std::move(v);
        source = from;
    }
};

struct Settings {
    Setting<std::string> palette{"vga"};
    Setting<bool> blink{true};
    Setting<bool> reduceFlashing{false};
    Setting<std::string> colour{"auto"}; // "auto", "16", "256", "24bit"
    Setting<int> frameRate{60};          // 1..240
    Setting<bool> sound{true};
    Setting<int> volume{100}; // 0..100
    Setting<bool> pauseOnFocusLoss{false};
    Setting<std::string> keysPreset{"arrows"};
    // Each action's extra physical keys as their names were given, the preset's where the file
    // gives none.
    std::array<Setting<std::vector<std::string>>, kKeyActionCount> keys{};

    bool operator==(const Settings& other) const; // the values, wherever they came from
};

using SettingsError = SettingProblem;

// The defaults with the text's settings over them; the first error instead when the text has
// one. sourceName: the file's name, as TOML's errors give it.
struct SettingsRead {
    Settings settings;
    std::optional<SettingsError> error;
};
SettingsRead parseSettings(std::string_view text);

// The one line said for an error in the file fileName (control bytes written out), without
// the program's name: "FILE:LINE: SETTING: WHAT".
std::string settingsErrorText(std::string_view fileName, const SettingsError& error);

// Every setting as a settings text, each with its source as a comment.
std::string showSettings(const Settings& settings);

// The environment's and the options' values, each when it can be meant (else ignored).
bool colourValueKnown(std::string_view value);   // "auto", "16", "256", "24bit" and old spellings
std::string colourValue(std::string_view value); // the canonical spelling of a known value
std::optional<int> frameRateValue(std::string_view value);

// The physical keys of the settings, each given as the game's key at its places.
void buildKeyMap(const Settings& settings, KeyMap& map);

} // namespace zendrak
