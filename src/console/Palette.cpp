#include "console/Palette.h"

namespace zendrak {

// The colours come from a search that keeps every pair the game shows side by side at least
// 20 apart in CIEDE2000, as the eyes each palette is for see them (docs/palettes.md).
const std::array<PaletteEntry, 6> kPalettes{{
    {PaletteName::vga, "vga", kPalette},
    // Without the green cones: brown is a light yellow and dark grey a navy blue, so that the
    // refinery, the shield and the lights stay apart from red and from each other.
    {PaletteName::deuteranopia,
     "deuteranopia",
     {{
         {0x00, 0x00, 0x00}, // 0 black
         {0x00, 0x00, 0xA2}, // 1 blue
         {0x20, 0xAA, 0x00}, // 2 green
         {0x10, 0xA2, 0xA2}, // 3 cyan
         {0x8A, 0x00, 0x00}, // 4 red
         {0xF7, 0x10, 0x9A}, // 5 magenta
         {0xFF, 0xFF, 0x68}, // 6 brown
         {0xF7, 0xF7, 0xF7}, // 7 light grey
         {0x08, 0x30, 0x75}, // 8 dark grey
         {0x75, 0x5D, 0xFF}, // 9 light blue
         {0x55, 0xFF, 0x55}, // 10 light green
         {0x55, 0xFF, 0xFF}, // 11 light cyan
         {0xC7, 0x5D, 0x8D}, // 12 light red
         {0xFF, 0x55, 0xFF}, // 13 light magenta
         {0xFF, 0xFF, 0x58}, // 14 yellow
         {0xFF, 0xFF, 0xFF}, // 15 white
     }}},
    // Without the red cones: the red of the missiles darker and the light blue nearer violet.
    {PaletteName::protanopia,
     "protanopia",
     {{
         {0x00, 0x00, 0x00}, // 0 black
         {0x00, 0x00, 0xAA}, // 1 blue
         {0x00, 0xB2, 0x00}, // 2 green
         {0x00, 0xAA, 0xAA}, // 3 cyan
         {0x8A, 0x00, 0x00}, // 4 red
         {0xAA, 0x00, 0xA2}, // 5 magenta
         {0xB2, 0x5D, 0x10}, // 6 brown
         {0xE7, 0xE7, 0xD7}, // 7 light grey
         {0x55, 0x55, 0x55}, // 8 dark grey
         {0x65, 0x6D, 0xFF}, // 9 light blue
         {0x55, 0xFF, 0x55}, // 10 light green
         {0x55, 0xFF, 0xFF}, // 11 light cyan
         {0xFF, 0x55, 0x5D}, // 12 light red
         {0xFF, 0x55, 0xFF}, // 13 light magenta
         {0xFF, 0xFF, 0x55}, // 14 yellow
         {0xFF, 0xFF, 0xFF}, // 15 white
     }}},
    // Without the blue cones: cyan lighter, red darker, yellow golden and light blue violet.
    {PaletteName::tritanopia,
     "tritanopia",
     {{
         {0x00, 0x00, 0x00}, // 0 black
         {0x00, 0x00, 0xB2}, // 1 blue
         {0x30, 0x8A, 0x00}, // 2 green
         {0x00, 0xDA, 0xDF}, // 3 cyan
         {0x52, 0x00, 0x00}, // 4 red
         {0xAA, 0x00, 0xAA}, // 5 magenta
         {0xAF, 0x5D, 0x10}, // 6 brown
         {0xAA, 0xB2, 0x9A}, // 7 light grey
         {0x55, 0x55, 0x55}, // 8 dark grey
         {0xB5, 0x65, 0xFF}, // 9 light blue
         {0x55, 0xFF, 0x55}, // 10 light green
         {0x55, 0xFF, 0xFF}, // 11 light cyan
         {0xFF, 0x55, 0x55}, // 12 light red
         {0xFF, 0x55, 0xFF}, // 13 light magenta
         {0xEF, 0xCF, 0x20}, // 14 yellow
         {0xF7, 0xFF, 0xF7}, // 15 white
     }}},
    // For normal eyes, every pair far apart: the greys a little lighter, dark grey a dark teal.
    {PaletteName::highContrast,
     "high-contrast",
     {{
         {0x00, 0x00, 0x00}, // 0 black
         {0x00, 0x00, 0xB2}, // 1 blue
         {0x00, 0xAA, 0x10}, // 2 green
         {0x00, 0xB2, 0xBA}, // 3 cyan
         {0xA2, 0x00, 0x10}, // 4 red
         {0xAA, 0x00, 0xAA}, // 5 magenta
         {0x9A, 0x6D, 0x00}, // 6 brown
         {0xD2, 0xCA, 0xD2}, // 7 light grey
         {0x10, 0x65, 0x5D}, // 8 dark grey
         {0x28, 0x7D, 0xFF}, // 9 light blue
         {0x55, 0xFF, 0x55}, // 10 light green
         {0x55, 0xFF, 0xFF}, // 11 light cyan
         {0xFF, 0x6D, 0x08}, // 12 light red
         {0xFF, 0x55, 0xFF}, // 13 light magenta
         {0xFF, 0xFF, 0x2D}, // 14 yellow
         {0xF7, 0xF7, 0xFF}, // 15 white
     }}},
    // Grey levels only, as NO_COLOR asks: every colour stands apart from the backgrounds it is
    // drawn on; some pairs of objects share a grey and are told apart by their glyphs.
    {PaletteName::monochrome,
     "monochrome",
     {{
         {0x00, 0x00, 0x00}, // 0 black
         {0x4A, 0x4A, 0x4A}, // 1 blue
         {0x7E, 0x7E, 0x7E}, // 2 green
         {0x48, 0x48, 0x48}, // 3 cyan
         {0x80, 0x80, 0x80}, // 4 red
         {0x4E, 0x4E, 0x4E}, // 5 magenta
         {0x4A, 0x4A, 0x4A}, // 6 brown
         {0xFF, 0xFF, 0xFF}, // 7 light grey
         {0x49, 0x49, 0x49}, // 8 dark grey
         {0xA8, 0xA8, 0xA8}, // 9 light blue
         {0xA0, 0xA0, 0xA0}, // 10 light green
         {0xEB, 0xEB, 0xEB}, // 11 light cyan
         {0xB2, 0xB2, 0xB2}, // 12 light red
         {0x88, 0x88, 0x88}, // 13 light magenta
         {0xBF, 0xBF, 0xBF}, // 14 yellow
         {0xFF, 0xFF, 0xFF}, // 15 white
     }}},
}};

std::optional<PaletteName> paletteNamed(std::string_view word) {
    for (const PaletteEntry& entry : kPalettes) {
        if (entry.word == word) {
            return entry.name;
        }
    }
    return std::nullopt;
}

const PaletteEntry& palette(PaletteName name) {
    return kPalettes[static_cast<std::size_t>(name)];
}

} // namespace zendrak
