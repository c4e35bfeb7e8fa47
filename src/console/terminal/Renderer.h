#pragma once
// Turns the screen's cells into the bytes that bring a terminal from what it shows to what the
// cells hold: only the cells that differ, with the fewest cursor moves and colour changes it
// can manage cheaply. Pure: it remembers what it sent, never writes anything itself.

#include <array>
#include <cstdint>
#include <string>

#include "console/Palette.h"
#include "console/Screen.h"

namespace zendrak {

// How long blinking cells show their glyph, and then a blank, in milliseconds.
constexpr int kBlinkPhaseMs = 500;

class Renderer {
  public:
    // ascii: the terminal cannot show UTF-8, so glyphs are drawn as ASCII stand-ins. colours:
    // the terminal's own sixteen colours, or the palette's exact ones.
    explicit Renderer(bool ascii = false, ColourMode colours = ColourMode::sixteen)
        : ascii_(ascii), colours_(colours) {}

    // The bytes for one frame; blinkOn: blinking cells show their glyph (else a blank in their
    // background). Empty when the terminal already shows all of it.
    std::string frame(const Screen& screen, bool blinkOn);
    // The terminal's content is unknown (start, resize, resume): the next frame clears it and
    // draws every cell.
    void invalidate() { known_ = false; }

    // Whether any cell of the screen blinks, so a waiting terminal knows to wake.
    static bool anyBlinking(const Screen& screen);

  private:
    struct Shown {
        std::uint8_t code = 32;
        std::uint8_t fg = 7;
        std::uint8_t bg = 0;
        bool operator==(const Shown&) const = default;
    };

    void moveTo(std::string& out, int row, int col);
    void setColour(std::string& out, int fg, int bg);
    void appendColour(std::string& out, int colour, bool background) const;

    bool ascii_;
    ColourMode colours_;
    bool known_ = false;
    std::array<Shown, kRows * kCols> shown_{};
    int row_ = 0, col_ = 0; // where the terminal's cursor stands; 0: unknown
    int fg_ = -1, bg_ = -1; // the terminal's current colours; -1: unknown
    bool cursorShown_ = false;
};

} // namespace zendrak
