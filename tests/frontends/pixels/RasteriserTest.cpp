// The text mode's picture of the screen, pixel by pixel, against the font and the palette's
// published colours.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "frontends/pixels/Font.h"
#include "frontends/pixels/Rasteriser.h"

namespace zendrak::test {
namespace {

// Draws a Screen through a Rasteriser and reads the finished pixels back, comparing them with
// colours worked out here from the font's bits and a colour table. Most tests set cells, call draw
// with a pair of blink and cursor phases, and hand the cell to checkCell, which asks lit which
// pixels should carry the foreground and compares them through rgba and pixelAt. A Rasteriser
// remembers its last picture, so the order of draws matters: the rectangle a draw returns
// describes the change since the draw before it. The last test needs no picture and checks the
// clock behind the phases.
struct Colour {
    std::uint8_t r, g, b;
};

// The colour text mode's sixteen colours as published (0 black ... 6 brown ... 15 white).
constexpr std::array<Colour, 16> kTextModeRgb{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The colour the picture has at pixel x, y (0-based) as 0xRRGGBBAA.
std::uint32_t pixelAt(const Rasteriser& r, int x, int y) {
    // Bytes are read one by one, red first, so the packed value does not depend on the machine's
    // byte order. x and y are not checked: they must lie within 720 x 400.
    const std::uint8_t* p = r.pixels() + static_cast<std::size_t>(y) * Rasteriser::kPitch +
                            static_cast<std::size_t>(x) * 4;
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Packs in the same order as pixelAt with the alpha byte full, so the two results compare
// directly: colour 6 gives 0xAA5500FF. The colour must be 0..15, as it indexes the table
// unchecked.
std::uint32_t rgba(int colour) {
    const Colour& c = kTextModeRgb[static_cast<std::size_t>(colour)];
    return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
           static_cast<std::uint32_t>(c.b) << 8 | 0xFF;
}

// Whether the text mode lights pixel x (0..8), scan line y of a glyph: the font's bit for
// columns 0..7; the 9th column repeats the 8th for codes 192..223 and is dark otherwise.
bool lit(int code, int x, int y) {
    // The font holds one byte for each scan line of a glyph, so y must be 0..15.
    const std::uint8_t row = kFont[static_cast<std::size_t>(code)][static_cast<std::size_t>(y)];
    if (x < 8) {
        // The leftmost pixel is the highest bit: x = 0 shifts by 7, x = 7 by 0. The shift binds
        // tighter than the mask, so no further brackets are needed.
        return (row >> (7 - x) & 1) != 0;
    }
    // Here x is 8. Bit 0 is the pixel of column 7, so testing it again repeats that column into
    // the gap between cells.
    return code >= 0xC0 && code <= 0xDF && (row & 1) != 0;
}

// The 144 pixels of a cell as expected; `glyph` false: a blinking cell in its hidden phase.
// Returns the first mismatch as text, empty when the cell is right.
std::string checkCell(const Rasteriser& r, int row, int col, const Cell& cell, bool glyph,
                      bool cursor) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool underline = cursor && y >= 14;
            // The underline is tested apart from the glyph, so it still shows in the cell's
            // foreground while a blinking glyph is hidden.
            const bool fg = underline || (glyph && lit(cell.code, x, y));
            const std::uint32_t want = rgba(fg ? cell.fg : cell.bg);
            // Rows and columns count from 1, pixels from 0: cell (12, 40) starts at x = 39 * 9 =
            // 351, y = 11 * 16 = 176.
            const std::uint32_t got = pixelAt(r, (col - 1) * 9 + x, (row - 1) * 16 + y);
            if (got != want) {
                // The text is built on a mismatch alone, since a full screen passes here 288,000
                // times. The casts to int below make the byte-sized fields print as numbers rather
                // than characters.
                std::ostringstream out;
                out << "cell " << row << "," << col << " code " << int(cell.code) << " fg "
                    << int(cell.fg) << " bg " << int(cell.bg) << (glyph ? "" : " hidden")
                    << (cursor ? " cursor" : "") << ": pixel " << x << "," << y << " is "
                    << std::hex << got << ", want " << want;
                return out.str();
            }
        }
    }
    return {};
}

TEST(Rasteriser, EveryCodeInEveryColourInBothBlinkPhases) {
    // 256 codes x 16 foregrounds x 8 backgrounds, 2000 cells a screen; every third cell blinks.
    constexpr int kCombinations = 256 * 16 * 8;
    // One rasteriser serves all the screens, so each later draw also has to replace the picture
    // left by the one before.
    Rasteriser r;
    // 32,768 combinations at 2,000 a screen take 17 rounds. The last starts at 32,000 and wraps
    // round, repeating the first 1,232 combinations to fill its screen.
    for (int first = 0; first < kCombinations; first += kRows * kCols) {
        Screen screen;
        for (int i = 0; i < kRows * kCols; ++i) {
            // n holds the code in its low 8 bits, the foreground in the next 4 and the background
            // above them: n = 5000 is code 136, foreground 3, background 1. Blinking goes by the
            // cell's place i instead, so each screen mixes blinking and still cells.
            const int n = (first + i) % kCombinations;
            screen.cell(i / kCols + 1, i % kCols + 1) =
                Cell{static_cast<std::uint8_t>(n % 256), static_cast<std::uint8_t>(n / 256 % 16),
                     static_cast<std::uint8_t>(n / 4096), i % 3 == 0};
        }
        // The screen stays the same between the two phases, so the second draw can report a change
        // only because the blinking cells go dark. cursorOn is true in both, yet no underline is
        // expected: a new Screen keeps its cursor hidden.
        for (const bool blinkOn : {true, false}) {
            EXPECT_FALSE(r.draw(screen, Phases{blinkOn, true}).empty());
            for (int i = 0; i < kRows * kCols; ++i) {
                const int row = i / kCols + 1, col = i % kCols + 1;
                const Cell& cell = screen.cell(row, col);
                const std::string fault =
                    checkCell(r, row, col, cell, !cell.blink || blinkOn, false);
                // Stops at the first wrong cell; an error in the font or a colour would otherwise
                // fail thousands of times over.
                ASSERT_EQ(fault, "");
            }
        }
    }
}

TEST(Rasteriser, LineDrawingCodesJoinAcrossTheGapAndOthersDoNot) {
    // Explicit cases of the 9th column: the horizontal line joins, an 'H' and a shaded block
    // (codes outside 192..223 with pixels in the 8th column) leave the gap dark.
    struct Case {
        std::uint8_t code;
        bool joined;
    };
    // 0xDF and 0xE0 stand on either side of the upper end of the joining range, so a bound that is
    // off by one shows up here.
    const Case cases[] = {{0xC4, true},  {0xCD, true},  {0xDB, true}, {0xDF, true},
                          {0xB3, false}, {0xB1, false}, {'H', false}, {0xE0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        Screen screen;
        screen.cell(1, 1) = Cell{c.code, 15, 1, false};
        Rasteriser r;
        r.draw(screen, Phases{});
        int litInGap = 0;
        for (int y = 0; y < 16; ++y) {
            // x = 8 is the ninth column. Each comparison adds 1 when that scan line carries the
            // foreground, white on a blue ground.
            litInGap += pixelAt(r, 8, y) == rgba(15);
        }
        // One lit pixel is enough, because a thin line crosses the gap on just a few of the 16
        // scan lines. Which ones is left to checkCell in the test before.
        EXPECT_EQ(litInGap > 0, c.joined);
    }
}

TEST(Rasteriser, CursorIsAnUnderlineOnItsLastTwoScanLinesBlinkingOnItsOwn) {
    Screen screen;
    // The cell under the cursor blinks as well, so the two phases can be told apart in one place.
    screen.cell(12, 40) = Cell{'A', 14, 1, true};
    screen.moveCursor(12, 40);
    screen.setCursorVisible(true);
    struct Case {
        Phases phases;
        bool glyph, cursor;
    };
    // All four pairs of blinkOn and cursorOn, each followed by whether the glyph and the underline
    // should show. The third is the telling one: the glyph is gone while the underline stays.
    const Case cases[] = {{{true, true}, true, true},
                          {{true, false}, true, false},
                          {{false, true}, false, true},
                          {{false, false}, false, false}};
    Rasteriser r;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phases.blinkOn << c.phases.cursorOn);
        r.draw(screen, c.phases);
        EXPECT_EQ(checkCell(r, 12, 40, screen.cell(12, 40), c.glyph, c.cursor), "");
    }
    // A hidden cursor draws nothing; one behind a full row stands in column 80.
    screen.setCursorVisible(false);
    // Phases{} has both phases lit, so the missing underline comes from the cursor being hidden
    // and not from its dark phase.
    r.draw(screen, Phases{});
    EXPECT_EQ(checkCell(r, 12, 40, screen.cell(12, 40), true, false), "");
    // Column 81 is where the cursor stands after a character in column 80. It has no cell of its
    // own, so the underline is expected under column 80.
    screen.moveCursor(3, 81);
    screen.setCursorVisible(true);
    r.draw(screen, Phases{});
    EXPECT_EQ(checkCell(r, 3, 80, screen.cell(3, 80), true, true), "");
}

TEST(Rasteriser, ChangedCellRedrawsOnlyItsOwnPixels) {
    Screen screen;
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            // The largest code is 25 * 7 + 80 = 255, so the sum still fits a byte. No cell blinks,
            // which the phase check below relies on.
            screen.cell(row, col) = Cell{static_cast<std::uint8_t>(row * 7 + col), 7, 1, false};
        }
    }
    Rasteriser r;
    // The rectangle is x, y, width, height in pixels; a first draw covers all 80 * 9 by 25 * 16.
    EXPECT_EQ(r.draw(screen, Phases{}), (PixelRect{0, 0, 720, 400}));
    EXPECT_TRUE(r.draw(screen, Phases{}).empty()) << "nothing changed";
    EXPECT_TRUE(r.draw(screen, Phases{false, false}).empty()) << "nothing blinks";

    // A copy is needed because the next draw changes the rasteriser's own pixels in place.
    const std::vector<std::uint8_t> before(r.pixels(), r.pixels() + r.size());
    screen.cell(7, 33) = Cell{0xDB, 12, 2, false};
    const PixelRect changed = r.draw(screen, Phases{});
    EXPECT_EQ(changed, (PixelRect{32 * 9, 6 * 16, 9, 16}));
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 720; ++x) {
            // The rectangle expected above, written out: 32 * 9 = 288 up to 297 across, 6 * 16 =
            // 96 up to 112 down.
            const bool inside = x >= 288 && x < 297 && y >= 96 && y < 112;
            const std::size_t at = static_cast<std::size_t>(y * 720 + x) * 4;
            if (!inside) {
                ASSERT_EQ(std::memcmp(&before[at], r.pixels() + at, 4), 0)
                    << "pixel " << x << "," << y << " outside the changed cell";
            }
        }
    }
    EXPECT_EQ(checkCell(r, 7, 33, screen.cell(7, 33), true, false), "");

    // Two cells far apart: the rectangle spans both.
    screen.cell(2, 5).code = 'x';
    screen.cell(20, 70).code = 'y';
    // A draw returns a single rectangle, so it also takes in the unchanged cells between: columns
    // 5 to 70 are 66 cells wide, rows 2 to 20 are 19 high.
    EXPECT_EQ(r.draw(screen, Phases{}), (PixelRect{4 * 9, 16, 66 * 9, 19 * 16}));

    // After invalidate everything is drawn again.
    r.invalidate();
    EXPECT_EQ(r.draw(screen, Phases{}), (PixelRect{0, 0, 720, 400}));
}

TEST(Rasteriser, BlinkPhaseChangesOnlyBlinkingCells) {
    Screen screen;
    screen.cell(25, 1) = Cell{'*', 14, 4, true};
    Rasteriser r;
    // The first draw paints everything; it is done beforehand so that the rectangles below show
    // the effect of the phase alone.
    r.draw(screen, Phases{});
    EXPECT_EQ(r.draw(screen, Phases{false, true}), (PixelRect{0, 24 * 16, 9, 16}));
    EXPECT_EQ(checkCell(r, 25, 1, screen.cell(25, 1), false, false), "");
    EXPECT_EQ(r.draw(screen, Phases{true, true}), (PixelRect{0, 24 * 16, 9, 16}));
}

// A draw looks again only at rows whose cells, blink or cursor changed: after every change
// below, the picture is the one a rasteriser that never drew before makes of the same screen,
// and no cell outside the changed ones has moved a pixel.
TEST(Rasteriser, DrawingOnlyWhatChangedGivesTheWholePicture) {
    Screen screen;
    Screen overlay; // a copy of the screen with one row written over, as the window's question
    // The screen handed to the next draw. Steps move it to the overlay and back, so the rasteriser
    // must notice a change of content even when a different Screen object brings it.
    const Screen* drawn = &screen;
    Phases phases;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps run in this order and build on each other: they capture the locals by reference
    // and leave their changes behind. The cursor can go dark, for instance, because an earlier
    // step showed it.
    const Step steps[] = {
        {"a cell",
         [&] {
             screen.cell(5, 5) = Cell{'A', 14, 1, false};
         }},
        {"the cursor shown",
         [&] {
             screen.moveCursor(3, 10);
             screen.setCursorVisible(true);
         }},
        {"the cursor to another row", [&] { screen.moveCursor(10, 5); }},
        {"the cursor to the next column", [&] { screen.moveCursor(10, 6); }},
        {"the cursor in its dark phase", [&] { phases.cursorOn = false; }},
        {"the cursor hidden in its lit phase",
         [&] {
             phases.cursorOn = true;
             screen.setCursorVisible(false);
         }},
        {"a blinking cell",
         [&] {
             screen.cell(20, 40) = Cell{'*', 12, 0, true};
         }},
        {"the blink's dark phase", [&] { phases.blinkOn = false; }},
        {"the blink's lit phase", [&] { phases.blinkOn = true; }},
        {"a copy with a row written over",
         [&] {
             overlay.follow(screen);
             overlay.moveCursor(12, 20);
             overlay.putText("over");
             drawn = &overlay;
         }},
        {"back to the screen", [&] { drawn = &screen; }},
        {"the blinking cell made still", [&] { screen.cell(20, 40).blink = false; }},
        {"the blink turning with nothing blinking", [&] { phases.blinkOn = false; }},
        {"the cursor behind a full row",
         [&] {
             screen.moveCursor(7, 81);
             screen.setCursorVisible(true);
         }},
        {"the screen cleared", [&] { screen.clear(); }},
    };
    Rasteriser r;
    // Gives the first step a complete picture to change; without it, that step would test a first
    // draw instead of an update.
    r.draw(*drawn, phases);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<std::uint8_t> before(r.pixels(), r.pixels() + r.size());
        step.change();
        // This rasteriser carries its history through all the steps, while the one below starts
        // empty each time. Equal bytes mean that nothing stale was left standing.
        r.draw(*drawn, phases);
        Rasteriser fresh;
        fresh.draw(*drawn, phases);
        EXPECT_EQ(std::memcmp(r.pixels(), fresh.pixels(), r.size()), 0)
            << "the picture differs from a whole draw";
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < kCols; ++col) {
                // changedCells and has count from 0, unlike Screen::cell. The check runs one way:
                // a cell reported as changed may look the same, but one that is not reported must
                // keep its pixels.
                if (r.changedCells(row).has(col)) {
                    continue;
                }
                // Compares the cell's 16 scan lines, 9 pixels of 4 bytes each, with the copy taken
                // before the step.
                for (int y = row * 16; y < row * 16 + 16; ++y) {
                    const std::size_t at = static_cast<std::size_t>(y) * Rasteriser::kPitch +
                                           static_cast<std::size_t>(col) * 9 * 4;
                    ASSERT_EQ(std::memcmp(&before[at], r.pixels() + at, 9 * 4), 0)
                        << "cell " << row + 1 << "," << col + 1 << " moved, not told";
                }
            }
        }
    }
}

// The same packing for a palette's colour. The argument's type picks the overload, so rgba(4) is
// the published red and rgba(vga[4]) the palette's.
std::uint32_t rgba(const Rgb& c) {
    return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
           static_cast<std::uint32_t>(c.b) << 8 | 0xFF;
}

TEST(RasteriserInAPalette, DrawsThePalettesColoursForGlyphAndBackground) {
    Screen screen;
    for (int fg = 0; fg < 16; ++fg) {
        Cell& cell = screen.cell(fg + 1, 1);
        cell.code = 0xDB; // a full block: every pixel in the glyph's colour
        cell.fg = static_cast<std::uint8_t>(fg);
        // Backgrounds run from 0 to 7, so rows 9 to 16 repeat the first eight: foreground 12
        // stands beside background 4.
        screen.cell(fg + 1, 2).bg = static_cast<std::uint8_t>(fg & 7); // a blank
    }
    for (const PaletteEntry& entry : kPalettes) {
        SCOPED_TRACE(entry.word);
        Rasteriser r(Appearance{entry.name});
        r.draw(screen, Phases{});
        for (int fg = 0; fg < 16; ++fg) {
            // Both cells are one flat colour, so a single pixel inside each is enough: x = 3 lies
            // in column 1, x = 12 in column 2.
            EXPECT_EQ(pixelAt(r, 3, fg * 16 + 5),
                      rgba(entry.colours[static_cast<std::size_t>(fg)]));
            EXPECT_EQ(pixelAt(r, 9 + 3, fg * 16 + 5),
                      rgba(entry.colours[static_cast<std::size_t>(fg & 7)]));
        }
    }
    // A palette chosen later redraws what was drawn before.
    Rasteriser r;
    r.draw(screen, Phases{});
    r.setAppearance(Appearance{PaletteName::tritanopia});
    // The screen has not changed since the last draw, so a non-empty rectangle can come only from
    // the new appearance.
    EXPECT_FALSE(r.draw(screen, Phases{}).empty());
    EXPECT_EQ(pixelAt(r, 3, 4 * 16), rgba(palette(PaletteName::tritanopia).colours[4]));
}

TEST(RasteriserInAPalette, WithoutBlinkABlinkingCellShowsInBothPhasesAndAsksForNoTurn) {
    Screen screen;
    // Adding 16 to a foreground makes the text written after it blink; the colour itself is the
    // rest, 9.
    screen.setForeground(16 + 9); // the refuge's light, blinking light blue
    screen.moveCursor(3, 36);
    screen.putText("\xDB\xDB");
    ShownScreen shown;
    shown.follow(screen);
    Rasteriser steady(Appearance{PaletteName::vga, false});
    const Cell& light = screen.cell(3, 36);
    // The cell keeps its blink flag; the appearance's second value, false, makes the rasteriser
    // ignore it in either phase.
    for (const bool on : {true, false, true}) {
        steady.draw(screen, Phases{on, true});
        EXPECT_EQ(checkCell(steady, 3, 36, light, true, false), "") << (on ? "shown" : "hidden");
    }
    EXPECT_EQ(nextPictureChange(shown, 0, false), kNever);
    // With the cursor hidden, the next change is the blink's flip at 228,571,429 ns and not the
    // cursor's earlier one at 114,285,715 ns.
    EXPECT_EQ(nextPictureChange(shown, 0, true), nextBlinkFlip(0));
    Rasteriser blinking;
    blinking.draw(screen, Phases{false, true});
    EXPECT_EQ(checkCell(blinking, 3, 36, light, false, false), "");
}

TEST(RasteriserInAPalette, SofterFlashesDimTheNetAndTheRulesPagesRedInThePixels) {
    Screen screen;
    screen.setForeground(14); // the net of level 3
    screen.moveCursor(4, 1);
    screen.putText("\xFA");
    screen.setForeground(15);
    screen.setBackground(4);
    screen.moveCursor(10, 1);
    screen.putText(" ");
    const Colours& vga = palette(PaletteName::vga).colours;
    // The third value turns the softer flashes on; the second leaves blinking as it is.
    Rasteriser soft(Appearance{PaletteName::vga, true, true});
    soft.draw(screen, Phases{});
    Rasteriser plain;
    plain.draw(screen, Phases{});
    // Sets gather the distinct colours of the net's cell, so the check needs no knowledge of which
    // pixels its glyph lights.
    std::set<std::uint32_t> netSoft, netPlain;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
            netSoft.insert(pixelAt(soft, x, 3 * 16 + y));
            netPlain.insert(pixelAt(plain, x, 3 * 16 + y));
        }
    }
    EXPECT_EQ(netPlain, (std::set<std::uint32_t>{rgba(0), rgba(14)}));
    EXPECT_EQ(netSoft, (std::set<std::uint32_t>{rgba(0), rgba(vga[6])})) << "a yellow net in brown";
    // The cell holds a blank, so this pixel shows the background.
    const std::uint32_t red = pixelAt(soft, 4, 9 * 16 + 4);
    EXPECT_EQ(pixelAt(plain, 4, 9 * 16 + 4), rgba(4));
    // The top byte is the red part. The bounds ask for a red darker than the usual 0xAA but still
    // clearly visible, without fixing the exact shade.
    EXPECT_LT(red >> 24, 0xAAu) << std::hex << red;
    EXPECT_GT(red >> 24, 0x30u) << std::hex << red;
    // The mask keeps green and blue and leaves out red and alpha, so dimming must not shift the
    // hue.
    EXPECT_EQ(red & 0x00FFFF00u, 0u) << "still red";
}

TEST(Phases, FollowTheSeventyHertzFrames) {
    // A frame is 1/70 s: the cursor flips every 8 frames (114 285 714.3 ns), blinking cells
    // every 16 (228 571 428.6 ns).
    struct Case {
        Nanos at;
        Phases phases;
    };
    // The times stand in pairs around a flip. 8 frames last 114,285,714.3 ns, so the whole
    // nanosecond 714 still belongs to the old phase and 715 is the first of the new one.
    const Case cases[] = {
        {0, {true, true}},
        {114'285'714, {true, true}},
        {114'285'715, {true, false}},
        {228'571'428, {true, false}},
        {228'571'429, {false, true}},
        {342'857'143, {false, false}},
        {457'142'857, {false, false}},
        {457'142'858, {true, true}},
        {1'000'000'000, {true, true}}, // frame 70: the 5th blink half, the cursor's 9th
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(phasesAt(c.at), c.phases);
    }
    // Each blink flip falls on a cursor flip, as 16 frames are twice 8, so the next phase flip is
    // the cursor's. Asked exactly at a flip, both functions give the following one, never the same
    // instant.
    EXPECT_EQ(nextPhaseFlip(0), 114'285'715);
    EXPECT_EQ(nextPhaseFlip(114'285'715), 228'571'429);
    EXPECT_EQ(nextBlinkFlip(0), 228'571'429);
    EXPECT_EQ(nextBlinkFlip(228'571'429), 457'142'858);
}

} // namespace
} // namespace zendrak::test
