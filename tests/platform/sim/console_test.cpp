// The DOS console: key input from the BIOS buffer with DOS's two-character rule
// for extended keys, the 80 x 25 text screen and its mirror on standard output.
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/bios.h"
#include "platform/sim/console.h"
#include "platform/sim/dos.h"
#include "platform/sim/machine.h"
#include "platform/sim/testapi.h"
#include "tests/platform/sim/devicetest.h"

namespace {

// Drives the console through DOS_, BIOS_ and sim calls and reads the result back from the
// simulated screen, the BIOS cursor word or a mirror string. The fixture attaches a Plain mirror
// to its own string after the base class has reset the machine, and the tests of the mirror
// compare the whole text gathered there. It detaches the mirror again in TearDown, because the
// simulator holds a pointer into a fixture object that is destroyed after its test. Two tests
// switch the same string to Terminal mode.
class Console : public devtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        sim::text_set_mirror(sim::MirrorMode::Plain, &mirror);
    }
    void TearDown() override {
        sim::text_set_mirror(sim::MirrorMode::Plain, nullptr);
        DeviceTest::TearDown();
    }
    std::string mirror;
};

// Each word holds the scan code in its high byte and the character in its low byte. A low byte of
// 0, or of 0xE0 or 0xF0 beside a nonzero scan code, is read as 0 and then the scan code: 0x48E0
// gives 0, 0x48. With scan code 0 the low byte stands as it is, so 0x00E0 gives 0xE0.
TEST_F(Console, GetchGivesExtendedKeysAsZeroThenTheScanCode) {
    struct Case {
        uint16_t word;
        std::vector<uint8_t> chars;
    } cases[] = {
        {0x1E61, {'a'}},        {0x1C0D, {0x0D}},       {0x3B00, {0, 0x3B}}, // F1
        {0x48E0, {0, 0x48}},    // gray Up
        {0xE00D, {0x0D}},       // gray Enter: a character
        {0x4CF0, {0, 0x4C}},    // the BIOS's fill-in for keypad 5
        {0x0041, {0x41}},       // Alt+keypad 65
        {0x00E0, {0xE0}},       // Alt+keypad 224: a character, not a gray key
        {0x8500, {0, 0x85}},    // F11
    };
    for (const auto &c : cases) {
        ASSERT_EQ(BIOS_KBD_STORE(c.word), 0);
        std::vector<uint8_t> got;
        for (size_t i = 0; i < c.chars.size(); i++) {
            // Asked before each character, so between the two halves of an extended key the
            // pending scan code must count as waiting input.
            EXPECT_EQ(DOS_KBHIT(), -1) << std::hex << c.word;
            got.push_back(DOS_GETCH());
        }
        EXPECT_EQ(got, c.chars) << std::hex << c.word;
        // Nothing may be left over, or the next case would read this key's remainder first.
        EXPECT_EQ(DOS_KBHIT(), 0) << std::hex << c.word;
    }
}

TEST_F(Console, GetchWaitsForAKeyFromTheKeyboard) {
    // Nothing else in the test moves machine time to this point, so DOS_GETCH itself must let time
    // run while it waits.
    sim::schedule(300 * sim::MS, [] { send({0xE0, 0x75}); }); // gray Up in set 2
    EXPECT_EQ(DOS_GETCH(), 0);
    EXPECT_GE(sim::now(), 300 * sim::MS);
    EXPECT_EQ(DOS_GETCH(), 0x48);
}

TEST_F(Console, TextGoesToTheScreenAtTheCursor) {
    // DOS_PUTS adds its own carriage return before the line feed; the second one is harmless with
    // the cursor already at column 0.
    DOS_PUTS("Hello\r\nWorld");
    EXPECT_EQ(sim::text_row(0), "Hello");
    EXPECT_EQ(sim::text_row(1), "World");
    EXPECT_EQ(sim::text_cursor_row(), 1);
    EXPECT_EQ(sim::text_cursor_col(), 5);
    BIOS_SET_CURSOR(10, 70);
    DOS_PUTS("x");
    // The row text keeps leading blanks and drops trailing ones.
    EXPECT_EQ(sim::text_row(10), std::string(70, ' ') + "x");
    EXPECT_EQ(PEEKW(0x40, 0x50), (10 << 8) | 71); // the BIOS cursor of page 0
}

// Tab example: a fills column 0, the tab moves to 8, b leaves the cursor at 9, the next tab moves
// to 16, and c leaves it at 17.
TEST_F(Console, ControlCharacters) {
    struct Case {
        const char *what, *text, *row0, *row1;
        int row, col;
    } cases[] = {
        {"line feed keeps the column", "ab\ncd", "ab", "  cd", 1, 4},
        {"carriage return", "abc\rX", "Xbc", "", 0, 1},
        {"backspace moves back without erasing", "abc\b\bX", "aXc", "", 0, 2},
        {"backspace stops at column 0", "\b\bX", "X", "", 0, 1},
        {"tab to the next multiple of 8", "a\tb\tc", "a       b       c", "", 0, 17},
        {"bell shows nothing", "a\ab", "ab", "", 0, 2},
    };
    for (const Case &c : cases) {
        sim::reset_with_env({});
        // DOS_PUTS would turn the line feed into a carriage return and line feed, and the first
        // case could not show that the column is kept.
        sim::console_write(c.text, strlen(c.text)); // raw bytes, as a write to handle 1
        EXPECT_EQ(sim::text_row(0), c.row0) << c.what;
        EXPECT_EQ(sim::text_row(1), c.row1) << c.what;
        EXPECT_EQ(sim::text_cursor_row(), c.row) << c.what;
        EXPECT_EQ(sim::text_cursor_col(), c.col) << c.what;
    }
}

TEST_F(Console, StandardOutputWritesANewLineAsCarriageReturnAndLineFeed) {
    DOS_PUTS("ab\ncd\n");
    EXPECT_EQ(sim::text_row(0), "ab");
    EXPECT_EQ(sim::text_row(1), "cd");
    EXPECT_EQ(sim::text_cursor_row(), 2);
    EXPECT_EQ(sim::text_cursor_col(), 0);
}

TEST_F(Console, LongLinesWrapAndTheBottomLineScrolls) {
    DOS_PUTS(std::string(85, 'x').c_str());
    EXPECT_EQ(sim::text_row(0), std::string(80, 'x'));
    EXPECT_EQ(sim::text_row(1), "xxxxx");
    BIOS_CLEAR_TEXT();
    for (int i = 0; i < 26; i++) {
        char line[16];
        snprintf(line, sizeof line, "line %d\r\n", i);
        DOS_PUTS(line);
    }
    // 26 lines and the cursor on a new one: the first two scrolled away.
    EXPECT_EQ(sim::text_row(0), "line 2");
    EXPECT_EQ(sim::text_row(23), "line 25");
    EXPECT_EQ(sim::text_row(24), "");
    EXPECT_EQ(sim::text_cursor_row(), 24);
}

TEST_F(Console, ClearTextBlanksTheScreenAndHomesTheCursor) {
    DOS_PUTS("abc\r\ndef");
    BIOS_CLEAR_TEXT();
    for (const std::string &row : sim::screen_rows()) EXPECT_EQ(row, "");
    EXPECT_EQ(sim::text_cursor_row(), 0);
    EXPECT_EQ(sim::text_cursor_col(), 0);
    EXPECT_EQ(sim::text_attr(12, 40), sim::TEXT_ATTR_NORMAL);
}

TEST_F(Console, ScrollWindowMovesOnlyTheWindow) {
    for (int r = 0; r < 4; r++) {
        BIOS_SET_CURSOR(UINT8(r), 0);
        DOS_PUTS(std::string(10, char('a' + r)).c_str());
    }
    // Scrolls by one line inside rows 1 to 3, columns 2 to 5. Row 1 keeps its outer b's and takes
    // cccc from row 2, and the freed cells of row 3 become blanks with attribute 0x1F.
    sim::text_scroll_up(1, 0x1F, 1, 2, 3, 5);
    EXPECT_EQ(sim::text_row(0), "aaaaaaaaaa");
    EXPECT_EQ(sim::text_row(1), "bbccccbbbb");
    EXPECT_EQ(sim::text_row(2), "ccddddcccc");
    EXPECT_EQ(sim::text_row(3), "dd    dddd");
    EXPECT_EQ(sim::text_attr(3, 3), 0x1F);
    EXPECT_EQ(sim::text_attr(3, 6), sim::TEXT_ATTR_NORMAL);
}

// The batch run's status lines: two rows written over and over with cursor moves.
TEST_F(Console, PlainMirrorGivesEachStatusLineALineOfItsOwn) {
    BIOS_CLEAR_TEXT();
    BIOS_SET_CURSOR(0, 0);
    DOS_PUTS("Program .....      ");
    BIOS_SET_CURSOR(1, 0);
    DOS_PUTS("Key = 1");
    BIOS_SET_CURSOR(1, 0);
    DOS_PUTS("Key = 2");
    BIOS_SET_CURSOR(1, 0);
    BIOS_SET_CURSOR(0, 0); // a move after a move adds no empty line
    DOS_PUTS("Program OK      \a");
    BIOS_CLEAR_TEXT();
    DOS_PUTS("File x not found in program procedure\n");
    // A cursor move or clear ends the mirrored line only if it has text, so the opening clear adds
    // nothing. The bell is left out here, while the Terminal mirror passes it on.
    EXPECT_EQ(mirror,
              "Program .....      \nKey = 1\nKey = 2\nProgram OK      \nFile x not found in program procedure\n");
    EXPECT_EQ(sim::text_row(0), "File x not found in program procedure");
}

TEST_F(Console, PlainMirrorEndsTheLastLineAtPowerOff) {
    DOS_PUTS("Key = 3");
    sim::power_off();
    EXPECT_EQ(mirror, "Key = 3\n");
}

TEST_F(Console, PlainMirrorEndsAWrappedLine) {
    DOS_PUTS((std::string(80, 'x') + "y").c_str());
    EXPECT_EQ(mirror, std::string(80, 'x') + "\ny");
}

TEST_F(Console, TerminalMirrorPositionsTheCursor) {
    sim::text_set_mirror(sim::MirrorMode::Terminal, &mirror);
    BIOS_CLEAR_TEXT();
    BIOS_SET_CURSOR(1, 0);
    DOS_PUTS("Key = 1\a");
    BIOS_SET_CURSOR(1, 6);
    DOS_PUTS("2");
    // The escape sequence counts rows and columns from 1, so cursor (1, 6) becomes 2;7.
    EXPECT_EQ(mirror, "\x1b[H\x1b[2J\x1b[2;1HKey = 1\a\x1b[2;7H2");
    EXPECT_EQ(sim::text_row(1), "Key = 2");
}

TEST_F(Console, TerminalMirrorShowsNothingWhileAGraphicsModeIs) {
    sim::text_set_mirror(sim::MirrorMode::Terminal, &mirror);
    sim::text_set_shown(false);
    DOS_PUTS("hidden");
    EXPECT_EQ(mirror, "");
    // Hiding stops the mirror alone; the text screen still takes the characters.
    EXPECT_EQ(sim::text_row(0), "hidden");
}

} // namespace
