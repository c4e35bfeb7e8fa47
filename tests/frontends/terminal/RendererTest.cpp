// The renderer's bytes fed into a real terminal emulator (libvterm) must give the same glyph
// and colours in every cell as the screen holds, whatever came before.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "console/Console.h"
#include "console/Cp437.h"
#include "console/Palette.h"
#include "console/Screen.h"
#include "frontends/terminal/Renderer.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Headless.h"

#ifdef ZENDRAK_HAVE_VTERM
#include <vterm.h>
#endif

namespace zendrak {
namespace {

// Code page 437 as its published charts draw it, 32 codes a line: 0x01..0x1F and 0x7F as their
// display glyphs, 0x00 as a blank.
constexpr char32_t kChart[] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"       // 00
                              U" !\"#$%&'()*+,-./0123456789:;<=>?"      // 20
                              U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"      // 40
                              U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"       // 60
                              U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"       // 80
                              U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"       // A0
                              U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"       // C0
                              U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"; // E0
static_assert(sizeof kChart / sizeof kChart[0] == 257);

#ifdef ZENDRAK_HAVE_VTERM

// The colours of SGR 30-37 / 40-47 and of their bright forms 90-97 / 100-107, in the order and
// by the names of ECMA-48 and its bright extension.
constexpr const char* kEcma48Names[16] = {
    "black",        "red",           "green",       "yellow",         "blue",
    "magenta",      "cyan",          "white",       "bright black",   "bright red",
    "bright green", "bright yellow", "bright blue", "bright magenta", "bright cyan",
    "bright white"};

// The game's colours 0..15 by name; the terminal colour that stands for each where the
// terminal's own palette shows them; and each as the colour text mode shows it.
struct GameColour {
    const char* name;
    const char* terminal;
    const char* exact;
};
constexpr GameColour kGameColours[16] = {
    {"black", "black", "#000000"},
    {"blue", "blue", "#0000aa"},
    {"green", "green", "#00aa00"},
    {"cyan", "cyan", "#00aaaa"},
    {"red", "red", "#aa0000"},
    {"magenta", "magenta", "#aa00aa"},
    {"brown", "yellow", "#aa5500"},
    {"light grey", "white", "#aaaaaa"},
    {"dark grey", "bright black", "#555555"},
    {"light blue", "bright blue", "#5555ff"},
    {"light green", "bright green", "#55ff55"},
    {"light cyan", "bright cyan", "#55ffff"},
    {"light red", "bright red", "#ff5555"},
    {"light magenta", "bright magenta", "#ff55ff"},
    {"yellow", "bright yellow", "#ffff55"},
    {"white", "bright white", "#ffffff"},
};

// What the player should see for game colour 0..15.
std::string expected(int colour, ColourMode mode) {
    const GameColour& c = kGameColours[colour];
    return mode == ColourMode::rgb ? c.exact : c.terminal;
}

// A terminal emulator, 80 x 25 unless told, that keeps what it was sent.
class Emulator {
  public:
    explicit Emulator(int rows = kRows, int cols = kCols) {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
            if (prop == VTERM_PROP_CURSORVISIBLE) {
                static_cast<Emulator*>(user)->cursorVisible = val->boolean != 0;
            }
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    struct Seen {
        char32_t glyph;
        std::string fg, bg; // the colours as the player sees them (see colourOf)
        bool bold;
    };
    Seen at(int row, int col) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
        const char32_t glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
        return {glyph, colourOf(cell.fg), colourOf(cell.bg), cell.attrs.bold != 0};
    }
    void cursor(int& row, int& col) const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        row = pos.row + 1;
        col = pos.col + 1;
    }
    bool cursorVisible = true;

  private:
    // One of the terminal's own sixteen colours by its ECMA-48 name, an exact colour as
    // #rrggbb, or "default".
    static std::string colourOf(const VTermColor& colour) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
            return "default";
        }
        if (VTERM_COLOR_IS_INDEXED(&colour)) {
            return colour.indexed.idx < 16 ? std::string(kEcma48Names[colour.indexed.idx])
                                           : "index " + std::to_string(colour.indexed.idx);
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.rgb.red, colour.rgb.green,
                      colour.rgb.blue);
        return hex;
    }

    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};

std::string codePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Every cell of the emulator against the screen: the glyph (a blank for a blinking cell in its
// hidden phase) and its colours as the player sees them; a blank's foreground cannot be seen, so
// it is not compared.
// top, left: the emulator's rows and columns before the picture.
::testing::AssertionResult sameAsScreen(const Emulator& emulator, const Screen& screen,
                                        bool blinkOn, ColourMode mode, bool ascii = false,
                                        int top = 0, int left = 0) {
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const Cell& cell = screen.cell(row, col);
            const bool hidden = cell.blink && !blinkOn;
            const char32_t glyph = hidden  ? U' '
                                   : ascii ? static_cast<char32_t>(glyphAscii(cell.code))
                                           : kChart[cell.code];
            const Emulator::Seen seen = emulator.at(row + top, col + left);
            const bool fgMatters = glyph != U' ';
            const std::string fg = expected(cell.fg, mode);
            const std::string bg = expected(cell.bg, mode);
            if (seen.glyph != glyph || seen.bg != bg || (fgMatters && seen.fg != fg) || seen.bold) {
                return ::testing::AssertionFailure()
                       << "cell (" << row << ", " << col << ") code " << int(cell.code) << " in "
                       << kGameColours[cell.fg].name << " on " << kGameColours[cell.bg].name
                       << (cell.blink ? " blinking" : "") << ", wanted " << fg << " on " << bg
                       << ", shows " << codePoint(seen.glyph) << " in " << seen.fg << " on "
                       << seen.bg << (seen.bold ? " bold" : "") << "\n"
                       << test::dump(screen);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Each check runs with the terminal's own sixteen colours and with exact colours.
class RendererIn : public ::testing::TestWithParam<ColourMode> {};
INSTANTIATE_TEST_SUITE_P(Colours, RendererIn,
                         ::testing::Values(ColourMode::sixteen, ColourMode::rgb),
                         [](const ::testing::TestParamInfo<ColourMode>& param) {
                             return param.param == ColourMode::rgb ? "rgb" : "sixteen";
                         });

TEST_P(RendererIn, FullFrameOfEveryCodeAndColour) {
    Screen screen;
    for (int i = 0; i < kRows * kCols; ++i) {
        Cell& cell = screen.cell(i / kCols + 1, i % kCols + 1);
        cell.code = static_cast<std::uint8_t>(i % 256);
        cell.fg = static_cast<std::uint8_t>(i % 16);
        cell.bg = static_cast<std::uint8_t>((i / 16) % 8);
    }
    Renderer renderer(false, GetParam());
    Emulator emulator;
    const std::string bytes = renderer.frame(screen, true);
    emulator.feed(bytes);
    EXPECT_TRUE(sameAsScreen(emulator, screen, true, GetParam()));
    // No byte of the game reaches the terminal as a control: the only C0 bytes are the
    // renderer's own cursor motions (BS, LF, CR) and Esc, which starts each of its sequences.
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b >= 0x20 || b == 0x1B || b == '\b' || b == '\n' || b == '\r')
            << "control byte " << int(b);
        EXPECT_NE(b, 0x7F);
    }
    EXPECT_FALSE(emulator.cursorVisible);
    EXPECT_EQ(renderer.frame(screen, true), "") << "an unchanged screen sends nothing";
}

TEST_P(RendererIn, SmallChangesSendOnlyThoseCells) {
    std::mt19937 random(7);
    Screen screen = randomScreen(random, 8);
    Renderer renderer(false, GetParam());
    Emulator emulator;
    emulator.feed(renderer.frame(screen, true));
    const struct { int row, col; } changed[] = {{1, 1}, {12, 40}, {12, 41}, {25, 80}};
    for (const auto& at : changed) {
        Cell& cell = screen.cell(at.row, at.col);
        cell.code = static_cast<std::uint8_t>(cell.code + 1);
        cell.fg = static_cast<std::uint8_t>((cell.fg + 3) % 16);
        cell.blink = false;
    }
    const std::string bytes = renderer.frame(screen, true);
    emulator.feed(bytes);
    EXPECT_TRUE(sameAsScreen(emulator, screen, true, GetParam()));
    // Each changed cell costs at most a move (8 bytes), a colour (8, or 38 as exact colours) and
    // a glyph (3).
    const std::size_t colour = GetParam() == ColourMode::rgb ? 38 : 8;
    EXPECT_LE(bytes.size(), 4 * (8 + colour + 3)) << "only the four changed cells are sent";
}

TEST_P(RendererIn, BlinkingCellsAlternateWithBlanks) {
    Screen screen;
    screen.setForeground(16 + 14); // blinking yellow
    screen.setBackground(1);
    screen.moveCursor(3, 20);
    screen.putText("Hit!");
    screen.setForeground(7);
    screen.putText(" steady");
    Renderer renderer(false, GetParam());
    Emulator emulator;
    for (const bool on : {true, false, true, false}) {
        SCOPED_TRACE(on ? "shown phase" : "hidden phase");
        emulator.feed(renderer.frame(screen, on));
        EXPECT_TRUE(sameAsScreen(emulator, screen, on, GetParam()));
        EXPECT_EQ(emulator.at(3, 20).glyph, on ? U'H' : U' ');
        EXPECT_EQ(emulator.at(3, 20).bg, expected(1, GetParam())) << "blue";
        EXPECT_EQ(emulator.at(3, 25).glyph, U's');
    }
    EXPECT_TRUE(renderer.blinks());
    Renderer steady;
    steady.frame(Screen{}, true);
    EXPECT_FALSE(steady.blinks());
}

TEST(Renderer, CursorShownOnlyWhileVisibleAndNeverPastColumn80) {
    Screen screen;
    Renderer renderer;
    Emulator emulator;
    emulator.feed(renderer.frame(screen, true));
    EXPECT_FALSE(emulator.cursorVisible);

    screen.moveCursor(24, 25);
    screen.putText("Enter your name ? ");
    screen.setCursorVisible(true);
    emulator.feed(renderer.frame(screen, true));
    int row = 0, col = 0;
    emulator.cursor(row, col);
    EXPECT_TRUE(emulator.cursorVisible);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 43);

    screen.putText(std::string(38, 'x')); // fills the row: the cursor is in column 81
    ASSERT_EQ(screen.cursorCol(), 81);
    emulator.feed(renderer.frame(screen, true));
    emulator.cursor(row, col);
    EXPECT_TRUE(emulator.cursorVisible);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 80);
    EXPECT_TRUE(sameAsScreen(emulator, screen, true, ColourMode::sixteen));

    screen.setCursorVisible(false);
    emulator.feed(renderer.frame(screen, true));
    EXPECT_FALSE(emulator.cursorVisible);
}

TEST_P(RendererIn, RepaintAfterTheTerminalWasDisturbed) {
    std::mt19937 random(3);
    const Screen screen = randomScreen(random, 8);
    Renderer renderer(false, GetParam());
    Emulator emulator;
    emulator.feed(renderer.frame(screen, true));
    // Something else wrote on the terminal (a shell while the game was suspended).
    emulator.feed("\x1b[0m\x1b[2J\x1b[5;5Hsomething else\x1b[1;31m");
    renderer.invalidate();
    emulator.feed(renderer.frame(screen, true));
    EXPECT_TRUE(sameAsScreen(emulator, screen, true, GetParam()));
}

TEST_P(RendererIn, RandomFrames) {
    std::mt19937 random(20261222);
    Renderer renderer(false, GetParam());
    Emulator emulator;
    Screen screen = randomScreen(random, 8);
    for (int frame = 0; frame < 60; ++frame) {
        // Now a whole new screen, now a few cells, now only the blink phase.
        if (frame % 10 == 0) {
            screen = randomScreen(random, 8);
        } else {
            const int changes = static_cast<int>(random() % 40);
            for (int i = 0; i < changes; ++i) {
                Cell& cell = screen.cell(static_cast<int>(random() % kRows) + 1,
                                         static_cast<int>(random() % kCols) + 1);
                cell.code = static_cast<std::uint8_t>(random() % 256);
                cell.fg = static_cast<std::uint8_t>(random() % 16);
                cell.bg = static_cast<std::uint8_t>(random() % 8);
                cell.blink = random() % 8 == 0;
            }
        }
        const bool on = (frame / 3) % 2 == 0;
        emulator.feed(renderer.frame(screen, on));
        ASSERT_TRUE(sameAsScreen(emulator, screen, on, GetParam())) << "frame " << frame;
    }
}

// A terminal larger than the picture shows it in its middle, the rest blank in the terminal's
// own colours, through frames of every kind and a move to another place (a resize).
TEST_P(RendererIn, CentredInALargerTerminal) {
    struct Place {
        int rows, cols, top, left;
    };
    for (const Place place : {Place{40, 120, 7, 20}, Place{29, 100, 2, 10}, Place{25, 81, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << place.cols << " x " << place.rows);
        std::mt19937 random(11);
        Renderer renderer(false, GetParam());
        Emulator emulator(place.rows, place.cols);
        emulator.feed("\x1b[5;100Hleft over from the shell");
        renderer.place(0, 0);
        emulator.feed(renderer.frame(randomScreen(random, 8), true));
        renderer.place(place.top, place.left);
        Screen screen = randomScreen(random, 8);
        screen.moveCursor(25, 80);
        screen.setCursorVisible(true);
        for (int frame = 0; frame < 12; ++frame) {
            for (int i = 0; i < 30 * frame; ++i) {
                Cell& cell = screen.cell(static_cast<int>(random() % kRows) + 1,
                                         static_cast<int>(random() % kCols) + 1);
                cell.code = static_cast<std::uint8_t>(random() % 256);
                cell.fg = static_cast<std::uint8_t>(random() % 16);
                cell.bg = static_cast<std::uint8_t>(random() % 8);
            }
            emulator.feed(renderer.frame(screen, true));
            ASSERT_TRUE(
                sameAsScreen(emulator, screen, true, GetParam(), false, place.top, place.left))
                << "frame " << frame;
        }
        for (int row = 1; row <= place.rows; ++row) {
            for (int col = 1; col <= place.cols; ++col) {
                const bool inside = row > place.top && row <= place.top + kRows &&
                                    col > place.left && col <= place.left + kCols;
                const Emulator::Seen seen = emulator.at(row, col);
                ASSERT_TRUE(inside || (seen.glyph == U' ' && seen.bg == "default"))
                    << "(" << row << ", " << col << ") outside the picture shows "
                    << codePoint(seen.glyph) << " on " << seen.bg;
            }
        }
        int row = 0, col = 0;
        emulator.cursor(row, col);
        EXPECT_EQ(row, 25 + place.top);
        EXPECT_EQ(col, 80 + place.left);
    }
}

TEST_P(RendererIn, AsciiStandInsForTerminalsWithoutUtf8) {
    std::mt19937 random(5);
    const Screen screen = randomScreen(random, 8);
    Renderer renderer(true, GetParam());
    Emulator emulator;
    const std::string bytes = renderer.frame(screen, true);
    for (const char c : bytes) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    }
    emulator.feed(bytes);
    EXPECT_TRUE(sameAsScreen(emulator, screen, true, GetParam(), true));
}

// The screen through each of its kinds of change, a frame after each: what the emulator shows
// stays exactly the screen, and a change that leaves the cells as they were sends nothing.
TEST_P(RendererIn, EveryKindOfChangeFrameByFrame) {
    std::mt19937 random(9);
    Screen screen = randomScreen(random, 6);
    Renderer renderer(false, GetParam());
    Emulator emulator;
    emulator.feed(renderer.frame(screen, true));
    struct Step {
        const char* what;
        std::function<void()> change;
        bool sendsNothing;
    };
    const Step steps[] = {
        {"text in colours",
         [&] {
             screen.setForeground(14);
             screen.setBackground(1);
             screen.moveCursor(3, 20);
             screen.putText("Any key");
         },
         false},
        {"the same text again",
         [&] {
             screen.moveCursor(3, 20);
             screen.putText("Any key");
         },
         true},
        {"a cell changed and changed back",
         [&] {
             const Cell was = screen.cell(12, 40);
             screen.cell(12, 40).code = static_cast<std::uint8_t>(was.code + 1);
             screen.cell(12, 40) = was;
         },
         true},
        {"a missile step",
         [&] {
             screen.setForeground(4);
             screen.setBackground(0);
             screen.moveCursor(11, 30);
             screen.putChar(157);
             screen.moveCursor(10, 30);
             screen.putChar(' ');
         },
         false},
        {"a blinking word",
         [&] {
             screen.setForeground(16 + 12);
             screen.moveCursor(3, 20);
             screen.putText("Hit!");
         },
         false},
        {"a line end on row 24 scrolls rows 1 to 24",
         [&] {
             screen.moveCursor(24, 70);
             screen.setForeground(7);
             screen.lineEnd();
         },
         false},
        {"text at the right edge and past it",
         [&] {
             screen.moveCursor(25, 75);
             screen.putText("edge!");
             screen.moveCursor(7, 80);
             screen.putText("x");
             screen.putChar('y');
         },
         false},
        {"the cursor shown at a prompt",
         [&] {
             screen.moveCursor(24, 43);
             screen.setCursorVisible(true);
         },
         false},
        {"a clear in another background",
         [&] {
             screen.setForeground(15);
             screen.setBackground(4);
             screen.clear();
         },
         false},
        {"a rule across a row",
         [&] {
             screen.moveCursor(2, 1);
             screen.putText(std::string(80, static_cast<char>(196)));
             screen.setCursorVisible(false);
         },
         false},
    };
    bool on = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const std::string bytes = renderer.frame(screen, on);
        emulator.feed(bytes);
        ASSERT_TRUE(sameAsScreen(emulator, screen, on, GetParam()));
        EXPECT_EQ(bytes.empty(), step.sendsNothing) << bytes.size() << " bytes";
        // Then the blink phase turns: only the blinking cells change.
        on = !on;
        emulator.feed(renderer.frame(screen, on));
        ASSERT_TRUE(sameAsScreen(emulator, screen, on, GetParam()));
    }
}

// A missile falls one row: a blank where it was and its glyph below, in the colour already set.
// Backspace, a blank, line feed, backspace and the two bytes of "¥" do it.
std::string hexOf(const Rgb& c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
    return hex;
}

// A screen of every foreground on every background the game uses.
Screen everyColourOnItsBackgrounds() {
    Screen screen;
    for (int fg = 0; fg < 16; ++fg) {
        for (const int bg : {0, 1, 4}) {
            Cell& cell = screen.cell(fg + 1, bg + 1);
            cell.code = 'X';
            cell.fg = static_cast<std::uint8_t>(fg);
            cell.bg = static_cast<std::uint8_t>(bg);
        }
    }
    return screen;
}

TEST(RendererInAPalette, ExactColoursAreThePalettesAndTheSixteenCodesTheTerminals) {
    const Screen screen = everyColourOnItsBackgrounds();
    for (const PaletteEntry& entry : kPalettes) {
        SCOPED_TRACE(entry.word);
        Renderer exact(false, ColourMode::rgb, Appearance{entry.name});
        Emulator emulator;
        emulator.feed(exact.frame(screen, true));
        Renderer sixteen(false, ColourMode::sixteen, Appearance{entry.name});
        Emulator own;
        own.feed(sixteen.frame(screen, true));
        for (int fg = 0; fg < 16; ++fg) {
            for (const int bg : {0, 1, 4}) {
                const auto seen = emulator.at(fg + 1, bg + 1);
                EXPECT_EQ(seen.fg, hexOf(entry.colours[static_cast<std::size_t>(fg)])) << fg;
                EXPECT_EQ(seen.bg, hexOf(entry.colours[static_cast<std::size_t>(bg)])) << bg;
                EXPECT_EQ(own.at(fg + 1, bg + 1).fg, expected(fg, ColourMode::sixteen));
                EXPECT_EQ(own.at(fg + 1, bg + 1).bg, expected(bg, ColourMode::sixteen));
            }
        }
    }
}

TEST_P(RendererIn, WithoutBlinkBlinkingCellsShowSteadily) {
    Screen screen;
    screen.setForeground(16 + 14); // a warning light, blinking yellow
    screen.moveCursor(3, 31);
    screen.putText("\xDB\xDB");
    Renderer renderer(false, GetParam(), Appearance{PaletteName::vga, false});
    Emulator emulator;
    emulator.feed(renderer.frame(screen, true));
    EXPECT_FALSE(renderer.behind(screen, false)) << "the phase's turn changes nothing";
    EXPECT_EQ(renderer.frame(screen, false), "");
    emulator.feed(renderer.frame(screen, false));
    EXPECT_EQ(emulator.at(3, 31).glyph, U'\u2588');
    EXPECT_EQ(emulator.at(3, 32).fg, expected(14, GetParam()));
    EXPECT_FALSE(renderer.blinks());
    // No blink of the terminal's own either.
    EXPECT_EQ(renderer.frame(screen, true).find("\x1b[5m"), std::string::npos);
}

TEST(RendererInAPalette, SofterFlashesDimTheNetAndTheFullScreenColoursOnly) {
    Screen screen;
    screen.setForeground(14); // the net of level 3
    screen.moveCursor(4, 1);
    screen.putText("\xFA\xFA");
    screen.moveCursor(1, 1);
    screen.putText("\xDB"); // the bar over it
    screen.setForeground(15);
    screen.setBackground(4); // the rules page
    screen.moveCursor(10, 1);
    screen.putText("How");
    screen.setForeground(14);
    screen.setBackground(0);
    screen.moveCursor(17, 7);
    screen.putText("\xE8"); // the Spy Satellite keeps its yellow
    const Colours& vga = palette(PaletteName::vga).colours;
    Renderer soft(false, ColourMode::rgb, Appearance{PaletteName::vga, true, true});
    Emulator emulator;
    emulator.feed(soft.frame(screen, true));
    EXPECT_EQ(emulator.at(4, 1).fg, hexOf(vga[6])) << "a yellow net as brown";
    EXPECT_EQ(emulator.at(1, 1).fg, hexOf(vga[6]));
    EXPECT_EQ(emulator.at(17, 7).fg, hexOf(vga[14]));
    EXPECT_EQ(emulator.at(10, 1).fg, hexOf(vga[15]));
    const std::string red = emulator.at(10, 1).bg;
    const int redLevel = std::stoi(red.substr(1, 2), nullptr, 16);
    EXPECT_GT(redLevel, 0x30) << red;
    EXPECT_LT(redLevel, vga[4].r) << "a darker red than the text mode's " << red;
    // The sixteen codes cannot dim a colour: the net takes its dim colour's code.
    Renderer sixteen(false, ColourMode::sixteen, Appearance{PaletteName::vga, true, true});
    Emulator own;
    own.feed(sixteen.frame(screen, true));
    EXPECT_EQ(own.at(4, 1).fg, "yellow");
    EXPECT_EQ(own.at(10, 1).bg, "red");
}

TEST(Renderer, AMissileStepCostsSixBytes) {
    Screen screen;
    Renderer renderer;
    Emulator emulator;
    emulator.feed(renderer.frame(screen, true));
    screen.setForeground(4);
    screen.moveCursor(10, 30);
    screen.putChar(157); // the tick before: the cursor stays behind the missile
    emulator.feed(renderer.frame(screen, true));
    screen.moveCursor(11, 30);
    screen.putChar(157);
    screen.moveCursor(10, 30);
    screen.putChar(' ');
    const std::string bytes = renderer.frame(screen, true);
    emulator.feed(bytes);
    EXPECT_TRUE(sameAsScreen(emulator, screen, true, ColourMode::sixteen));
    EXPECT_LE(bytes.size(), 6u);
}

// Changed cells with a few unchanged ones between them in the same colours: writing those again
// is cheaper than a cursor motion.
TEST(Renderer, ShortGapsAreWrittenOverAndLongOnesJumped) {
    Screen screen;
    screen.setForeground(7);
    screen.moveCursor(5, 1);
    screen.putText("score 100 and more");
    Renderer renderer;
    Emulator emulator;
    emulator.feed(renderer.frame(screen, true));
    screen.moveCursor(5, 7);
    screen.putText("2");
    screen.moveCursor(5, 9);
    screen.putText("5"); // "score 205": one unchanged cell between
    screen.moveCursor(5, 60);
    screen.putText("far");
    const std::string bytes = renderer.frame(screen, true);
    emulator.feed(bytes);
    EXPECT_TRUE(sameAsScreen(emulator, screen, true, ColourMode::sixteen));
    // CUP to (5, 7) in 6 bytes, "205", CUF by 50 in 5 and "far"; moving over the "0" instead
    // of writing it would cost 2 more.
    EXPECT_LE(bytes.size(), 6u + 3u + 5u + 3u) << bytes;
}

// A whole game at speed I on the headless console, each frame the console shows rendered into
// the emulator: where the game stops to wait for a key, the terminal shows that screen, though
// the console drew only some of the screens between.
TEST(RendererInAGame, TheTerminalShowsTheScreenTheGameWaitsAt) {
    class EmulatedTerminal : public Display {
      public:
        void show(const Screen& screen) override {
            emulator.feed(renderer.frame(screen, true));
            ++frames;
        }
        Renderer renderer{false, ColourMode::sixteen};
        Emulator emulator;
        int frames = 0;
    };
    HeadlessGame<ScriptedKeys, EmulatedTerminal> rig;
    ScriptedKeys& keys = rig.keys;
    const EmulatedTerminal& terminal = rig.display;
    keys.push(' ');
    keys.push('I');
    keys.type("Zed\r");
    keys.push(' ');
    keys.idle(4000); // until the missiles come down on a gun that never moves
    EXPECT_THROW(rig.game.runProgram(), OutOfKeys);
    EXPECT_GT(keys.polls, 100) << "the game stopped at a wait after ticks of play";
    EXPECT_GT(terminal.frames, 100);
    EXPECT_TRUE(sameAsScreen(terminal.emulator, rig.console.screen(), true, ColourMode::sixteen));
}

#else

TEST(Renderer, CheckedByATerminalEmulator) {
    GTEST_SKIP() << "libvterm-dev not installed: renderer not checked by a terminal emulator";
}

#endif

TEST(Cp437, EveryCodeShowsItsChartGlyph) {
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::size_t>(code);
        EXPECT_EQ(kCp437[c], kChart[c]) << "code " << code;
        if (code != 0) {
            EXPECT_EQ(codeOfGlyph(kChart[c]), code) << "code " << code;
        }
    }
    EXPECT_EQ(codeOfGlyph(U'€'), -1);
    EXPECT_EQ(glyphUtf8(0x9D), "\xc2\xa5");     // ¥, an incoming missile
    EXPECT_EQ(glyphUtf8(0xDB), "\xe2\x96\x88"); // █
    EXPECT_EQ(glyphUtf8('A'), "A");
}

TEST(Cp437, AsciiStandInsArePrintable) {
    for (int code = 0; code < 256; ++code) {
        const char c = glyphAscii(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "code " << code;
    }
    EXPECT_EQ(glyphAscii(94), '^');  // the gun
    EXPECT_EQ(glyphAscii(250), '.'); // the net
    EXPECT_EQ(glyphAscii(157), 'Y'); // an incoming missile
    EXPECT_EQ(glyphAscii(179), '|'); // the beam
}

// Without UTF-8 the frames of the title, the help pages and the champions table draw with
// ASCII: every line-drawing glyph of the chart (U+2500 to U+257F) stands in as its shape, a
// vertical line as |, a horizontal one as - (single) or = (double), a corner or joint as +.
TEST(Cp437, LineDrawingStandInsFollowTheChart) {
    int lines = 0;
    for (int code = 0; code < 256; ++code) {
        const char32_t drawn = kChart[static_cast<std::size_t>(code)];
        if (drawn < U'\u2500' || drawn > U'\u257F') {
            continue;
        }
        ++lines;
        const char want = drawn == U'│' || drawn == U'║' ? '|'
                          : drawn == U'─'                ? '-'
                          : drawn == U'═'                ? '='
                                                         : '+';
        EXPECT_EQ(glyphAscii(static_cast<std::uint8_t>(code)), want)
            << "code " << std::hex << code << " draws U+" << static_cast<std::uint32_t>(drawn);
    }
    EXPECT_EQ(lines, 40); // B3 to DA: the chart's single and double lines
}

} // namespace
} // namespace zendrak
