#include "console/KeyBindings.h"

#include <algorithm>
#include <cstdint>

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

// Each preset's keys, by action, in the order of kKeyPresets.
const std::array<KeyNames, kKeyPresets.size()>& presetKeys() {
    static const std::array<KeyNames, kKeyPresets.size()> kKeys = {{
        {},
        {{{"a"}, {"d"}, {"s"}, {"w"}, {"e"}, {}, {}, {}, {}, {}}},
        {{{"h"}, {"l"}, {"j"}, {"k"}, {}, {}, {}, {}, {}, {}}},
        {{{"4"}, {"6"}, {"5", "2"}, {"8", "0"}, {"7"}, {"9"}, {}, {}, {}, {}}},
    }};
    return kKeys;
}

struct NamedKey {
    const char* name;
    Key key;
};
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

std::string lowered(std::string_view text) {
    std::string low(text);
    for (char& c : low) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return low;
}

// A letter in one case, so that "A" and "a" are one physical key.
Key caseless(Key key) {
    if (key.isCharacter() && key.code() >= 'A' && key.code() <= 'Z') {
        return Key::character(key.code() - 'A' + 'a');
    }
    return key;
}

} // namespace

const char* actionName(KeyAction action) {
    return kActionNames[static_cast<std::size_t>(action)];
}

std::optional<KeyAction> actionNamed(std::string_view name) {
    const auto* at = std::find(kActionNames.begin(), kActionNames.end(), name);
    if (at == kActionNames.end()) {
        return std::nullopt;
    }
    return static_cast<KeyAction>(at - kActionNames.begin());
}

Key keyNamed(std::string_view name) {
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        return c > 32 && c < 127 ? Key::character(static_cast<int>(c)) : Key{};
    }
    const std::string low = lowered(name);
    for (const NamedKey& named : kNamedKeys) {
        if (low == named.name) {
            return named.key;
        }
    }
    // F1 to F12: one to three digits after the F.
    if (low.size() >= 2 && low.size() <= 4 && low[0] == 'f') {
        int n = 0;
        for (const char c : std::string_view(low).substr(1)) {
            if (c < '0' || c > '9') {
                return {};
            }
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12) {
            return kFunctionKeys[static_cast<std::size_t>(n - 1)].key();
        }
    }
    return {};
}

KeysChecked checkKeys(const KeysGiven& given) {
    KeysChecked checked;
    const auto* preset = std::find(kKeyPresets.begin(), kKeyPresets.end(), given.preset);
    if (preset == kKeyPresets.end()) {
        std::string use;
        for (std::size_t i = 0; i < kKeyPresets.size(); ++i) {
            use += (i == 0 ? "" : i + 1 == kKeyPresets.size() ? " or " : ", ");
            use += kKeyPresets[i];
        }
        checked.problem =
            SettingProblem{given.presetLine, "keys.preset",
                           "unknown value \"" + given.preset + "\" (use " + use + ")"};
        return checked;
    }
    const KeyNames& presetNames =
        presetKeys()[static_cast<std::size_t>(preset - kKeyPresets.begin())];
    // Which action has each physical key at each place, or -1.
    std::array<std::array<std::int8_t, 512>, kKeyPlaceCount> owner{};
    for (auto& place : owner) {
        place.fill(-1);
    }
    for (std::size_t a = 0; a < kKeyActionCount; ++a) {
        const std::string setting = std::string("keys.") + kActionNames[a];
        std::vector<KeysGiven::Name> names;
        if (given.actions[a]) {
            names = *given.actions[a];
        } else {
            for (const std::string& name : presetNames[a]) {
                names.push_back({name, given.presetLine});
            }
        }
        for (const auto& [name, line] : names) {
            const Key key = keyNamed(name);
            if (key == kEscKey) {
                checked.problem =
                    SettingProblem{line, setting, "Esc cannot be given: it always ends the game"};
                return checked;
            }
            if (key.none()) {
                checked.problem =
                    SettingProblem{line, setting, "unknown key name \"" + name + "\""};
                return checked;
            }
            const Key same = caseless(key);
            const std::size_t at = (same.isExtended() ? 256U : 0U) + same.code();
            for (std::size_t p = 0; p < kKeyPlaceCount; ++p) {
                if (!kActionKeys[a].places[p]) {
                    continue;
                }
                if (const int other = owner[p][at]; other >= 0) {
                    checked.problem =
                        SettingProblem{line, setting,
                                       "key \"" + name + "\" is bound twice (also to keys." +
                                           kActionNames[static_cast<std::size_t>(other)] + ")"};
                    return checked;
                }
                owner[p][at] = static_cast<std::int8_t>(a);
            }
            checked.names[a].push_back(name);
        }
    }
    return checked;
}

void bindKeys(const KeyNames& names, KeyMap& map) {
    for (std::size_t a = 0; a < kKeyActionCount; ++a) {
        for (const std::string& name : names[a]) {
            const Key physical = keyNamed(name);
            if (physical.none() || physical == kEscKey) {
                continue;
            }
            for (std::size_t p = 0; p < kKeyPlaceCount; ++p) {
                if (kActionKeys[a].places[p]) {
                    map.bind(physical, kActionKeys[a].game, static_cast<KeyPlace>(p));
                }
            }
        }
    }
}

} // namespace zendrak
