// Plays the start of a game headless, a simple autopilot choosing the key of each tick, and
// draws the screen in play as an SVG picture, cell by cell in the game's own glyphs and colours.
//
//   zendrak_picture docs/playfield.svg
//   zendrak_picture --icon dist/icons/zendrak.svg    the gun, a missile and the refinery, square

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "console/Cp437.h"
#include "console/Palette.h"
#include "console/PcKeys.h"
#include "game/Game.h"
#include "headless/HeadlessGame.h"

namespace zendrak {
namespace {

// The tick of the picture has come: the screen now is the picture.
struct Snapshot {};

// The player of the picture's run: it gets through the start-up screens, then plays a first
// level like a careful beginner (it shoots the lowest missile that has a lane cut through the
// net below it, and steps aside from one it cannot shoot) until the tick of the picture.
class Autopilot : public KeySource {
  public:
    explicit Autopilot(int pictureTick) : pictureTick_(pictureTick) {}
    void watch(const Console& console, const GameState& state) {
        con_ = &console;
        state_ = &state;
    }

    Key nextKey() override {
        if (++ticks_ > pictureTick_) {
            throw Snapshot{};
        }
        const GameState& s = *state_;
        // The lowest missile with a clear lane below it can be shot; any missile low over the
        // gun without one must be dodged.
        int target = 0;
        int targetRow = 4;
        bool danger = false;
        for (int i = 1; i <= s.missileCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const int row = s.missileRow[k];
            const int col = s.missileCol[k];
            if (row < 5) {
                continue;
            }
            if (laneClear(row, col) && row > targetRow) {
                targetRow = row;
                target = col;
            } else if (!laneClear(row, col) && row >= 14 && std::abs(col - s.gunCol) <= 1) {
                danger = true;
            }
        }
        int step = 0;
        if (danger) {
            step = s.gunCol < 40 ? 1 : -1;
        } else if (target != 0) {
            step = (target > s.gunCol) - (target < s.gunCol);
            if (step == 0 && ticks_ % 2 == 0) {
                return kSpaceKey;
            }
        }
        if (step == s.gunStep) {
            return {};
        }
        return step > 0 ? kRight.key() : step < 0 ? kLeft.key() : kDown.key();
    }

    Key waitKey() override {
        if (startKeys_ < kStartKeys.size()) {
            return Key::character(kStartKeys[startKeys_++]);
        }
        const std::string row3 = textAt(3, 20, 4);
        if (row3 == "Hit!") {
            return Key::character('c');
        }
        return kSpaceKey; // the level pause
    }
    void dropWaiting() override {}

  private:
    // Nothing between the beam's first row and the missile: the net there has been cut.
    bool laneClear(int missileRow, int col) const {
        for (int row = missileRow + 1; row <= 21; ++row) {
            const int code = con_->screen().cell(row, col).code;
            if (code != ' ' && code != 0) {
                return false;
            }
        }
        return true;
    }

    std::string textAt(int row, int col, int length) const {
        std::string text;
        for (int c = col; c < col + length; ++c) {
            text += static_cast<char>(con_->screen().cell(row, c).code);
        }
        return text;
    }

    // The opening notice, the speed (A: no pacing), the name and Enter.
    static constexpr std::string_view kStartKeys = " AAce\r";
    const Console* con_ = nullptr;
    const GameState* state_ = nullptr;
    int pictureTick_;
    int ticks_ = 0;
    std::size_t startKeys_ = 0;
};

// A game colour 0..15 as SVG writes it, from the palette every front end draws with.
std::string colourOf(int colour) {
    const Rgb& c = kPalette[static_cast<std::size_t>(colour)];
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
    return hex;
}

constexpr int kPictureTick = 170; // the tick of play the picture shows

constexpr int kCellWidth = 10;  // pixels
constexpr int kCellHeight = 20; // pixels
constexpr int kFontSize = 17;   // pixels; a monospace glyph of this size fills a cell
constexpr int kBaseline = 15;   // pixels below a cell's top

// Block glyphs are drawn as rectangles, so they join without seams whatever the font:
// the full block and its halves.
struct Block {
    std::uint8_t code;
    int x, y, w, h; // within the cell, in pixels
};
constexpr std::array<Block, 5> kBlocks{{
    {219, 0, 0, kCellWidth, kCellHeight},
    {223, 0, 0, kCellWidth, kCellHeight / 2},
    {220, 0, kCellHeight / 2, kCellWidth, kCellHeight / 2},
    {221, 0, 0, kCellWidth / 2, kCellHeight},
    {222, kCellWidth / 2, 0, kCellWidth / 2, kCellHeight},
}};

const Block* blockOf(std::uint8_t code) {
    for (const Block& b : kBlocks) {
        if (b.code == code) {
            return &b;
        }
    }
    return nullptr;
}

void appendEscaped(std::string& out, std::uint8_t code) {
    switch (code) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    default:
        out += glyphUtf8(code);
    }
}

bool blank(const Cell& c) {
    return c.code == 0 || c.code == 32 || c.code == 255;
}

std::string svgOf(const Screen& screen) {
    std::ostringstream out;
    const int width = kCols * kCellWidth;
    const int height = kRows * kCellHeight;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n";
    out << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"" << colourOf(0)
        << "\"/>\n";
    for (int row = 1; row <= kRows; ++row) {
        const int y = (row - 1) * kCellHeight;
        // Backgrounds in runs of one colour.
        for (int col = 1; col <= kCols;) {
            const int bg = screen.cell(row, col).bg;
            int end = col;
            while (end <= kCols && screen.cell(row, end).bg == bg) {
                ++end;
            }
            if (bg != 0) {
                out << "<rect x=\"" << (col - 1) * kCellWidth << "\" y=\"" << y << "\" width=\""
                    << (end - col) * kCellWidth << "\" height=\"" << kCellHeight << "\" fill=\""
                    << colourOf(bg) << "\"/>\n";
            }
            col = end;
        }
        // Glyphs in runs of one colour, each placed at its own column.
        for (int col = 1; col <= kCols;) {
            const Cell& first = screen.cell(row, col);
            if (blank(first)) {
                ++col;
                continue;
            }
            if (const Block* b = blockOf(first.code)) {
                out << "<rect x=\"" << (col - 1) * kCellWidth + b->x << "\" y=\"" << y + b->y
                    << "\" width=\"" << b->w << "\" height=\"" << b->h << "\" fill=\""
                    << colourOf(first.fg) << "\"/>\n";
                ++col;
                continue;
            }
            // One text element a glyph: renderers differ on lists of positions, none on one.
            int end = col;
            out << "<g fill=\"" << colourOf(first.fg) << "\">";
            for (; end <= kCols; ++end) {
                const Cell& c = screen.cell(row, end);
                if (c.fg != first.fg || blockOf(c.code) != nullptr) {
                    break;
                }
                if (blank(c)) {
                    continue;
                }
                std::string glyph;
                appendEscaped(glyph, c.code);
                out << "<text x=\"" << (end - 1) * kCellWidth << "\" y=\"" << y + kBaseline << "\">"
                    << glyph << "</text>";
            }
            out << "</g>\n";
            col = end;
        }
    }
    out << "</svg>\n";
    // One font for every text element.
    std::string svg = out.str();
    const std::string style =
        "<style>text{font-family:'DejaVu Sans Mono',Menlo,Consolas,monospace;font-size:" +
        std::to_string(kFontSize) + "px;white-space:pre}</style>\n";
    svg.insert(svg.find('\n') + 1, style);
    return svg;
}

// The icon: 20 columns by the bottom 10 rows around the gun, square in cells of 10 x 20 pixels.
std::string iconOf(const Screen& screen, int gunCol) {
    constexpr int kIconCols = 20;
    constexpr int kIconRows = 10;
    const int firstCol = std::clamp(gunCol - kIconCols / 2, 1, kCols - kIconCols + 1);
    const int size = kIconCols * kCellWidth;
    // Only the cells of the icon are drawn.
    Screen crop = screen;
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            if (row <= kRows - kIconRows || col < firstCol || col >= firstCol + kIconCols) {
                crop.cell(row, col) = Cell{};
            }
        }
    }
    std::string svg = svgOf(crop);
    std::ostringstream head;
    head << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\""
         << (firstCol - 1) * kCellWidth << ' ' << (kRows - kIconRows) * kCellHeight << ' ' << size
         << ' ' << size << "\">";
    svg.replace(0, svg.find('\n'), head.str());
    return svg;
}

} // namespace
} // namespace zendrak

int main(int argc, char** argv) {
    using namespace zendrak;
    const bool icon = argc == 3 && std::string_view(argv[1]) == "--icon";
    if (argc != 2 && !icon) {
        std::cerr << "usage: zendrak_picture [--icon] OUTPUT.svg\n";
        return 2;
    }
    const char* path = argv[argc - 1];
    // Its champions table in memory: the run leaves any CHAMPS file alone.
    HeadlessGame<Autopilot> rig(kPictureTick);
    const Console& console = rig.console;
    Game& game = rig.game;
    rig.keys.watch(rig.console, game.state);
    try {
        game.runProgram();
    } catch (const Snapshot&) {
    } catch (const ProgramEnd& end) {
        std::cerr << "zendrak_picture: the game ended before the picture: " << end.message << "\n";
        return 1;
    }
    const Screen& screen = console.screen();
    if (game.state.level < 1 || game.state.gunCol < 1 ||
        screen.cell(23, game.state.gunCol).code != '^' || screen.cell(3, 20).code == 'H') {
        std::cerr << "zendrak_picture: the run is not in play\n";
        return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << (icon ? iconOf(screen, game.state.gunCol) : svgOf(screen));
    if (!out.flush()) {
        std::cerr << "zendrak_picture: cannot write " << path << "\n";
        return 1;
    }
    return 0;
}
