#pragma once
// Turns the screen's cells into the bytes that bring a terminal from what it shows to what the
// cells hold: only the rows that changed since the last frame are looked at, only the cells
// that differ from what the terminal shows are sent, each cursor motion is the shortest of the
// ways to get there, and a colour is sent only when it changes. Pure: it remembers what it
// sent, never writes anything itself.

#include <array>
#include <cstdint>
#include <string>

#include "console/Appearance.h"
#include "console/Palette.h"
#include "console/Screen.h"

namespace zendrak {

// How long blinking cells show their glyph, and then a blank, in milliseconds.
constexpr int kBlinkPhaseMs = 500;

class Renderer {
  public:
    // ascii: the terminal cannot show UTF-8, so glyphs are drawn as ASCII stand-ins. colours:
    // the terminal's own sixteen colours, or the exact ones of the appearance's palette (the
    // sixteen codes show the terminal's own palette, whichever is chosen). appearance: also
    // whether blinking cells blink, and the flashes softened.
    explicit Renderer(bool ascii = false, ColourMode colours = ColourMode::sixteen,
                      const Appearance& appearance = {});

    // Appends the bytes for one frame to out; blinkOn: blinking cells show their glyph (else a
    // blank in their background). Appends nothing when the terminal already shows all of it.
    void frame(const Screen& screen, bool blinkOn, std::string& out);
    std::string frame(const Screen& screen, bool blinkOn) {
        std::string out;
        frame(screen, blinkOn, out);
        return out;
    }
    // Whether a frame now could send anything: the screen changed since the last frame, or it
    // has blinking cells and the phase turned. Cheap: it looks at no cell.
    bool behind(const Screen& screen, bool blinkOn) const;
    // The terminal's content is unknown (start, resize, resume): the next frame clears it and
    // draws every cell.
    void invalidate() { known_ = false; }
    // Where the 80 x 25 picture stands in a larger terminal: top rows and left columns of it
    // before the picture, which stay blank. The game's rows and columns do not change. A new
    // place clears the terminal at the next frame.
    void place(int top, int left);

    // Whether the last frame drew blinking cells, so the phase's turn changes its picture.
    bool blinks() const { return blinkingRows_ != 0 && blinkingShown(); }

    // Rows whose cells a frame looked at since the renderer was made: its work, in rows.
    std::uint64_t rowsScanned() const { return rowsScanned_; }

  private:
    struct Shown {
        std::uint8_t code = 32;
        std::uint8_t fg = 7;
        std::uint8_t bg = 0;
        bool operator==(const Shown&) const = default;
    };
    struct Glyph {
        char bytes[4];
        std::uint8_t size;
    };

    void drawRow(std::string& out, const Screen& screen, int row, bool blinkOn);
    void moveTo(std::string& out, int row, int col);
    bool overwriteTo(std::string& out, int row, int col, std::size_t limit);
    void setColour(std::string& out, int fg, int bg);
    void appendColour(std::string& out, int colour, bool background) const;
    void put(std::string& out, Shown& have, const Shown& want);
    Shown& shownAt(int row, int col) {
        return shown_[static_cast<std::size_t>((row - 1) * kCols + (col - 1))];
    }

    bool blinkingShown() const { return look_.appearance().blink; }

    ColourMode colours_;
    ShownColours look_;
    std::array<Glyph, 256> glyphs_{};
    bool known_ = false;
    std::array<Shown, kRows * kCols> shown_{};
    std::array<std::uint64_t, kRows> drawnRows_{}; // the row stamps of the last frame
    std::uint64_t drawnVersion_ = 0;               // the screen's version at the last frame
    bool drawnBlinkOn_ = true;
    int top_ = 0, left_ = 0; // the terminal's rows and columns before the picture
    int row_ = 0, col_ = 0;  // where the terminal's cursor stands in the picture; 0: unknown
    int fg_ = -1, bg_ = -1;  // the terminal's current colours; -1: unknown
    bool cursorShown_ = false;
    std::uint64_t rowsScanned_ = 0;  // rows, since the renderer was made
    std::uint32_t blinkingRows_ = 0; // bit row - 1: the row was drawn with blinking cells
};

} // namespace zendrak
