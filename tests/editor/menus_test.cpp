// The menus, the grid cursor and SELECT_WHICH, driven through the BIOS keyboard
// buffer on both displays and in all five builds.
#include <string>
#include <vector>

#include "editor/help.h"
#include "editor/menus.h"
#include "platform/gfx/adapters.h"
#include "platform/sim/machine.h"
#include "tests/support/editortest.h"
#include "tests/support/hostfiles.h"

namespace {

using namespace kbtest;

struct Build {
    const KBCONFIG *cfg;
    const char *display;
};

std::vector<Build> all_builds() {
    std::vector<Build> b;
    for (const KBCONFIG *cfg : all_configs())
        for (const char *d : {"vga", "hercules"}) b.push_back({cfg, d});
    return b;
}

std::string build_name(const ::testing::TestParamInfo<Build> &info) {
    return std::string(info.param.cfg->NAME) + "_" + info.param.display;
}

class Menus : public EditorTest, public ::testing::WithParamInterface<Build> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor_screen(GetParam().cfg, GetParam().display);
        initial = screen();
    }
    Area initial;
};

// ---- the grid cursor -----------------------------------------------------------------------

// Column and row counted from the end when negative (-1: the last).
struct Move {
    const char *name;
    std::vector<uint16_t> keys;
    int col, row;
};

const Move MOVES[] = {
    {"up_and_left_on_key_1", {K_UP, K_LEFT}, 0, 0},
    {"right_stops_at_the_row_end", std::vector<uint16_t>(25, K_RIGHT), -1, 0},
    {"down_stops_at_the_last_row", std::vector<uint16_t>(10, K_DOWN), 0, -1},
    {"end_is_the_last_key", {K_END}, -1, -1},
    {"home_after_end", {K_END, K_HOME}, 0, 0},
    {"left_does_not_wrap_to_the_row_above", {K_DOWN, K_LEFT}, 0, 1},
    {"up_from_the_first_column", {K_DOWN, K_DOWN, K_UP}, 0, 1},
    {"right_does_not_wrap_to_the_next_row", {K_END, K_UP, K_RIGHT}, -1, -2},
    {"grey_cursor_keys", {K_RIGHT | GREY, K_DOWN | GREY, K_RIGHT | GREY, K_LEFT | GREY}, 1, 1},
    {"grey_home_and_end", {K_END | GREY, K_LEFT, K_HOME | GREY, K_RIGHT}, 1, 0},
    {"other_keys_do_nothing", {ch('a'), 0x3B00 /* F1 */, K_TAB, K_RIGHT}, 1, 0},
};

TEST_P(Menus, CursorKeysMoveTheGridCursorWithinTheGrid) {
    for (const Move &m : MOVES) {
        SCOPED_TRACE(m.name);
        INIT_MENUS();
        KeyFeed feed;
        for (uint16_t k : m.keys) feed.keys({k});
        feed.keys({K_ESC});
        EXPECT_EQ(SELECT_WHICH(), 27);
        EXPECT_EQ(CURX, m.col < 0 ? XMAX + m.col : m.col);
        EXPECT_EQ(CURY, m.row < 0 ? YMAX + m.row : m.row);
        EXPECT_EQ(LLASTX, X1 + CURX * XOFF);
        EXPECT_EQ(LLASTY, Y1 + CURY * YOFF);
        EXPECT_EQ(LASTX, LLASTX);
        EXPECT_EQ(LASTY, LLASTY);
        // The cells the cursor passed are clean again, the last one too.
        EXPECT_TRUE(screen() == initial);
    }
}

TEST_P(Menus, EnterAndEscReturnWithoutHighlight) {
    for (uint16_t key : {K_ENTER, uint16_t(0xE00D) /* keypad Enter */, K_ESC}) {
        KeyFeed feed;
        feed.keys({K_DOWN, key});
        EXPECT_EQ(SELECT_WHICH(), (key & 0xFF) == 0x1B ? 27 : 13);
        EXPECT_TRUE(screen() == initial);
    }
}

TEST_P(Menus, TheCurrentCellIsShownInvertedWhileWaiting) {
    Area clean0 = cell(0, 0), clean1 = cell(1, 0);
    KeyFeed feed;
    feed.probe([&] { EXPECT_TRUE(cell(0, 0) == inverted(clean0)); })
        .keys({K_RIGHT})
        .probe([&] {
            EXPECT_TRUE(cell(1, 0) == inverted(clean1));
            // key 1 clean again, but for its right edge, which key 2's cell shares
            Area got = cell(0, 0);
            for (int y = 0; y <= YOFF; y++)
                for (int x = 0; x < XOFF; x++) {
                    size_t i = size_t(y * (XOFF + 1) + x);
                    ASSERT_EQ(got.values[i], clean0.values[i]) << x << "," << y;
                }
        })
        .keys({K_ESC});
    EXPECT_EQ(SELECT_WHICH(), 27);
    EXPECT_TRUE(feed.used_up());
}

TEST_P(Menus, IncCurrentStepsRowByRowAndStopsOnTheLastRow) {
    const struct {
        int col, row, want_col, want_row;
    } steps[] = {{0, 0, 1, 0}, {-1, 0, 0, 1}, {-1, -2, 0, -1}, {-1, -1, 0, -1}, {3, -1, 4, -1}};
    for (auto &s : steps) {
        CURX = INT16(s.col < 0 ? XMAX + s.col : s.col);
        CURY = INT16(s.row < 0 ? YMAX + s.row : s.row);
        INC_CURRENT();
        EXPECT_EQ(CURX, s.want_col < 0 ? XMAX + s.want_col : s.want_col);
        EXPECT_EQ(CURY, s.want_row < 0 ? YMAX + s.want_row : s.want_row);
        EXPECT_EQ(LLASTX, X1 + CURX * XOFF);
        EXPECT_EQ(LLASTY, Y1 + CURY * YOFF);
    }
    EXPECT_TRUE(screen() == initial); // nothing drawn
}

// ---- the menus ---------------------------------------------------------------------------

// Item J (1-based) of the File menu or the Edit menu: its text place.
int item_x(bool file) { return file ? 36 : 188; }
int item_y(int j) { return 17 + 8 * (j - 1); }

// The item's bar: light grey on a colour display or inverted on Hercules when the
// item is highlighted, the background when it is plain. The bar starts at the
// character column that holds the text's x, 4 pixels before the text: those pixels
// show the bar alone.
bool item_bar_is(bool file, int j, int value) {
    for (int y = item_y(j); y < item_y(j) + 8; y++)
        for (int x = item_x(file) - 4; x < item_x(file); x++)
            if (pixel(x, y) != value) return false;
    return true;
}

bool item_lit(bool file, int j) { return item_bar_is(file, j, on_hercules() ? 1 : 7); }
bool item_plain(bool file, int j) { return item_bar_is(file, j, 0); }

TEST_P(Menus, AltFOpensTheFileMenuWithItem1Highlighted) {
    Area clean0 = cell(0, 0);
    KeyFeed feed;
    feed.keys({K_ALT_F})
        .probe([&] {
            EXPECT_EQ(INFILEBLOCK, 1);
            EXPECT_EQ(INEDITBLOCK, 0);
            EXPECT_EQ(LASTITEM, 1);
            EXPECT_TRUE(item_lit(true, 1));
            for (int j = 2; j <= 5; j++) EXPECT_TRUE(item_plain(true, j)) << j;
            if (!on_hercules()) {
                EXPECT_EQ(read_line(36, 17, 18), "Open        ALT-O");
                EXPECT_EQ(pixel(28, 13), 14); // the yellow frame's corners
                EXPECT_EQ(pixel(180, 61), 14);
            }
            EXPECT_EQ(read_line(36, 49, 18), "Quit        ALT-X");
            EXPECT_TRUE(cell(0, 0) == clean0); // the grid cursor is not highlighted
        })
        .keys({K_ESC, K_ESC});
    EXPECT_EQ(SELECT_WHICH(), 27);
    EXPECT_TRUE(feed.used_up());
}

TEST_P(Menus, UpAndDownMoveTheHighlightWithoutWrapping) {
    KeyFeed feed;
    feed.keys({K_ALT_F, K_UP})
        .probe([&] {
            EXPECT_EQ(LASTITEM, 1);
            EXPECT_TRUE(item_lit(true, 1));
        })
        .keys({K_DOWN})
        .probe([&] {
            EXPECT_EQ(LASTITEM, 2);
            EXPECT_TRUE(item_plain(true, 1));
            EXPECT_TRUE(item_lit(true, 2));
        })
        .keys({K_DOWN, K_DOWN | GREY, K_DOWN, K_DOWN, K_DOWN, K_LEFT, K_RIGHT})
        .probe([&] {
            EXPECT_EQ(LASTITEM, 5);
            EXPECT_TRUE(item_lit(true, 5));
            for (int j = 1; j <= 4; j++) EXPECT_TRUE(item_plain(true, j)) << j;
            EXPECT_EQ(CURX, 0); // Left and Right did not reach the grid
        })
        .keys({K_ALT_E});
    for (int i = 0; i < 9; i++) feed.keys({K_DOWN});
    feed.probe([&] {
            EXPECT_EQ(LASTITEM, 7);
            EXPECT_TRUE(item_lit(false, 7));
        })
        .keys({K_UP | GREY})
        .probe([&] { EXPECT_EQ(LASTITEM, 6); })
        .keys({K_ENTER});
    EXPECT_EQ(SELECT_WHICH(), 6);
    EXPECT_EQ(INEDITBLOCK, 1); // Enter leaves the menu open for its command
    EXPECT_TRUE(item_lit(false, 6));
    CLEAR_LAST();
    EXPECT_EQ(INEDITBLOCK, 0);
    EXPECT_TRUE(screen() == initial);
}

TEST_P(Menus, AltEAndAltFExchangeTheMenus) {
    KeyFeed feed;
    feed.keys({K_ALT_F, K_DOWN, K_ALT_E})
        .probe([&] {
            EXPECT_EQ(INFILEBLOCK, 0);
            EXPECT_EQ(INEDITBLOCK, 1);
            EXPECT_EQ(LASTITEM, 1);
            EXPECT_TRUE(item_lit(false, 1));
            // the File menu is gone where the Edit menu does not cover it
            for (int y = 13; y <= 69; y++)
                for (int x = 24; x < 180; x++) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
            EXPECT_EQ(read_line(188, 65, 26), "Null Key define     ALT_N");
        })
        .keys({K_DOWN, K_ALT_E})
        .probe([&] {
            EXPECT_EQ(LASTITEM, 1); // a repeated ALT-E starts again at item 1
            EXPECT_TRUE(item_lit(false, 1));
            EXPECT_TRUE(item_plain(false, 2));
        })
        .keys({K_ALT_F})
        .probe([&] {
            EXPECT_EQ(INFILEBLOCK, 1);
            EXPECT_EQ(INEDITBLOCK, 0);
            EXPECT_TRUE(item_lit(true, 1));
            for (int y = 13; y <= 85; y++)
                for (int x = 184; x < 420; x++) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
        })
        .keys({K_ESC})
        .probe([&] {
            EXPECT_EQ(INFILEBLOCK, 0);
            EXPECT_EQ(INEDITBLOCK, 0);
        })
        .keys({K_ESC});
    EXPECT_EQ(SELECT_WHICH(), 27);
    EXPECT_TRUE(feed.used_up());
    EXPECT_TRUE(screen() == initial);
}

TEST_P(Menus, EscClosesTheMenuAndHighlightsTheCursorAgain) {
    Area clean0 = cell(0, 0);
    KeyFeed feed;
    feed.keys({K_ALT_E, K_DOWN, K_ESC})
        .probe([&] {
            EXPECT_EQ(INEDITBLOCK, 0);
            EXPECT_TRUE(cell(0, 0) == inverted(clean0));
            Area top = grab(0, 0, screen_w() - 1, Y1 - 1), want = initial;
            want.values.resize(top.values.size());
            EXPECT_TRUE(top.values == want.values); // the menu is gone, the bar stays
        })
        .keys({K_RIGHT, K_ESC});
    EXPECT_EQ(SELECT_WHICH(), 27);
    EXPECT_EQ(CURX, 1); // back in grid mode
}

// ---- shortcuts --------------------------------------------------------------------------

const struct {
    uint16_t key;
    int letter;
} SHORTCUTS[] = {{K_ALT_C, 'C'}, {K_ALT_K, 'K'}, {K_ALT_L, 'L'}, {K_ALT_N, 'N'}, {K_ALT_O, 'O'}, {K_ALT_P, 'P'},
                 {K_ALT_S, 'S'}, {K_ALT_T, 'T'}, {K_ALT_U, 'U'}, {K_ALT_Y, 'Y'}, {K_ALT_Z, 'Z'}};

TEST_P(Menus, ShortcutsReturnTheirLetterWithoutHighlight) {
    for (auto &s : SHORTCUTS) {
        SCOPED_TRACE(s.letter);
        KeyFeed feed;
        feed.keys({s.key});
        EXPECT_EQ(SELECT_WHICH(), s.letter);
        EXPECT_TRUE(screen() == initial);
    }
}

TEST_P(Menus, AShortcutClosesTheOpenMenuBeforeItsCommand) {
    for (auto &s : SHORTCUTS) {
        SCOPED_TRACE(s.letter);
        KeyFeed feed;
        feed.keys({s.letter % 2 ? K_ALT_F : K_ALT_E, K_DOWN, s.key});
        EXPECT_EQ(SELECT_WHICH(), s.letter);
        EXPECT_EQ(INFILEBLOCK, 0);
        EXPECT_EQ(INEDITBLOCK, 0);
        EXPECT_TRUE(screen() == initial);
    }
}

TEST_P(Menus, AltXReturnsAtOnceAndLeavesAnOpenMenu) {
    KeyFeed feed;
    feed.keys({K_ALT_X});
    EXPECT_EQ(SELECT_WHICH(), 'X');
    feed.keys({K_ALT_F, K_DOWN, K_ALT_X});
    EXPECT_EQ(SELECT_WHICH(), 'X');
    EXPECT_EQ(INFILEBLOCK, 1);
    EXPECT_TRUE(item_lit(true, 2));
}

TEST_P(Menus, ChoosingAKeyIgnoresMenusAndEveryShortcutAltXIncluded) {
    IN_SELECT_KEY = 1;
    KeyFeed feed;
    feed.keys({K_ALT_F, K_ALT_E, K_ALT_X});
    for (auto &s : SHORTCUTS) feed.keys({s.key});
    feed.probe([&] {
            EXPECT_EQ(INFILEBLOCK, 0);
            EXPECT_EQ(INEDITBLOCK, 0);
        })
        .keys({K_RIGHT, K_ENTER});
    EXPECT_EQ(SELECT_WHICH(), 13);
    EXPECT_EQ(CURX, 1);
    EXPECT_TRUE(screen() == initial);
}

TEST_P(Menus, ChoosingAKeyFromTheEditMenuMovesTheGridCursor) {
    DRAW_EDIT();
    INEDITBLOCK = 1;
    LASTITEM = 4;
    REVERSE(4);
    IN_SELECT_KEY = 1;
    KeyFeed feed;
    feed.keys({K_DOWN, K_RIGHT, K_UP | GREY, K_DOWN, K_ESC});
    EXPECT_EQ(SELECT_WHICH(), 27);
    EXPECT_EQ(CURX, 1);
    EXPECT_EQ(CURY, 1);
    EXPECT_EQ(LASTITEM, 4); // the menu's highlight did not move
    EXPECT_TRUE(item_lit(false, 4));
}

// ---- the help screen ------------------------------------------------------------------------

// F1 in each mode of SELECT_WHICH: the help box, then any key (used up) and the screen
// exactly as before; SELECT_WHICH goes on in the mode it was in.
TEST_P(Menus, F1ShowsTheHelpAndAnyKeyPutsTheScreenBackInEveryMode) {
    const struct {
        const char *mode;
        uint16_t open;      // a menu opened first, or 0
        int choosing;       // IN_SELECT_KEY
        uint16_t closing;   // the key that closes the help
        uint16_t end;       // the key that then ends SELECT_WHICH
        int result;
    } cases[] = {
        {"grid", 0, 0, K_ESC, K_ENTER, 13},
        {"menu", K_ALT_E, 0, K_ALT_X, K_ENTER, 2}, // ALT-X only closes the help; item 2 lit
        {"choosing a key", 0, 1, ch('q'), K_ESC, 27},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.mode);
        IN_SELECT_KEY = c.choosing;
        KeyFeed feed;
        Area before;
        if (c.open) feed.keys({c.open, K_DOWN});
        feed.keys({K_RIGHT}).probe([&] { before = screen(); }).keys({K_F1}).probe([&] {
            EXPECT_FALSE(screen() == before);
            int x = HELP_LEFT() + 16, y = HELP_TOP + 24;
            EXPECT_EQ(read_line(x, y + 4 * HELP_LINE_STEP, 60), HELPTEXT[4]); // ALT-N, ALT-Z
            EXPECT_EQ(read_line(x, y + 12 * HELP_LINE_STEP, 60), HELPTEXT[12]); // the key tests' way out
            EXPECT_EQ(read_line(x, y + 14 * HELP_LINE_STEP, 60), std::string("Files  code file ") + FILENAME);
            EXPECT_EQ(read_line(x, y + 15 * HELP_LINE_STEP, 60),
                      std::string("       read at start ") + KBCFG->DEFFILE + " , listing (File, print) aaa");
        });
        feed.keys({c.closing}).probe([&] { EXPECT_TRUE(screen() == before); }).keys({c.end});
        EXPECT_EQ(SELECT_WHICH(), c.result);
        EXPECT_TRUE(feed.used_up());
        if (c.open) {
            EXPECT_EQ(LASTITEM, 2);
            CLEAR_LAST();
        }
        IN_SELECT_KEY = 0;
        CURX = 0;
        ST_MOUSE();
    }
}

// The help leaves the drawing state as it found it: the drawing colour, the block
// colour (the adapter's Set/Reset) and the line write mode.
TEST_P(Menus, TheHelpScreenKeepsTheDrawingState) {
    GFX_SETWRITEMODE(GFX_XOR);
    CHGCOLOR(0x70);
    GFX_SETCOLOR(3);
    Area before = screen();
    KeyFeed feed;
    feed.keys({K_ENTER});
    HELP_SCREEN();
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(GFX_GETWRITEMODE(), GFX_XOR);
    EXPECT_EQ(GFX_GETCOLOR(), on_hercules() ? 1 : 3);
    EXPECT_EQ(BLOCK_COLOR, 0x70);
    if (!on_hercules()) {
        EXPECT_EQ(sim::vga_gc(GC_SET_RESET), 7);
        EXPECT_EQ(sim::vga_gc(GC_ENABLE_SET_RESET), 0xFF);
    }
    GFX_SETWRITEMODE(GFX_COPY);
}

// ---- no room for the help box ---------------------------------------------------------------

// Every byte of the layout an edit command can change, and HAS_EDIT.
std::string edited_bytes() {
    std::string b = kbtest::layout_bytes();
    b.append(reinterpret_cast<const char *>(DEFINEKEY), sizeof DEFINEKEY);
    b.append(reinterpret_cast<const char *>(LDEFKEY), sizeof LDEFKEY);
    b.append(reinterpret_cast<const char *>(&HAS_EDIT), sizeof HAS_EDIT);
    return b;
}

class HelpWithoutRoom : public EditorTest {};

// A colour adapter beside the Hercules card (a stand-in CRT controller at 0x3D4)
// leaves no spare memory for the box's area. F1 is then used up and does nothing in
// each mode of SELECT_WHICH: the screen, the layout and the drawing state stay as
// they were, and the next key acts as usual. In a child process: the stand-in's ports
// stay mapped.
TEST_F(HelpWithoutRoom, F1IsUsedUpAndTheNextKeyActsAsUsualInEveryMode) {
    const struct {
        const char *mode;
        std::vector<uint16_t> before;           // the keys before F1
        int choosing;                           // IN_SELECT_KEY
        uint16_t next;                          // the key after F1, then Enter
        int result, col, item;                  // what SELECT_WHICH gives, CURX, LASTITEM
    } cases[] = {
        {"grid", {K_RIGHT}, 0, K_RIGHT, 13, 2, 0},
        {"menu", {K_ALT_E, K_DOWN}, 0, K_DOWN, 3, 0, 3}, // the Down after F1 lights item 3
        {"choosing a key", {K_RIGHT}, 1, K_RIGHT, 13, 2, 0},
    };
    const char *what[] = {"passed",
                          "the editor did not start on Hercules without spare memory",
                          "F1 changed the screen",
                          "F1 changed the layout",
                          "F1 changed the drawing state",
                          "SELECT_WHICH gave another result",
                          "keys were left over",
                          "the key after F1 did not act as usual"};
    for (const KBCONFIG *cfg : all_configs())
        for (auto &c : cases) {
            SCOPED_TRACE(std::string(cfg->NAME) + " " + c.mode);
            int status = in_child([&]() -> int {
                boot_display("hercules", cfg);
                map_colour_crtc();
                editor_screen(cfg, "hercules"); // the ports stay mapped through the new power-on
                if (!on_hercules() || GFX_SPAREBYTES() != 0) return 1;
                IN_SELECT_KEY = c.choosing;
                KeyFeed feed;
                Area before;
                std::string layout;
                INT16 color = 0, mode = 0, block = 0;
                int bad = 0;
                for (uint16_t k : c.before) feed.keys({k});
                feed.probe([&] {
                        before = screen();
                        layout = edited_bytes();
                        color = GFX_GETCOLOR();
                        mode = GFX_GETWRITEMODE();
                        block = BLOCK_COLOR;
                    })
                    .keys({K_F1})
                    .probe([&] {
                        if (!(screen() == before)) bad = 2;
                        else if (edited_bytes() != layout) bad = 3;
                        else if (GFX_GETCOLOR() != color || GFX_GETWRITEMODE() != mode || BLOCK_COLOR != block)
                            bad = 4;
                    })
                    .keys({c.next, K_ENTER});
                int result = SELECT_WHICH();
                if (bad) return bad;
                if (result != c.result) return 5;
                if (!feed.used_up()) return 6;
                if (c.item ? LASTITEM != c.item : CURX != c.col) return 7;
                return 0;
            });
            EXPECT_EQ(status, 0) << (status >= 0 && status < 8 ? what[status] : "the child failed");
        }
}

// ---- the key string of the current key ----------------------------------------------------

TEST_P(Menus, TheLowerStatusLineShowsTheKeyStringOfTheCurrentKey) {
    FKYCODE[1] = 0;
    KEYATRI[1] = 2; // key number 2 uses its own slot
    snprintf(KREALSTR[1], REALSTR_SIZE, "%s", "S^aS^BREAK");
    FKYCODE[2] = 0;
    KEYATRI[2] = NULLKEY_ATRI;
    std::string long_text(79, 'w');
    FKYCODE[3] = 0;
    KEYATRI[3] = 4;
    snprintf(KREALSTR[3], REALSTR_SIZE, "%s", long_text.c_str());
    KeyFeed feed;
    feed.keys({K_RIGHT})
        .probe([&] {
            EXPECT_EQ(read_line(0, Y1 - 10), "Key String = S^aS^BREAK");
            if (!on_hercules()) {
                EXPECT_EQ(bar_length(0, Y1 - 10, 7), 23);
            }
        })
        .keys({K_RIGHT})
        .probe([&] { EXPECT_EQ(read_line(0, Y1 - 10), ""); }) // a null key shows nothing
        .keys({K_RIGHT})
        .probe([&] {
            // "Key String = " and the text, cut to the 79 characters a line holds
            std::string want = "Key String = " + std::string(66, 'w');
            EXPECT_EQ(read_line(0, Y1 - 10, 80), want);
            if (!on_hercules()) {
                EXPECT_EQ(bar_length(0, Y1 - 10, 7), 79);
            }
            EXPECT_EQ(std::string(REALSTR), want);
        })
        .keys({K_RIGHT})
        .probe([&] { EXPECT_EQ(read_line(0, Y1 - 10, 80), ""); }) // a code key shows nothing
        .keys({K_ESC});
    EXPECT_EQ(SELECT_WHICH(), 27);
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, Menus, ::testing::ValuesIn(all_builds()), build_name);

} // namespace
