#!/usr/bin/env python3
"""Writes Font.cpp, the window's 8 x 16 glyphs of the 256 character codes, from the VGA16
console fonts of Debian's console-setup-linux package.

    python3 src/frontends/pixels/make_font.py > src/frontends/pixels/Font.cpp

Each code is looked up by its Unicode meaning (code page 437, with codes 1 to 31 and 127 as
their display glyphs) in the fonts' Unicode tables, the first font that has it winning:
FullGreek-VGA16 keeps every box-drawing line single or double as it should be (Uni2-VGA16
folds the double lines into single ones), and Uni2-VGA16 has the four Latin letters FullGreek
leaves out. No VGA16 font has the pointers of codes 16 and 17 (they show arrows for them), so
those two are drawn here.
"""

import gzip
import struct
import sys

FONT_DIR = "/usr/share/consolefonts/"
FONTS = ["FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz"]

# The display glyphs of codes 1 to 31; codes 128 to 255 are Python's cp437 codec.
LOW = [0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
       0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
       0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]

# Solid pointers, as tall as the font's other solid shapes: right (16) and left (17).
DRAWN = {
    16: [0x00, 0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00,
         0x00, 0x00],
    17: [0x00, 0x00, 0x02, 0x06, 0x0E, 0x1E, 0x3E, 0xFE, 0x3E, 0x1E, 0x0E, 0x06, 0x02, 0x00,
         0x00, 0x00],
}


def meaning(code):
    if code == 0:
        return 0x20
    if code < 32:
        return LOW[code - 1]
    if code == 127:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


def read_psf1(path):
    """Glyphs (16 bytes each) by Unicode code point, from a PSF1 font with a Unicode table."""
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04":
        sys.exit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    if height != 16 or not mode & 2:
        sys.exit(f"{path}: not 8 x 16 with a Unicode table")
    count = 512 if mode & 1 else 256
    table = 4 + count * height
    glyphs = {}
    index, in_sequence, pos = 0, False, table
    while index < count and pos + 1 < len(data):
        (value,) = struct.unpack_from("<H", data, pos)
        pos += 2
        if value == 0xFFFF:
            index, in_sequence = index + 1, False
        elif value == 0xFFFE:
            in_sequence = True  # combining sequences follow; no code of ours is one
        elif not in_sequence:
            start = 4 + index * height
            glyphs.setdefault(value, list(data[start:start + height]))
    return glyphs


def main():
    fonts = [(name, read_psf1(FONT_DIR + name)) for name in FONTS]
    rows = []
    for code in range(256):
        if code in DRAWN:
            rows.append((DRAWN[code], "drawn here"))
            continue
        for name, glyphs in fonts:
            if meaning(code) in glyphs:
                rows.append((glyphs[meaning(code)], name.split(".")[0]))
                break
        else:
            sys.exit(f"no font has a glyph for code {code} (U+{meaning(code):04X})")

    out = sys.stdout
    out.write("""\
// The window's glyphs: 8 x 16 pixels for each of the 256 character codes, row 0 at the top,
// bit 7 the leftmost pixel. Written by make_font.py from the VGA16 console fonts of Debian's
// console-setup-linux package (FullGreek-VGA16, and Uni2-VGA16 for four letters), looked up by
// each code's Unicode meaning; codes 16 and 17 are drawn by make_font.py.
//
// The VGA16 fonts are made from u_vga16.bdf, whose terms (from the package's copyright.fonts)
// are these:
//
// Copyright (C) 2000, 2001 by Dmitry Bolkhovityanov.  All Rights Reserved.
//
// Permission is hereby granted, free of charge, to any person obtaining a copy
// of this software and associated documentation files (the "Software"), to deal
// in the Software without restriction, including without limitation the rights
// to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
// copies of the Software, and to permit persons to whom the Software is fur-
// nished to do so, subject to the following conditions:
//
// The above copyright notice and this permission notice shall be included in
// all copies or substantial portions of the Software.
//
// THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
// IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FIT-
// NESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.  IN NO EVENT SHALL THE
// XFREE86 PROJECT BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER
// IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CON-
// NECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
//
// Except as contained in this notice, the name of Dmitry Bolkhovityanov
// shall not be used in advertising or otherwise to promote the sale, use
// or other dealings in this Software without prior written authorization
// from the Dmitry Bolkhovityanov.

#include "frontends/pixels/Font.h"

namespace zendrak {

// clang-format off
const std::array<Glyph, 256> kFont = {{
""")
    for code, (rows16, source) in enumerate(rows):
        body = ", ".join(f"0x{b:02X}" for b in rows16)
        out.write(f"    {{{{{body}}}}}, // {code:3d} U+{meaning(code):04X} {source}\n")
    out.write("""\
}};
// clang-format on

} // namespace zendrak
""")


main()
