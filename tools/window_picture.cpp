// Plays the start of a game headless and writes the window's picture of the level-1
// playfield, as the game shows it at the pause before play, as a PNG made by the window's own
// rasteriser.
//
//   zendrak_window_picture [--speed C] [--name Ace] [--hidden HIDDEN.png] OUTPUT.png
//
// --hidden also writes the picture with blinking cells in their hidden phase.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "frontends/pixels/Rasteriser.h"
#include "headless/HeadlessGame.h"

namespace zendrak {
namespace {

void appendBig(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>(value >> shift & 0xFF);
    }
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBig(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    appendBig(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                    static_cast<uInt>(body.size()))));
}

// An 8-bit RGB PNG of the rasteriser's picture (its alpha is always opaque).
std::optional<std::string> pngOf(const Rasteriser& r) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(kImageHeight) * (kImageWidth * 3 + 1));
    for (int y = 0; y < kImageHeight; ++y) {
        raw += '\0'; // no filter
        const std::uint8_t* row = r.pixels() + static_cast<std::size_t>(y) * Rasteriser::kPitch;
        for (int x = 0; x < kImageWidth; ++x) {
            raw.append(reinterpret_cast<const char*>(row + x * 4), 3);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  9) != Z_OK) {
        return std::nullopt;
    }
    packed.resize(packedSize);
    std::string header;
    appendBig(header, kImageWidth);
    appendBig(header, kImageHeight);
    header +=
        std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return png;
}

bool write(const std::string& path, const Screen& screen, Phases phases) {
    Rasteriser r;
    r.draw(screen, phases);
    const std::optional<std::string> png = pngOf(r);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!png || !(out << *png) || !out.flush()) {
        std::cerr << "zendrak_window_picture: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace
} // namespace zendrak

int main(int argc, char** argv) {
    using namespace zendrak;
    std::string speed = "C", name = "Ace", hidden, output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--speed" || arg == "--name" || arg == "--hidden") && i + 1 < argc) {
            (arg == "--speed" ? speed : arg == "--name" ? name : hidden) = argv[++i];
        } else if (output.empty() && arg.rfind("--", 0) != 0) {
            output = arg;
        } else {
            output.clear();
            break;
        }
    }
    if (output.empty() || speed.size() != 1) {
        std::cerr << "usage: zendrak_window_picture [--speed C] [--name Ace] [--hidden "
                     "HIDDEN.png] OUTPUT.png\n";
        return 2;
    }
    HeadlessGame<> rig; // its champions table in memory: the run leaves any CHAMPS file alone
    // Any key past the opening notice, the speed, the name and Enter: the level pause.
    rig.keys.type(" " + speed + name + "\r");
    rig.keys.emptyPollLimit = 0;
    const Console& console = rig.console;
    const Game& game = rig.game;
    try {
        rig.game.runProgram();
    } catch (const OutOfKeys&) {
        // The game waits for a key and the script has none left: the screen now is the picture.
    } catch (const ProgramEnd& end) {
        std::cerr << "zendrak_window_picture: the game ended before the picture: " << end.message
                  << "\n";
        return 1;
    }
    if (game.state.level != 1 || console.screen().cell(23, 40).code != '^') {
        std::cerr << "zendrak_window_picture: the run is not at the first level's pause\n";
        return 1;
    }
    bool ok = write(output, console.screen(), Phases{true, true});
    if (!hidden.empty()) {
        ok = write(hidden, console.screen(), Phases{false, false}) && ok;
    }
    return ok ? 0 : 1;
}
