// The program's own formatter and the text road of PRINTG.
#include <string>

#include "model/layout.h"
#include "screen/draw.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

// Runs the formatter PRINTATR over a table of cases, comparing both its return value and the
// global REALSTR with the expected text. Separate tests cover its length limit, the number
// converters and the remainder function. The last tests set NOW_TEXT so that PRINTG writes to the
// text screen, and read the rows back to see where the characters landed.
struct Format {
    const char *name;
    // Called inside the test, not when the table is built, so REALSTR still holds this case's text
    // when it is compared.
    std::string (*run)();
    const char *expected;
};
void PrintTo(const Format &c, std::ostream *os) { *os << c.name; }

std::string atr(const char *a) { return PRINTATR(a); }

class PrintatrFormats : public ::testing::TestWithParam<Format> {};

TEST_P(PrintatrFormats, BuildsRealstr) {
    const Format &c = GetParam();
    std::string got = c.run();
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(std::string(REALSTR), c.expected);
}

// Numbers are taken as 16 bits, so 65535 prints as -1. An unknown conversion loses its percent
// sign and the one character after it and uses up no argument: "%2x" drops "%2" and copies "x",
// and "%u%d" with 7 prints "7".
INSTANTIATE_TEST_SUITE_P(
    Text, PrintatrFormats,
    ::testing::Values(
        Format{"d_zero", [] { return std::string(PRINTATR("%d", 0)); }, "0"},
        Format{"d_max", [] { return std::string(PRINTATR("%d", 32767)); }, "32767"},
        Format{"d_negative", [] { return std::string(PRINTATR("%d", -3)); }, "-3"},
        Format{"d_min", [] { return std::string(PRINTATR("%d", -32768)); }, "-32768"},
        Format{"d_16_bits", [] { return std::string(PRINTATR("%d", 65535)); }, "-1"},
        Format{"x_four_digits", [] { return std::string(PRINTATR("%x", 26)); }, "001A"},
        Format{"x_negative", [] { return std::string(PRINTATR("%x", -2)); }, "FFFE"},
        Format{"width_dropped", [] { return std::string(PRINTATR("%2x", 5)); }, "x"},
        Format{"unknown_takes_no_argument", [] { return std::string(PRINTATR("%u%d", 7)); }, "7"},
        Format{"percent_percent_is_dropped", [] { return std::string(PRINTATR("a%%b")); }, "ab"},
        Format{"c_and_s", [] { return std::string(PRINTATR("%c=%s", 'K', "ey")); }, "K=ey"},
        Format{"four_arguments", [] { return std::string(PRINTATR("%d %d %d %d", 1, 2, 3, 4)); }, "1 2 3 4"},
        Format{"fifth_conversion_writes_nothing",
               [] { return std::string(PRINTATR("%d%d%d%d%d.", 1, 2, 3, 4)); }, "1234."},
        Format{"backslash_copies_next", [] { return atr("a\\%d\\\\b"); }, "a%d\\b"},
        Format{"percent_at_end", [] { return atr("ab%"); }, "ab"},
        Format{"backslash_at_end", [] { return atr("ab\\"); }, "ab"},
        Format{"key_error", [] { return std::string(PRINTATR("Key error at = %d", 3)); }, "Key error at = 3"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Printatr, StaysWithin79Characters) {
    std::string longer(100, 'a');
    EXPECT_EQ(std::string(PRINTATR(longer.c_str())), std::string(79, 'a'));
    std::string arg(120, 'b');
    // The limit counts the whole result, not one argument: 2 characters of format leave room for
    // 77 of the 120.
    EXPECT_EQ(std::string(PRINTATR("xy%s", arg.c_str())), "xy" + std::string(77, 'b'));
    EXPECT_EQ(REALSTR[79], 0);
}

TEST(Cond, DecimalAndHex) {
    char b[8];
    COND(-1234, b);
    EXPECT_STREQ(b, "-1234");
    // The buffer is reused, so CONDX must end its text itself; without the terminator "007F4"
    // would remain from "-1234".
    CONDX(0x7F, b);
    EXPECT_STREQ(b, "007F");
}

TEST(Module, TruncatesTowardZero) {
    EXPECT_EQ(MODULE(7, 3), 1);
    // The result takes the sign of the dividend: -7 is -2 * 3 - 1.
    EXPECT_EQ(MODULE(-7, 3), -1);
    EXPECT_EQ(MODULE(7, -3), 1);
    EXPECT_EQ(MODULE(5, 0), 5); // no fault on a zero divisor
}

using PrintgText = SimTest;

TEST_F(PrintgText, StatusLinesLandOnRowsOneAndTwo) {
    NOW_TEXT = 1;
    TEXT_CLEAR();
    PRINTG(0, -18, "Program %s", 7, "upper");
    PRINTG(0, -10, "Key = %d", 7, 12);
    // x = 16 is the third character place, so "  5|" replaces the "y = " of "Key = 12" and gives
    // "Ke  5|12".
    PRINTG(16, -10, "%3d|", 7, 5); // the text road formats with widths; column 3
    EXPECT_EQ(text_row(1).substr(0, 14), "Program upper ");
    EXPECT_EQ(text_row(2).substr(0, 8), "Ke  5|12");
    EXPECT_EQ(text_row(3), std::string(80, ' '));
}

TEST_F(PrintgText, ShorterTextLeavesTheEndOfALongerOne) {
    NOW_TEXT = 1;
    TEXT_CLEAR();
    PRINTG(0, -10, "Key error at = %d", 7, 1);
    PRINTG(0, -10, "Error code %d", 7, -1);
    // The text road clears nothing behind the new text: its 13 characters leave the last three of
    // "Key error at = 1", which are "= 1".
    EXPECT_EQ(text_row(2).substr(0, 17), "Error code -1= 1 ");
}

} // namespace
