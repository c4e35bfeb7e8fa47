// The name line: editing, echo, the 255-character limit, and how the answer is taken apart.

#include <gtest/gtest.h>

#include "support/Headless.h"
#include "support/Keys.h"

namespace zendrak::test {
namespace {

// Feeds scripted keys to Console::inputLine and checks both the answer it returns and the text,
// scrolling and cursor it leaves on the screen. The keys are queued first, because one call reads
// until Enter completes an acceptable line; a line it cannot take apart prints "Redo from start"
// and the same call reads on. Screen rows and columns count from 1, and many expected positions
// follow from the prompt's length plus the "? " that inputLine adds.
struct Typed {
    std::string line; // keys as typed, Enter added
    // Left empty where a redo is expected, since the answer compared is then that of the follow-up
    // line.
    std::string answer;
    int redos; // "Redo from start" before the answer
};

// Queues all the lines before the single call, so a refused line and its replacement are read by
// the same inputLine. Starting on row 10 leaves room below for the redo message without scrolling
// it away.
std::string answerFor(Headless& h, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        h.keys.type(line);
        h.keys.push('\r');
    }
    h.console.moveCursor(10, 25);
    return h.console.inputLine("Enter your name ");
}

// Counts rows that hold the message, not its occurrences, and sees only what has not scrolled off
// the screen.
int redoCount(const Screen& screen) {
    int n = 0;
    for (int row = 1; row <= kRows; ++row) {
        if (rowText(screen, row).find("Redo from start") != std::string::npos) {
            ++n;
        }
    }
    return n;
}

// Blanks around the text are cut, and quotes keep a comma as part of the answer. A comma outside
// quotes, or text after the closing quote, causes a redo.
TEST(InputLine, AnswersTakenFromTheLine) {
    const Typed cases[] = {
        {"  two words  ", "two words", 0},
        {"\t lead", "lead", 0},
        {"", "", 0},
        {"   ", "", 0},
        {"\"two, words\"", "two, words", 0},
        {"  \"quoted\"   ", "quoted", 0},
        {"\"unclosed, text", "unclosed, text", 0},
        {"\"a\"b", "", 1},
        {"two, words", "", 1},
        {"trailing,", "", 1},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE("typed [" + c.line + "]");
        Headless h;
        std::vector<std::string> lines{c.line};
        // A refused line makes inputLine read another; without this one the script would run out
        // of keys.
        if (c.redos > 0) {
            lines.push_back("again");
        }
        const std::string answer = answerFor(h, lines);
        EXPECT_EQ(answer, c.redos > 0 ? "again" : c.answer) << dump(h.console.screen());
        EXPECT_EQ(redoCount(h.console.screen()), c.redos) << dump(h.console.screen());
    }
}

TEST(InputLine, PromptEchoAndLineEnd) {
    Headless h;
    h.console.setColor(15, 1);
    h.console.moveCursor(24, 25);
    h.keys.type("Ann");
    h.keys.push('\r');
    EXPECT_EQ(h.console.inputLine("Enter your name "), "Ann");
    const Screen& s = h.console.screen();
    // The line end after Enter on row 24 moves rows 1..24 up once.
    EXPECT_EQ(textAt(s, 23, 25, 21), "Enter your name ? Ann") << dump(s);
    // The prompt's 16 characters and "? " take columns 25 to 42, so column 43 holds the A of the
    // typed name.
    EXPECT_EQ(s.cell(23, 43).fg, 15) << "echo in the current colour";
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.cursorCol(), 1);
    EXPECT_FALSE(s.cursorVisible());
}

TEST(InputLine, CursorShowsOnlyWhileTheLineIsEdited) {
    struct SeeCursor : KeySource {
        Screen* screen = nullptr;
        const Console* con = nullptr;
        std::vector<bool> seen;
        // Has to end in Enter: waitKey takes the front character without checking for an empty
        // string, and Enter stops the reading in time.
        std::string keys = "ab\r";
        Key nextKey() override { return waitKey(); }
        Key waitKey() override {
            seen.push_back(con->screen().cursorVisible());
            const Key k = Key::character(keys.front());
            keys.erase(0, 1);
            return k;
        }
        void dropWaiting() override {}
    } keys;
    FakeClock clock;
    CountingDisplay display;
    RecordingSpeaker speaker;
    Console con(keys, display, speaker, clock);
    // Set after construction because the console needs the key source first; it must be in place
    // before the first key is read.
    keys.con = &con;
    EXPECT_FALSE(con.screen().cursorVisible());
    con.moveCursor(5, 1);
    EXPECT_EQ(con.inputLine("Q "), "ab");
    // One entry for each read: a, b and Enter.
    EXPECT_EQ(keys.seen, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(con.screen().cursorVisible());
}

TEST(InputLine, EditingKeys) {
    Headless h;
    // Scan codes: Left 75, Right 77, Home 71, End 79, Delete 83.
    const Key left = Key::extended(75), right = Key::extended(77), home = Key::extended(71),
              end = Key::extended(79), del = Key::extended(83);
    h.keys.type("ace");
    h.keys.push(left);
    h.keys.push('\b'); // "ae"
    h.keys.push(home);
    h.keys.push(del); // "e"
    h.keys.type("b"); // "be"
    h.keys.push(end);
    h.keys.type("st"); // "best"
    // From the end of "best", offset 4, two Lefts and a Right leave the cursor at offset 3, so the
    // a goes in between s and t.
    h.keys.push(left);
    h.keys.push(left);
    h.keys.push(right);
    h.keys.type("a"); // "besat"
    h.keys.push('\r');
    h.console.moveCursor(3, 1);
    EXPECT_EQ(h.console.inputLine(""), "besat");
    EXPECT_EQ(textAt(h.console.screen(), 3, 1, 9), "? besat  ") << dump(h.console.screen());

    // "wrong" covered columns 3 to 7 and "ok" covers 3 and 4, so the nine columns compared below
    // include the three that Esc had to blank.
    Headless esc;
    esc.keys.type("wrong");
    esc.keys.push(kEsc);
    esc.keys.type("ok");
    esc.keys.push('\r');
    esc.console.moveCursor(3, 1);
    EXPECT_EQ(esc.console.inputLine(""), "ok");
    EXPECT_EQ(textAt(esc.console.screen(), 3, 1, 9), "? ok     ")
        << "Esc empties the line on screen too" << dump(esc.console.screen());
}

TEST(InputLine, TheTwoHundredFiftySixthCharacterIsRefusedWithABeep) {
    Headless h;
    h.keys.type(std::string(256, 'n'));
    // Enter is still accepted with the line full; the limit refuses further text, not the key that
    // ends the line.
    h.keys.push('\r');
    h.console.moveCursor(1, 1);
    const std::string answer = h.console.inputLine("");
    EXPECT_EQ(answer, std::string(255, 'n'));
    ASSERT_EQ(h.speaker.tones.size(), 1u) << "one beep";
    // The echoed line wraps like any text: "? " and 255 characters end on row 4.
    EXPECT_EQ(textAt(h.console.screen(), 4, 1, 18), std::string(17, 'n') + " ")
        << dump(h.console.screen());
}

TEST(InputLine, LongLineOnRow24ScrollsAndKeepsItsStart) {
    Headless h;
    h.console.moveCursor(24, 25);
    h.keys.type(std::string(60, 'k'));
    // Shortens the line after it has wrapped and scrolled, so the echo has to be redone from a
    // start that is now one row higher.
    h.keys.push('\b');
    h.keys.push('\r');
    EXPECT_EQ(h.console.inputLine("Enter your name "), std::string(59, 'k'));
    const Screen& s = h.console.screen();
    // The echo wrapped once and Enter's line end scrolled again. Each echo after the wrap
    // writes the line's first row where it went, row 23 then, never over its second.
    EXPECT_EQ(rowText(s, 22), std::string(24, ' ') + "Enter your name ? " + std::string(38, 'k'))
        << dump(s);
    // Of the 59 characters, 38 fill columns 43 to 80 of the first row and 21 go on the second;
    // column 22 is blank again after the backspace.
    EXPECT_EQ(rowText(s, 23), std::string(21, 'k') + std::string(59, ' ')) << dump(s);
}

TEST(InputLine, LineOnRow25WrapsOntoRow24AndScrollsOnlyWhenItWraps) {
    Headless h;
    // Marks rows 1 to 24 with a to x in column 80, so that the letter found in a row later tells
    // how far it has scrolled.
    for (int row = 1; row <= 24; ++row) {
        h.console.moveCursor(row, 80);
        h.console.putText(std::string(1, static_cast<char>('a' + row - 1)));
    }
    h.console.moveCursor(25, 1);
    // "Q? " leaves 77 columns on row 25, so 8 of the 85 characters wrap; the two backspaces cut
    // them to 6.
    h.keys.type(std::string(85, 'k'));
    h.keys.push('\b');
    h.keys.push('\b');
    h.keys.push('\r');
    EXPECT_EQ(h.console.inputLine("Q"), std::string(83, 'k'));
    const Screen& s = h.console.screen();
    // One scroll for the wrap, one for the line end after Enter; row 25 never moves.
    EXPECT_EQ(textAt(s, 1, 80, 1), "c") << dump(s);
    // x marked row 24, and two scrolls bring it to row 22.
    EXPECT_EQ(textAt(s, 22, 80, 1), "x") << dump(s);
    EXPECT_EQ(rowText(s, 25), "Q? " + std::string(77, 'k')) << dump(s);
    EXPECT_EQ(textAt(s, 23, 1, 8), std::string(6, 'k') + "  ") << dump(s);
    EXPECT_EQ(rowText(s, 24), std::string(80, ' ')) << dump(s);
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.cursorCol(), 1);
}

TEST(InputLine, PromptThatFillsItsRowEndsTheLineWithOneMove) {
    // "? " lands in columns 79 and 80; the line starts on the row below.
    for (const std::string& typed : {std::string(), std::string("ab")}) {
        SCOPED_TRACE("typed [" + typed + "]");
        Headless h;
        h.console.moveCursor(10, 63);
        h.keys.type(typed);
        h.keys.push('\r');
        EXPECT_EQ(h.console.inputLine(std::string(16, 'p')), typed);
        const Screen& s = h.console.screen();
        EXPECT_EQ(textAt(s, 10, 77, 4), "pp? ") << dump(s);
        EXPECT_EQ(textAt(s, 11, 1, 3), typed + std::string(3 - typed.size(), ' ')) << dump(s);
        // With nothing typed, the full prompt row has already moved the cursor to row 11 and Enter
        // adds no second move. After "ab" the line end goes on to row 12.
        EXPECT_EQ(s.cursorRow(), 11 + (typed.empty() ? 0 : 1)) << dump(s);
        EXPECT_EQ(s.cursorCol(), 1);
    }
}

TEST(InputLine, CtrlCEndsTheProgramWithBreak) {
    // Ctrl+C is code 3, Ctrl+Break scan code 0.
    for (const Key brk : {Key::character(3), Key::extended(0)}) {
        Headless h;
        h.keys.type("ab");
        h.keys.push(brk);
        // These keys stand behind the break and must not dismiss the report; x, which comes after
        // the drop, does.
        h.keys.type("waiting");
        h.keys.pushAfterDrop('x');
        h.console.moveCursor(5, 1);
        try {
            h.console.inputLine("Name ");
            FAIL() << "inputLine returned";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, 1);
        }
        const Screen& s = h.console.screen();
        EXPECT_EQ(textAt(s, 5, 1, 16), "Name ? ab*Break*") << dump(s);
        // "*Break*" leaves the cursor in mid-line, so the report starts on the row below.
        EXPECT_EQ(textAt(s, 6, 1, 31), "Hit any key to return to system") << dump(s);
        EXPECT_EQ(h.keys.left(), 0u) << "the waiting keys were dropped, then one key was read";
        EXPECT_EQ(h.speaker.silences, 1) << "the tones stop as at any end";
    }
}

} // namespace
} // namespace zendrak::test
