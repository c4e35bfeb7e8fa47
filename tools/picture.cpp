// Plays the start of a game headless, with keys scripted tick by tick, and draws the screen in
// play as an SVG picture, cell by cell in the game's own glyphs and colours.
//
//   zendrak_picture docs/playfield.svg

#include <array>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "champions/ChampsFile.h"
#include "console/Console.h"
#include "console/terminal/Cp437.h"
#include "game/Game.h"

namespace zendrak {
namespace {

// The script has run out: the screen now is the picture.
struct Snapshot {};

// Keys in order; an empty entry is one poll that finds no key, so each entry of play is one
// tick (a tick polls once).
class ScriptKeys : public KeySource {
  public:
    void key(std::string k) { entries_.push_back(std::move(k)); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            entries_.emplace_back();
        }
    }
    void text(std::string_view t) {
        for (const char c : t) {
            entries_.emplace_back(1, c);
        }
    }
    std::optional<std::string> nextKey() override {
        if (entries_.empty()) {
            throw Snapshot{};
        }
        std::string k = std::move(entries_.front());
        entries_.pop_front();
        if (k.empty()) {
            return std::nullopt;
        }
        return k;
    }
    std::string waitKey() override {
        while (!entries_.empty() && entries_.front().empty()) {
            entries_.pop_front();
        }
        if (entries_.empty()) {
            throw Snapshot{};
        }
        std::string k = std::move(entries_.front());
        entries_.pop_front();
        return k;
    }
    void dropWaiting() override {}

  private:
    std::deque<std::string> entries_;
};

class NoDisplay : public Display {
  public:
    void show(const Screen&) override {}
};

class NoSpeaker : public Speaker {
  public:
    void play(int, Nanos, Nanos) override {}
    void silence() override {}
};

// Time passes only when the game waits, so the run takes no time and is the same every time.
class RunClock : public Clock {
  public:
    Nanos now() override { return now_; }
    void sleepUntil(Nanos deadline) override {
        if (deadline > now_) {
            now_ = deadline;
        }
    }

  private:
    Nanos now_ = 0;
};

// The sixteen text colours as a VGA screen shows them.
constexpr std::array<const char*, 16> kPalette{
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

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
    out << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"" << kPalette[0]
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
                    << kPalette[static_cast<std::size_t>(bg)] << "\"/>\n";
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
                    << kPalette[first.fg] << "\"/>\n";
                ++col;
                continue;
            }
            // One text element a glyph: renderers differ on lists of positions, none on one.
            int end = col;
            out << "<g fill=\"" << kPalette[first.fg] << "\">";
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

// A short stretch of a first level: the gun moves off to the right and fires while the first
// missiles come down through the net and the first aircraft cross.
void scriptRun(ScriptKeys& keys) {
    const std::string right("\0M", 2);
    const std::string left("\0K", 2);
    const std::string down("\0P", 2);
    keys.key(" "); // the opening notice
    keys.key("A"); // the speed
    keys.text("Ace\r");
    keys.key(" "); // the level pause
    keys.ticks(4);
    keys.key(right);
    keys.ticks(8);
    keys.key(down);
    keys.ticks(3);
    keys.key(" ");
    keys.ticks(6);
    keys.key(left);
    keys.ticks(5);
    keys.key(down);
    keys.ticks(4);
    keys.key(" ");
    keys.ticks(2);
}

} // namespace
} // namespace zendrak

int main(int argc, char** argv) {
    using namespace zendrak;
    if (argc != 2) {
        std::cerr << "usage: zendrak_picture OUTPUT.svg\n";
        return 2;
    }
    ScriptKeys keys;
    NoDisplay display;
    NoSpeaker speaker;
    RunClock clock;
    Console console(keys, display, speaker, clock);
    MemoryChampsFile champs; // the run leaves any CHAMPS file alone
    Game game(console, &champs);
    scriptRun(keys);
    try {
        game.runProgram();
    } catch (const Snapshot&) {
    } catch (const ProgramEnd& end) {
        std::cerr << "zendrak_picture: the game ended before the picture: " << end.message << "\n";
        return 1;
    }
    const Screen& screen = console.screen();
    if (game.state.level != 1 || screen.cell(23, game.state.gunCol).code != '^') {
        std::cerr << "zendrak_picture: the run is not in play at level 1\n";
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << svgOf(screen);
    if (!out.flush()) {
        std::cerr << "zendrak_picture: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
