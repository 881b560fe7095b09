// The text field GGETS and CLEAR_KBUF, driven through the BIOS keyboard buffer.
#include <string>
#include <vector>

#include "editor/input.h"
#include "tests/support/editortest.h"

namespace {

using namespace kbtest;

constexpr int FX = 104, FY = 96; // the file-name field on the lower status line

// An empty keys list stands for a longer run of letters that the test feeds itself, so each filled
// list must hold its own ending key, Enter or Esc, or GGETS would go on waiting.
struct Typing {
    const char *name;
    int len;
    const char *before;          // the buffer before the call
    std::vector<uint16_t> keys;  // the last one ends the input
    int result;
    const char *after;
};

// The result counts the characters kept, not the keys pressed: with length 1, the keys 1, 2,
// Backspace, 3 give 1 and "3", because the refused 2 left nothing for Backspace to take and it
// removed the 1. Enter at once gives 0 although the old text stays in the buffer.
const Typing CASES[] = {
    {"digits", 3, "", {ch('1'), ch('2'), K_ENTER}, 2, "12"},
    {"len_1_refuses_a_second_digit", 1, "", {ch('1'), ch('2'), K_ENTER}, 1, "1"},
    {"backspace_after_the_refused_digit", 1, "", {ch('1'), ch('2'), K_BACKSPACE, ch('3'), K_ENTER}, 1, "3"},
    {"enter_at_once_keeps_the_buffer", 15, "k120.cod", {K_ENTER}, 0, "k120.cod"},
    {"typing_overwrites_from_the_start", 15, "k120.cod", {ch('a'), K_ENTER}, 1, "a"},
    {"tilde_refused_brace_taken", 15, "", {ch('~'), ch('}'), ch('~'), K_ENTER}, 1, "}"},
    {"blank_taken", 15, "", {ch(' '), ch('x'), K_ENTER}, 2, " x"},
    {"del_high_and_control_characters_refused", 15, "",
     {ch('a'), 0x537F, 0x0082, 0x00E1, K_TAB, 0x0001, ch('b'), K_ENTER}, 2, "ab"},
    {"extended_keys_do_nothing", 15, "",
     {ch('a'), K_LEFT, K_LEFT | GREY, 0x3B00 /* F1 */, 0x5300 /* Del */, ch('b'), K_ENTER}, 2, "ab"},
    {"backspace_on_an_empty_field", 15, "old", {K_BACKSPACE, K_BACKSPACE, ch('n'), K_ENTER}, 1, "n"},
    {"backspace_takes_the_last_back", 15, "", {ch('a'), ch('b'), ch('c'), K_BACKSPACE, K_BACKSPACE, ch('d'), K_ENTER}, 2, "ad"},
    {"the_limit", 15, "", {}, 15, "abcdefghijklmno"},
    {"esc_returns_minus_1_and_keeps_what_was_typed", 15, "old", {ch('a'), ch('b'), K_ESC}, -1, "ab"},
    {"esc_at_once", 15, "old", {K_ESC}, -1, "old"},
};

class Ggets : public EditorTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor_screen(&CONFIG_K128C, GetParam());
    }
};

TEST_P(Ggets, TakesPrintableCharactersUpToItsLength) {
    for (const Typing &t : CASES) {
        SCOPED_TRACE(t.name);
        char buf[300];
        // The filler makes a write past the field visible. snprintf replaces only the old text and
        // its zero, so with length 3 the byte at index 4 must still be '#' after the call.
        memset(buf, '#', sizeof buf);
        snprintf(buf, sizeof buf, "%s", t.before);
        KeyFeed feed;
        // Nineteen letters go in for a length of 15: a to o are stored, p to s are refused, and
        // Enter still has to be read.
        if (t.keys.empty()) feed.text("abcdefghijklmnopqrs").keys({K_ENTER});
        for (uint16_t k : t.keys) feed.keys({k});
        EXPECT_EQ(GGETS(FX, FY, buf, INT16(t.len)), t.result);
        EXPECT_STREQ(buf, t.after);
        EXPECT_EQ(buf[t.len + 1], '#') << "written beyond the field"; // LEN characters and a zero at most
        // Refused keys must be taken out of the feed too; a call that ended early would leave some
        // behind.
        EXPECT_TRUE(feed.used_up());
    }
}

// The underline under place N of the field: lit pixels from x to x + 8 on the row
// below the field.
bool underline_at(int n) {
    // Nine pixels are checked, so neighbouring places share one: place 0 covers 104 to 112 and
    // place 1 covers 112 to 120.
    for (int x = FX + 8 * n; x <= FX + 8 * n + 8; x++)
        if (pixel(x, FY + 8) != lit()) return false;
    return true;
}

bool no_underline() {
    // The scan runs from 96 to 239, one place to the left of the field and past the underline of
    // place 15, which ends at 232.
    for (int x = FX - 8; x < FX + 8 * 17; x++)
        if (pixel(x, FY + 8) != 0) return false;
    return true;
}

TEST_P(Ggets, ShowsAGreyFieldTheCharactersAndAnUnderlineCursor) {
    char buf[300] = "";
    KeyFeed feed;
    // The whole script is set up before GGETS is called, since the call returns only at the final
    // Enter; the probes look at the screen between the keys.
    feed.probe([&] {
            EXPECT_TRUE(underline_at(0));
            if (!on_hercules()) {
                EXPECT_EQ(bar_length(FX, FY, 7), 15);
            }
        })
        .text("k1")
        .probe([&] {
            EXPECT_EQ(read_line(FX, FY, 15), "k1");
            EXPECT_TRUE(underline_at(2));
            EXPECT_FALSE(underline_at(0));
        })
        .keys({K_BACKSPACE})
        .probe([&] {
            EXPECT_EQ(read_line(FX, FY, 15), "k");
            EXPECT_TRUE(underline_at(1));
            EXPECT_FALSE(underline_at(2));
            if (!on_hercules()) { // the place erased is grey again
                EXPECT_EQ(bar_length(FX, FY, 7), 15);
            }
        })
        .keys({K_ENTER});
    EXPECT_EQ(GGETS(FX, FY, buf, 15), 1);
    EXPECT_TRUE(no_underline());
    EXPECT_EQ(read_line(FX, FY, 15), "k");
}

TEST_P(Ggets, LeavesTheLineWriteModeXor) {
    char buf[300] = "";
    KeyFeed feed;
    feed.keys({K_ESC});
    EXPECT_EQ(GGETS(FX, FY, buf, 15), -1);
    // a line drawn twice in XOR mode leaves nothing behind
    GFX_SETCOLOR(15);
    // The first drawing would light the pixel in copy mode as well. Only the second tells the
    // modes apart: XOR turns 15 back to 0, while copy would leave it lit.
    D_RECT(300, 400, 200);
    EXPECT_EQ(pixel(350, 200), lit());
    D_RECT(300, 400, 200);
    EXPECT_EQ(pixel(350, 200), 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, Ggets, ::testing::Values("vga", "hercules"));

TEST(ClearKbuf, DropsEveryWaitingKeystroke) {
    fresh_machine(&CONFIG_K128C);
    for (uint16_t w : {uint16_t(0x1E61), uint16_t(0x4800), uint16_t(0x011B)}) sim::kbd_buffer_store(w);
    ASSERT_EQ(sim::kbd_buffer_count(), 3);
    CLEAR_KBUF();
    EXPECT_EQ(sim::kbd_buffer_count(), 0);
    CLEAR_KBUF(); // nothing waiting: returns at once
    EXPECT_EQ(sim::kbd_buffer_count(), 0);
}

} // namespace
