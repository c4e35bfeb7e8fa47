#pragma once
// The [keys] table of the settings (docs/settings.md) without its file: the game's keys a player
// can give more physical keys, the names of those keys, the presets, the checks of a binding
// (a name that is no key, Esc, one key for two actions at one place) and the KeyMap they make.
// The settings' reader and the page both bind through this one table.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Key.h"
#include "console/KeyMap.h"

namespace zendrak {

// The game's keys a player can give more physical keys, in the order of the [keys] table.
enum class KeyAction { left, right, stop, fire, shield, bomb, cont, scores, help, end };
constexpr std::size_t kKeyActionCount = 10;
const char* actionName(KeyAction action); // "left" ... "continue" ... "end"
std::optional<KeyAction> actionNamed(std::string_view name);

// The presets' names, the default first.
constexpr std::array<const char*, 4> kKeyPresets = {"arrows", "wasd", "vi", "numpad"};

// A key name of docs/settings.md (Esc among them, which no action may have), or no key.
Key keyNamed(std::string_view name);

// A key name given to an action, with the line of the settings file it stands on.
struct ActionKeyName {
    KeyAction action = KeyAction::left;
    std::string name;
    int line = 0;
};
using KeyNames = std::vector<ActionKeyName>;

// A [keys] table as written: its preset and the actions' arrays it gives.
struct KeysGiven {
    std::string preset = kKeyPresets[0];
    int presetLine = 0;                        // 0: not given
    std::array<bool, kKeyActionCount> given{}; // the table gives the action's array (maybe empty)
    KeyNames names;                            // the names of the arrays given
};

// One thing wrong in a settings text: its line (from 1, 0 for none), the setting as written
// ("volume", "keys.left"; empty for text that is not TOML) and what is wrong.
struct SettingProblem {
    int line = 0;
    std::string setting;
    std::string what;
};

// Every action's key names (the given ones, the preset's for an action not given, with the
// preset's line), in the order of the actions; or the first problem: a preset of no such name, a
// name that is no key, Esc, or one physical key for two actions that count at the same place.
struct KeysChecked {
    KeyNames names;
    std::optional<SettingProblem> problem;
};
KeysChecked checkKeys(const KeysGiven& given);

// The physical keys named, each given as the game's key at its action's places (a name that is
// no key, and Esc, give nothing).
void bindKeys(const KeyNames& names, KeyMap& map);

} // namespace zendrak
