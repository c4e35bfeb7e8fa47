#pragma once
// The line the player types at a prompt, echoed on the screen as it is edited: characters are
// inserted at the edit point, Backspace and Delete remove, Left, Right, Home and End move, Esc
// empties the line. The console reads the keys and says when the line is done; this holds the
// line and its echo.

#include <cstddef>
#include <string>
#include <vector>

#include "console/Key.h"
#include "console/Screen.h"

namespace zendrak {

constexpr std::size_t kMaxLineLength = 255; // characters; a longer line is refused with a beep

class LineInput {
  public:
    // A line starting at the screen's cursor, which it shows.
    explicit LineInput(Screen& screen);

    // Applies a key to the line and its echo. False: the key was refused (the line is full),
    // and the console beeps.
    bool apply(Key key);
    // The cursor hidden, and left behind the line, then a line end.
    void finish();
    const std::string& text() const { return text_; }

  private:
    bool editWithScanCode(std::uint8_t scan); // true: the echo needs a redraw
    bool editWithCharacter(std::uint8_t c);   // true: the echo needs a redraw
    void redraw();
    void echoCell(std::size_t i, std::uint8_t code); // character i of the line
    void placeEditPoint();                           // the cursor

    Screen& screen_;
    std::string text_;
    std::size_t at_ = 0; // edit point, 0..text_.size()
    int startCol_ = 1;   // the column of the line's first character, 1..81
    // The row of each run of 80 cells of the line, counted from column 1 of the row it starts
    // on; a run is added when the echo first wraps onto a new row.
    std::vector<int> rows_;
    std::size_t shown_ = 0; // characters on screen after the last redraw
    bool refused_ = false;  // the last key was refused
};

// Takes a typed line apart as a single string answer: true and the answer when it is one.
bool parseAnswer(const std::string& line, std::string& answer);

} // namespace zendrak
