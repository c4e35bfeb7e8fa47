/*
 * Turns the key names of a player's settings into bindings from physical keys to the keys the game
 * reads. checkKeys merges the chosen preset with the player's own names, action by action, and
 * stops at the first problem; bindKeys then enters the accepted names in a KeyMap. Both read names
 * through keyNamed and take an action's places from kActionKeys, so a key is checked for clashes
 * at the same places where it is later bound. The tables are indexed by the number of the action
 * or the preset, and their order must follow those numbers.
 */
#include "console/KeyBindings.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "console/PcKeys.h"

namespace zendrak {

namespace {

constexpr std::array<const char*, kKeyActionCount> kActionNames = {
    "left", "right", "stop", "fire", "shield", "bomb", "continue", "scores", "help", "end"};

// The key the game reads for each action, and where it counts.
struct ActionKey {
    Key game;
    std::array<bool, kKeyPlaceCount> places; // play, speed, continue, pause
};
// The character s stands here twice, for shield in play and for scores at the pause. Their places
// do not overlap, so one physical key can serve both.
constexpr std::array<ActionKey, kKeyActionCount> kActionKeys = {{
    {kLeft.key(), {true, false, false, false}},
    {kRight.key(), {true, false, false, false}},
    {kDown.key(), {true, false, false, false}},
    {kSpaceKey, {true, false, false, false}},
    {Key::character('s'), {true, false, false, false}},
    {Key::character('b'), {true, false, false, false}},
    {Key::character('c'), {false, false, true, false}},
    {Key::character('s'), {false, false, false, true}},
    {kF1.key(), {false, false, false, true}},
    {kEscKey, {true, true, true, true}},
}};

// Each preset's keys, by action (two at most, null for none), in the order of kKeyPresets.
using PresetKeys = std::array<std::array<const char*, 2>, kKeyActionCount>;
// Actions left out at the end of a preset have null names and get no key from it; the first preset
// names none at all. In the second, s means stop, and it is bound in play alone because stop
// counts nowhere else.
constexpr std::array<PresetKeys, kKeyPresets.size()> kPresetKeys = {{
    {},
    {{{"a"}, {"d"}, {"s"}, {"w"}, {"e"}}},
    {{{"h"}, {"l"}, {"j"}, {"k"}}},
    {{{"4"}, {"6"}, {"5", "2"}, {"8", "0"}, {"7"}, {"9"}}},
}};

struct NamedKey {
    const char* name;
    Key key;
};
// Names must be in lower case here, since namedAs folds only the text it is given. A key may have
// several names, as Esc does.
constexpr std::array<NamedKey, 16> kNamedKeys = {{
    {"esc", kEscKey},
    {"escape", kEscKey},
    {"space", kSpaceKey},
    {"enter", kEnterKey},
    {"tab", Key::character(9)},
    {"backspace", kBackspaceKey},
    {"up", kUp.key()},
    {"down", kDown.key()},
    {"left", kLeft.key()},
    {"right", kRight.key()},
    {"home", kHome.key()},
    {"end", kEnd.key()},
    {"pageup", kPgUp.key()},
    {"pagedown", kPgDn.key()},
    {"insert", kInsert.key()},
    {"delete", kDelete.key()},
}};
constexpr std::array<KeyCodes, 12> kFunctionKeys = {kF1, kF2, kF3, kF4,  kF5,  kF6,
                                                    kF7, kF8, kF9, kF10, kF11, kF12};

// Whether text is name (lower case) in any case.
bool namedAs(std::string_view text, std::string_view name) {
    if (text.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != name[i]) {
            return false;
        }
    }
    return true;
}

// What is wrong with a key name of action a on line.
SettingProblem problemOf(std::size_t a, int line, std::string what) {
    return {line, std::string("keys.") + kActionNames[a], std::move(what)};
}

// A letter in one case, so that "A" and "a" are one physical key.
Key caseless(Key key) {
    // Used for finding clashes only; the name is kept and bound as the player wrote it.
    if (key.isCharacter() && key.code() >= 'A' && key.code() <= 'Z') {
        return Key::character(key.code() - 'A' + 'a');
    }
    return key;
}

} // namespace

const char* actionName(KeyAction action) {
    // No range check: the action must be one of the table's.
    return kActionNames[static_cast<std::size_t>(action)];
}

std::optional<KeyAction> actionNamed(std::string_view name) {
    // The comparison is by text, because name is a string_view, and it minds case, unlike the key
    // names.
    const auto* at = std::find(kActionNames.begin(), kActionNames.end(), name);
    if (at == kActionNames.end()) {
        return std::nullopt;
    }
    return static_cast<KeyAction>(at - kActionNames.begin());
}

Key keyNamed(std::string_view name) {
    // A single character is the key itself, so "f" is the letter and not the start of a function
    // key. Space and control characters are refused; the space bar goes by "space".
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        return c > 32 && c < 127 ? Key::character(static_cast<int>(c)) : Key{};
    }
    for (const NamedKey& named : kNamedKeys) {
        if (namedAs(name, named.name)) {
            return named.key;
        }
    }
    // F1 to F12: one to three digits after the F.
    if (name.size() >= 2 && name.size() <= 4 && (name[0] == 'f' || name[0] == 'F')) {
        int n = 0;
        for (const char c : name.substr(1)) {
            if (c < '0' || c > '9') {
                return {};
            }
            // At most three digits reach this, so n stays within 999 and cannot overflow. Leading
            // zeros are accepted: "F01" gives F1, while "f13" gives no key.
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12) {
            return kFunctionKeys[static_cast<std::size_t>(n - 1)].key();
        }
    }
    return {};
}

// The result holds either a problem or the full list of names, in the order of the actions rather
// than of the settings. After a problem the list may be partly filled, so look at the problem
// first.
KeysChecked checkKeys(const KeysGiven& given) {
    KeysChecked checked;
    const auto* preset = std::find(kKeyPresets.begin(), kKeyPresets.end(), given.preset);
    if (preset == kKeyPresets.end()) {
        std::string use;
        for (std::size_t i = 0; i < kKeyPresets.size(); ++i) {
            // Joins the presets as "a, b or c" for the message.
            use += (i == 0 ? "" : i + 1 == kKeyPresets.size() ? " or " : ", ");
            use += kKeyPresets[i];
        }
        checked.problem =
            SettingProblem{given.presetLine, "keys.preset",
                           "unknown value \"" + given.preset + "\" (use " + use + ")"};
        return checked;
    }
    const PresetKeys& presetKeys =
        kPresetKeys[static_cast<std::size_t>(preset - kKeyPresets.begin())];
    // Which action has each physical key at each place, or -1.
    std::array<std::array<std::int8_t, 512>, kKeyPlaceCount> owner{};
    for (auto& place : owner) {
        // Zero is the number of the first action, so the zeroed array would read as if left
        // already had every key.
        place.fill(-1);
    }
    // Takes one name of action a, or says what is wrong with it.
    const auto take = [&](std::size_t a, const std::string& name, int line) {
        const Key key = keyNamed(name);
        if (key == kEscKey) {
            checked.problem = problemOf(a, line, "Esc cannot be given: it always ends the game");
            return false;
        }
        if (key.none()) {
            checked.problem = problemOf(a, line, "unknown key name \"" + name + "\"");
            return false;
        }
        const Key same = caseless(key);
        // Characters take entries 0..255 and scan codes 256..511, which keeps a character apart
        // from an extended key with the same code. "A" and "a" both land on 97.
        const std::size_t at = (same.isExtended() ? 256U : 0U) + same.code();
        for (std::size_t p = 0; p < kKeyPlaceCount; ++p) {
            if (!kActionKeys[a].places[p]) {
                continue;
            }
            // Only a place that both actions share makes a clash. Naming a key twice for one
            // action, even as "a" and "A", counts as bound twice too.
            if (const int other = owner[p][at]; other >= 0) {
                checked.problem =
                    problemOf(a, line,
                              "key \"" + name + "\" is bound twice (also to keys." +
                                  kActionNames[static_cast<std::size_t>(other)] + ")");
                return false;
            }
            owner[p][at] = static_cast<std::int8_t>(a);
        }
        checked.names.push_back({static_cast<KeyAction>(a), name, line});
        return true;
    };
    for (std::size_t a = 0; a < kKeyActionCount; ++a) {
        // The player's names replace the preset's for that action instead of adding to them, and
        // an action given with no names ends up with no key.
        if (given.given[a]) {
            for (const ActionKeyName& name : given.names) {
                if (static_cast<std::size_t>(name.action) == a && !take(a, name.name, name.line)) {
                    return checked;
                }
            }
            continue;
        }
        for (const char* name : presetKeys[a]) {
            // Preset keys go through the same check, with the preset's line for the report. With
            // the second preset and left given as "d", left takes d first, and then the preset's d
            // for right is reported as bound twice.
            if (name != nullptr && !take(a, name, given.presetLine)) {
                return checked;
            }
        }
    }
    return checked;
}

// Expects names that checkKeys has accepted: it looks for no clashes itself, and quietly skips Esc
// and names it cannot read.
void bindKeys(const KeyNames& names, KeyMap& map) {
    for (const ActionKeyName& name : names) {
        const Key physical = keyNamed(name.name);
        if (physical.none() || physical == kEscKey) {
            continue;
        }
        const ActionKey& action = kActionKeys[static_cast<std::size_t>(name.action)];
        for (std::size_t p = 0; p < kKeyPlaceCount; ++p) {
            if (action.places[p]) {
                // One call for each place where the action counts, so a key bound to shield is
                // entered for play and not for the pause.
                map.bind(physical, action.game, static_cast<KeyPlace>(p));
            }
        }
    }
}

} // namespace zendrak
