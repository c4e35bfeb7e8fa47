#include "settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "console/PcKeys.h"
#include "console/Replay.h"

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

struct Preset {
    const char* name;
    std::array<std::vector<std::string>, kKeyActionCount> keys;
};
const std::array<Preset, 4>& presets() {
    static const std::array<Preset, 4> kPresets = {{
        {"arrows", {}},
        {"wasd", {{{"a"}, {"d"}, {"s"}, {"w"}, {"e"}, {}, {}, {}, {}, {}}}},
        {"vi", {{{"h"}, {"l"}, {"j"}, {"k"}, {}, {}, {}, {}, {}, {}}}},
        {"numpad", {{{"4"}, {"6"}, {"5", "2"}, {"8", "0"}, {"7"}, {"9"}, {}, {}, {}, {}}}},
    }};
    return kPresets;
}
const Preset* presetNamed(std::string_view name) {
    for (const Preset& preset : presets()) {
        if (name == preset.name) {
            return &preset;
        }
    }
    return nullptr;
}

constexpr std::array<const char*, 6> kPalettes = {"vga",        "deuteranopia",  "protanopia",
                                                  "tritanopia", "high-contrast", "monochrome"};
constexpr std::array<const char*, 4> kColours = {"auto", "16", "256", "24bit"};
constexpr std::array<const char*, 4> kPresetNames = {"arrows", "wasd", "vi", "numpad"};

struct NamedKey {
    const char* name;
    Key key;
};
constexpr std::array<NamedKey, 14> kNamedKeys = {{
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
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return low;
}

// A TOML basic string.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

template <std::size_t N>
bool oneOf(std::string_view value, const std::array<const char*, N>& values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

template <std::size_t N> std::string choices(const std::array<const char*, N>& values) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        text += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(values[i]);
    }
    return text;
}

// The first line with a byte outside ASCII before any '#' on it, or 0. toml++ 3.3's test for
// Unicode whitespace reaches undefined behaviour on some such characters where it looks for
// whitespace (its issues 190 and 295); no value here is other than ASCII, so only a comment may
// hold another script.
int firstNonAsciiLine(std::string_view text) {
    int line = 1;
    bool afterHash = false;
    for (const char c : text) {
        if (c == '\n') {
            ++line;
            afterHash = false;
        } else if (c == '#') {
            afterHash = true;
        } else if (static_cast<unsigned char>(c) >= 0x80 && !afterHash) {
            return line;
        }
    }
    return 0;
}

int lineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// Reads one text's settings into `into`; throws the first error.
class Reader {
  public:
    explicit Reader(Settings& into) : s_(into) {}

    void top(const toml::table& table) {
        for (const auto& [key, node] : table) {
            const std::string_view name = key.str();
            const int line = static_cast<int>(key.source().begin.line);
            if (name == "palette") {
                s_.palette.set(oneString(node, name, kPalettes), SettingSource::file);
            } else if (name == "blink") {
                s_.blink.set(boolean(node, name), SettingSource::file);
            } else if (name == "reduce-flashing") {
                s_.reduceFlashing.set(boolean(node, name), SettingSource::file);
            } else if (name == "colour") {
                s_.colour.set(oneString(node, name, kColours), SettingSource::file);
            } else if (name == "frame-rate") {
                s_.frameRate.set(integer(node, name, 1, 240), SettingSource::file);
            } else if (name == "sound") {
                s_.sound.set(boolean(node, name), SettingSource::file);
            } else if (name == "volume") {
                s_.volume.set(integer(node, name, 0, 100), SettingSource::file);
            } else if (name == "pause-on-focus-loss") {
                s_.pauseOnFocusLoss.set(boolean(node, name), SettingSource::file);
            } else if (name == "keys") {
                const toml::table* keys = node.as_table();
                if (keys == nullptr) {
                    throw SettingsError{lineOf(node), "keys", "wants a table"};
                }
                keysTable(*keys);
            } else {
                throw SettingsError{line, std::string(name), "unknown setting"};
            }
        }
    }

  private:
    void keysTable(const toml::table& table) {
        std::array<const toml::array*, kKeyActionCount> given{};
        for (const auto& [key, node] : table) {
            const std::string name = "keys." + std::string(key.str());
            if (key.str() == "preset") {
                s_.keysPreset.set(oneString(node, name, kPresetNames), SettingSource::file);
                presetLine_ = lineOf(node);
                continue;
            }
            const auto* action = std::find(kActionNames.begin(), kActionNames.end(), key.str());
            if (action == kActionNames.end()) {
                throw SettingsError{static_cast<int>(key.source().begin.line), name,
                                    "unknown setting"};
            }
            const toml::array* keys = node.as_array();
            if (keys == nullptr) {
                throw SettingsError{lineOf(node), name, "wants an array of key names"};
            }
            given[static_cast<std::size_t>(action - kActionNames.begin())] = keys;
        }
        const Preset& preset = *presetNamed(s_.keysPreset.value);
        std::array<std::array<std::int8_t, 512>, kKeyPlaceCount> owner{};
        for (auto& place : owner) {
            place.fill(-1);
        }
        for (std::size_t a = 0; a < kKeyActionCount; ++a) {
            const std::string name = std::string("keys.") + kActionNames[a];
            std::vector<std::pair<std::string, int>> names; // each with its line
            if (given[a] != nullptr) {
                for (const toml::node& element : *given[a]) {
                    const auto* text = element.as_string();
                    if (text == nullptr) {
                        throw SettingsError{lineOf(element), name, "wants an array of key names"};
                    }
                    names.emplace_back(text->get(), lineOf(element));
                }
            } else {
                for (const std::string& keyName : preset.keys[a]) {
                    names.emplace_back(keyName, presetLine_);
                }
            }
            std::vector<std::string> kept;
            for (const auto& [keyName, line] : names) {
                const Key key = keyNamed(keyName);
                if (key == kEscKey) {
                    throw SettingsError{line, name, "Esc cannot be given: it always ends the game"};
                }
                if (key.none()) {
                    throw SettingsError{line, name, "unknown key name \"" + keyName + "\""};
                }
                const Key same = caseless(key);
                const std::size_t at = (same.isExtended() ? 256U : 0U) + same.code();
                for (std::size_t p = 0; p < kKeyPlaceCount; ++p) {
                    if (!kActionKeys[a].places[p]) {
                        continue;
                    }
                    const int other = owner[p][at];
                    if (other >= 0) {
                        throw SettingsError{
                            line, name,
                            "key \"" + keyName + "\" is bound twice (also to keys." +
                                kActionNames[static_cast<std::size_t>(other)] + ")"};
                    }
                    owner[p][at] = static_cast<std::int8_t>(a);
                }
                kept.push_back(keyName);
            }
            s_.keys[a].set(kept, given[a] != nullptr ? SettingSource::file : s_.keysPreset.source);
        }
    }

    static Key caseless(Key key) {
        if (key.isCharacter() && key.code() >= 'A' && key.code() <= 'Z') {
            return Key::character(key.code() - 'A' + 'a');
        }
        return key;
    }

    static bool boolean(const toml::node& node, std::string_view name) {
        if (const auto* value = node.as_boolean()) {
            return value->get();
        }
        throw SettingsError{lineOf(node), std::string(name), "wants a boolean"};
    }

    static int integer(const toml::node& node, std::string_view name, int low, int high) {
        const auto* value = node.as_integer();
        if (value == nullptr) {
            throw SettingsError{lineOf(node), std::string(name), "wants an integer"};
        }
        const std::int64_t v = value->get();
        if (v < low || v > high) {
            throw SettingsError{lineOf(node), std::string(name),
                                std::to_string(v) + " is out of range (" + std::to_string(low) +
                                    " to " + std::to_string(high) + ")"};
        }
        return static_cast<int>(v);
    }

    template <std::size_t N>
    static std::string oneString(const toml::node& node, std::string_view name,
                                 const std::array<const char*, N>& values) {
        const auto* value = node.as_string();
        if (value == nullptr) {
            throw SettingsError{lineOf(node), std::string(name), "wants a string"};
        }
        if (!oneOf(value->get(), values)) {
            throw SettingsError{lineOf(node), std::string(name),
                                "unknown value \"" + value->get() + "\" (use " + choices(values) +
                                    ")"};
        }
        return value->get();
    }

    Settings& s_;
    int presetLine_ = 0;
};

} // namespace

const char* sourceName(SettingSource source) {
    switch (source) {
    case SettingSource::defaults:
        return "default";
    case SettingSource::file:
        return "file";
    case SettingSource::environment:
        return "environment";
    case SettingSource::option:
        return "option";
    }
    return "default";
}

const char* actionName(KeyAction action) {
    return kActionNames[static_cast<std::size_t>(action)];
}

bool Settings::operator==(const Settings& o) const {
    bool same = palette.value == o.palette.value && blink.value == o.blink.value &&
                reduceFlashing.value == o.reduceFlashing.value && colour.value == o.colour.value &&
                frameRate.value == o.frameRate.value && sound.value == o.sound.value &&
                volume.value == o.volume.value &&
                pauseOnFocusLoss.value == o.pauseOnFocusLoss.value &&
                keysPreset.value == o.keysPreset.value;
    for (std::size_t a = 0; a < kKeyActionCount; ++a) {
        same = same && keys[a].value == o.keys[a].value;
    }
    return same;
}

SettingsRead parseSettings(std::string_view text) {
    SettingsRead read;
    Settings& s = read.settings;
    if (const int line = firstNonAsciiLine(text); line != 0) {
        read.error =
            SettingsError{line, "", "a character outside ASCII (only a comment may hold one)"};
        return read;
    }
    try {
        const toml::table table = toml::parse(text);
        // A file without [keys] leaves each action's keys the default preset's: none.
        Reader(s).top(table);
    } catch (const toml::parse_error& e) {
        read.error = SettingsError{static_cast<int>(e.source().begin.line), "",
                                   std::string(e.description())};
    } catch (const SettingsError& e) {
        read.error = e;
    }
    return read;
}

std::string settingsErrorText(std::string_view fileName, const SettingsError& error) {
    std::string text = std::string(fileName) + ":" + std::to_string(error.line) + ": ";
    text += error.setting.empty() ? "not TOML: " : error.setting + ": ";
    return printableText(text + error.what);
}

std::string showSettings(const Settings& s) {
    std::string out = "# The settings of zendrak, each with where it came from.\n";
    const auto line = [&](const char* name, const std::string& value, SettingSource source) {
        out += std::string(name) + " = " + value + " # " + sourceName(source) + "\n";
    };
    const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    line("palette", quoted(s.palette.value), s.palette.source);
    line("blink", flag(s.blink.value), s.blink.source);
    line("reduce-flashing", flag(s.reduceFlashing.value), s.reduceFlashing.source);
    line("colour", quoted(s.colour.value), s.colour.source);
    line("frame-rate", std::to_string(s.frameRate.value), s.frameRate.source);
    line("sound", flag(s.sound.value), s.sound.source);
    line("volume", std::to_string(s.volume.value), s.volume.source);
    line("pause-on-focus-loss", flag(s.pauseOnFocusLoss.value), s.pauseOnFocusLoss.source);
    out += "\n[keys]\n";
    line("preset", quoted(s.keysPreset.value), s.keysPreset.source);
    for (std::size_t a = 0; a < kKeyActionCount; ++a) {
        std::string list = "[";
        for (const std::string& name : s.keys[a].value) {
            list += (list.size() > 1 ? ", " : "") + quoted(name);
        }
        line(kActionNames[a], list + "]", s.keys[a].source);
    }
    // Every value is one the reader accepted: printable, and read back as it stands.
    return out;
}

bool colourValueKnown(std::string_view value) {
    return value == "auto" || value == "16" || value == "256" || value == "24bit" ||
           value == "truecolor" || value == "truecolour" || value == "rgb";
}

std::string colourValue(std::string_view value) {
    return value == "auto" || value == "16" || value == "256" ? std::string(value)
                                                              : std::string("24bit");
}

std::optional<int> frameRateValue(std::string_view value) {
    if (value.empty() || value.size() > 3) {
        return std::nullopt;
    }
    int rate = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        rate = rate * 10 + (c - '0');
    }
    return rate >= 1 && rate <= 240 ? std::optional<int>(rate) : std::nullopt;
}

Key keyNamed(std::string_view name) {
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        return c > 32 && c < 127 ? Key::character(static_cast<int>(c)) : Key{};
    }
    const std::string low = lowered(name);
    if (low == "esc" || low == "escape") {
        return kEscKey;
    }
    for (const NamedKey& named : kNamedKeys) {
        if (low == named.name) {
            return named.key;
        }
    }
    if (low.size() >= 2 && low[0] == 'f') {
        if (const auto n = frameRateValue(std::string_view(low).substr(1)); n && *n <= 12) {
            return kFunctionKeys[static_cast<std::size_t>(*n - 1)].key();
        }
    }
    return {};
}

void buildKeyMap(const Settings& settings, KeyMap& map) {
    for (std::size_t a = 0; a < kKeyActionCount; ++a) {
        for (const std::string& name : settings.keys[a].value) {
            const Key physical = keyNamed(name);
            for (std::size_t p = 0; p < kKeyPlaceCount; ++p) {
                if (kActionKeys[a].places[p] && !physical.none() && physical != kEscKey) {
                    map.bind(physical, kActionKeys[a].game, static_cast<KeyPlace>(p));
                }
            }
        }
    }
}

} // namespace zendrak
