// Number texts, the fields of the header, and the random sequence.

#include <gtest/gtest.h>

#include "console/Numbers.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

// Checks how numbers become text and how that text lands on the screen, then the random sequence
// and the rounding of halves. The numberText results are compared as strings, while putNumber and
// putNumberUsing are judged by cells read back from a new console. The random tests need a new
// console too, because each draw moves the sequence on.
TEST(NumberText, ListForm) {
    EXPECT_EQ(numberText(std::int32_t{20}), " 20");
    EXPECT_EQ(numberText(std::int32_t{0}), " 0");
    EXPECT_EQ(numberText(std::int32_t{-5}), "-5");
    EXPECT_EQ(numberText(std::int32_t{1006821}), " 1006821");
    // The smallest 32-bit value has no positive counterpart in 32 bits, so its digits can't come
    // from simply negating it.
    EXPECT_EQ(numberText(std::int32_t{-2147483647 - 1}), "-2147483648");
    EXPECT_EQ(numberText(1500.0), " 1500");
    EXPECT_EQ(numberText(-500.0), "-500");
    // Negative zero equals 0 but carries a sign bit; it must get the leading blank, not a minus.
    EXPECT_EQ(numberText(-0.0), " 0");
    // Whole numbers below 2^53 are exact in a double, so all 16 digits must appear.
    EXPECT_EQ(numberText(1234567890123456.0), " 1234567890123456");
    EXPECT_EQ("Pro" + numberText(std::int32_t{3}), "Pro 3");
}

TEST(NumberText, PutNumberAddsOneSpaceAndKeepsTheFitRule) {
    Headless h;
    h.console.moveCursor(1, 1);
    h.console.putNumber(std::int32_t{-5});
    h.console.putNumber(std::int32_t{10});
    h.console.putNumber(7.0);
    // "-5 ", " 10 " and " 7 " join, so two blanks stand before a number that is not negative.
    EXPECT_EQ(textAt(h.console.screen(), 1, 1, 10), "-5  10  7 ");
    h.console.moveCursor(2, 78);
    h.console.putNumber(std::int32_t{10}); // " 10 " needs four cells, three are left
    EXPECT_EQ(textAt(h.console.screen(), 3, 1, 4), " 10 ") << dump(h.console.screen());
}

TEST(PutNumberUsing, Fields) {
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    };
    // A minus sign uses up one place of the field: -99999999 just fits nine, and one more digit
    // puts a % in front. Halves round away from zero here, unlike in roundHalfEven.
    const Case cases[] = {
        {"#########", 0, "        0"},
        {"#########", 1500, "     1500"},
        {"#########", -50, "      -50"},
        {"#########", 999999999, "999999999"},
        {"#########", 1000000000, "%1000000000"},
        {"#########", -99999999, "-99999999"},
        {"#########", -100000000, "%-100000000"},
        {"#########", 2.5, "        3"},
        {"#########", -2.5, "       -3"},
        {"##########", 3, "         3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Headless h;
        Console& con = h.console;
        con.moveCursor(1, 1);
        con.putNumberUsing(c.pattern, c.value);
        const std::string text = c.text;
        // One cell more than the text is read, so anything written behind it would fail the test.
        EXPECT_EQ(textAt(con.screen(), 1, 1, static_cast<int>(text.size()) + 1), text + " ")
            << dump(con.screen());
        EXPECT_EQ(con.screen().cursorRow(), 2) << "a line end follows the field";
        EXPECT_EQ(con.screen().cursorCol(), 1);
    }
}

TEST(PutNumberUsing, TooWideScoreRunsPastColumn80OntoTheNextRow) {
    Headless h;
    h.console.moveCursor(1, 72);
    // Eleven characters start in column 72: nine reach column 80 and "00" goes to row 2, so the
    // line end leads to row 3.
    h.console.putNumberUsing("#########", 1000000000);
    EXPECT_EQ(textAt(h.console.screen(), 1, 72, 9), "%10000000");
    EXPECT_EQ(textAt(h.console.screen(), 2, 1, 3), "00 ") << dump(h.console.screen());
    EXPECT_EQ(h.console.screen().cursorRow(), 3);
}

TEST(PutNumberUsing, LevelFieldEndsInItsLastColumn) {
    Headless h;
    h.console.moveCursor(2, 7);
    h.console.putNumberUsing("##########", 3);
    EXPECT_EQ(textAt(h.console.screen(), 2, 7, 10), "         3");
    EXPECT_EQ(h.console.screen().cursorRow(), 3);
}

TEST(RandomUnit, SameSequenceOnEveryRun) {
    const float expected[] = {11837123, 8949370, 9722709, 4858052, 5065847, 12997982};
    const double shown[] = {0.7055475, 0.5334240, 0.5795186, 0.2895625, 0.3019480, 0.7747401};
    for (int run = 0; run < 2; ++run) {
        Headless h;
        for (int i = 0; i < 6; ++i) {
            const float r = h.console.randomUnit();
            // Exact comparison holds because a float keeps every integer below 2^24, and dividing
            // by a power of two loses nothing.
            EXPECT_EQ(r, expected[i] / 16777216.0f) << i;
            EXPECT_NEAR(r, shown[i], 5e-8) << i;
        }
    }
}

TEST(RandomUnit, StaysBelowOne) {
    Headless h;
    // The loop variable only sets the number of draws, about 173,000.
    for (int i = 0; i < 1 << 24; i += 97) {
        const float r = h.console.randomUnit();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(roundHalfEven(0.5 * -5), -2);
    // 0.25 * 78 + 1 is exactly 20.5 and goes down to 20, while 59.5 on the next line goes up to
    // 60.
    EXPECT_EQ(roundHalfEven(0.25f * 78.0f + 1.0f), 20);
    EXPECT_EQ(roundHalfEven(0.75f * 78.0f + 1.0f), 60);
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-3.5), -4);
    EXPECT_EQ(roundHalfEven(2.4999), 2);
}

} // namespace
} // namespace zendrak::test
