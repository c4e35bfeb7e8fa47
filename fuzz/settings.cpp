// A settings file from any bytes: the reader answers settings or one error, never crashes or
// throws; an error is one non-empty line without a control code, whatever the file's bytes; and
// settings that were read, shown and read again are the same settings.

#include <cstdint>
#include <string>
#include <string_view>

#include "Checks.h"
#include "settings/Settings.h"

using namespace zendrak;
using zendrak::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SettingsRead read = parseSettings(text);
    if (read.error) {
        const std::string line = settingsErrorText("s\x1b.toml", *read.error);
        require(!line.empty());
        for (const char c : line) {
            require(static_cast<unsigned char>(c) >= 32 && c != 127);
        }
        return 0;
    }
    const SettingsRead again = parseSettings(showSettings(read.settings));
    require(!again.error);
    require(again.settings == read.settings);
    KeyMap map;
    buildKeyMap(read.settings, map);
    return 0;
}
