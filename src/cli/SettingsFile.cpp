#include "cli/SettingsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/Replay.h"

namespace zendrak {

namespace {

// The file's bytes into text: 0, or the errno of what failed. A file that cannot be seen (none
// there, or a folder on the way that this user may not search: another user's HOME) is
// ENOENT, no file; one that is there and cannot be read is its error.
int readWhole(const std::string& path, std::string& text) {
    struct stat seen {};
    if (::stat(path.c_str(), &seen) != 0) {
        return ENOENT;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    char buffer[4096];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error;
}

} // namespace

std::string settingsPath(const char* xdgConfigHome, const char* homeFolder) {
    const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
    std::string config;
    if (absolute(xdgConfigHome)) {
        config = xdgConfigHome;
    } else if (absolute(homeFolder)) {
        config = std::string(homeFolder) +
                 (std::string_view(homeFolder).ends_with('/') ? "" : "/") + ".config";
    } else {
        return {};
    }
    if (!config.ends_with('/')) {
        config += '/';
    }
    return config + "zendrak/settings.toml";
}

void applyEnvironment(Settings& settings, const char* colourEnv, const char* frameRateEnv,
                      const char* noColorEnv) {
    // NO_COLOR set to anything asks for no colour: the grey levels.
    if (noColorEnv != nullptr && *noColorEnv != '\0') {
        settings.palette.set("monochrome", SettingSource::environment);
    }
    // A value the environment cannot mean is ignored, as the game always did.
    if (colourEnv != nullptr && colourValueKnown(colourEnv)) {
        settings.colour.set(colourValue(colourEnv), SettingSource::environment);
    }
    if (frameRateEnv != nullptr) {
        if (const auto rate = frameRateValue(frameRateEnv)) {
            settings.frameRate.set(*rate, SettingSource::environment);
        }
    }
}

void applyOptions(Settings& settings, const Options& options) {
    if (options.colour) {
        settings.colour.set(*options.colour == ColourMode::rgb        ? "24bit"
                            : *options.colour == ColourMode::xterm256 ? "256"
                                                                      : "16",
                            SettingSource::option);
    }
    if (options.mute) {
        settings.sound.set(false, SettingSource::option);
    }
    if (options.palette) {
        settings.palette.set(std::string(palette(*options.palette).word), SettingSource::option);
    }
    if (!options.blink) {
        settings.blink.set(false, SettingSource::option);
    }
    if (options.reduceFlashing) {
        settings.reduceFlashing.set(true, SettingSource::option);
    }
}

Appearance appearanceOf(const Settings& settings) {
    return Appearance{paletteNamed(settings.palette.value).value_or(PaletteName::vga),
                      settings.blink.value, settings.reduceFlashing.value};
}

LoadedSettings loadSettings(const Options& options) {
    LoadedSettings loaded;
    std::string path;
    if (options.settingsFile) {
        path = *options.settingsFile;
    } else {
        const char* homeFolder = std::getenv("HOME");
        if (homeFolder == nullptr) {
            if (const passwd* user = ::getpwuid(::getuid()); user != nullptr) {
                homeFolder = user->pw_dir;
            }
        }
        path = settingsPath(std::getenv("XDG_CONFIG_HOME"), homeFolder);
    }
    if (!path.empty()) {
        std::string text;
        int error = readWhole(path, text);
        // Where the player's own folders cannot be searched (a home of another user's, a
        // folder without x), the usual place holds no file the player could have written:
        // the game plays with the defaults. A file found there and not read is an error.
        struct stat found {};
        if (error == EACCES && !options.settingsFile && ::stat(path.c_str(), &found) != 0) {
            error = ENOENT;
        }
        if (error != 0 && error != ENOENT && error != ENOTDIR) {
            loaded.error = printableText(path) + ": cannot read: " + std::strerror(error);
            return loaded;
        }
        if (error == 0) {
            SettingsRead read = parseSettings(text);
            if (read.error) {
                loaded.error = settingsErrorText(path, *read.error);
                return loaded;
            }
            loaded.settings = std::move(read.settings);
        }
    }
    applyEnvironment(loaded.settings, std::getenv("ZENDRAK_COLOUR"),
                     std::getenv("ZENDRAK_FRAME_RATE"), std::getenv("NO_COLOR"));
    applyOptions(loaded.settings, options);
    return loaded;
}

int showSettingsAnswer(const Options& options) {
    const LoadedSettings loaded = loadSettings(options);
    if (!loaded.error.empty()) {
        std::fprintf(stderr, "zendrak: %s\n", loaded.error.c_str());
        return 2;
    }
    const std::string text = showSettings(loaded.settings);
    errno = 0;
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zendrak: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace zendrak
