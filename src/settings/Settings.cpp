#include "settings/Settings.h"

#include <algorithm>
#include <cstdint>

#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "console/Replay.h"

namespace zendrak {

namespace {

constexpr std::array<const char*, 6> kPalettes = {"vga",        "deuteranopia",  "protanopia",
                                                  "tritanopia", "high-contrast", "monochrome"};
constexpr std::array<const char*, 4> kColours = {"auto", "16", "256", "24bit"};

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
        KeysGiven given;
        for (const auto& [key, node] : table) {
            const std::string name = "keys." + std::string(key.str());
            if (key.str() == "preset") {
                const auto* value = node.as_string();
                if (value == nullptr) {
                    throw SettingsError{lineOf(node), name, "wants a string"};
                }
                given.preset = value->get();
                given.presetLine = lineOf(node);
                s_.keysPreset.set(given.preset, SettingSource::file);
                continue;
            }
            const std::optional<KeyAction> action = actionNamed(key.str());
            if (!action) {
                throw SettingsError{static_cast<int>(key.source().begin.line), name,
                                    "unknown setting"};
            }
            const toml::array* keys = node.as_array();
            if (keys == nullptr) {
                throw SettingsError{lineOf(node), name, "wants an array of key names"};
            }
            given.given[static_cast<std::size_t>(*action)] = true;
            for (const toml::node& element : *keys) {
                const auto* text = element.as_string();
                if (text == nullptr) {
                    throw SettingsError{lineOf(element), name, "wants an array of key names"};
                }
                given.names.push_back({*action, text->get(), lineOf(element)});
            }
        }
        KeysChecked checked = checkKeys(given);
        if (checked.problem) {
            throw *checked.problem;
        }
        std::array<std::vector<std::string>, kKeyActionCount> names;
        for (ActionKeyName& name : checked.names) {
            names[static_cast<std::size_t>(name.action)].push_back(std::move(name.name));
        }
        for (std::size_t a = 0; a < kKeyActionCount; ++a) {
            s_.keys[a].set(std::move(names[a]),
                           given.given[a] ? SettingSource::file : s_.keysPreset.source);
        }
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
        line(actionName(static_cast<KeyAction>(a)), list + "]", s.keys[a].source);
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

void buildKeyMap(const Settings& settings, KeyMap& map) {
    KeyNames names;
    for (std::size_t a = 0; a < kKeyActionCount; ++a) {
        for (const std::string& name : settings.keys[a].value) {
            names.push_back({static_cast<KeyAction>(a), name, 0});
        }
    }
    bindKeys(names, map);
}

} // namespace zendrak
