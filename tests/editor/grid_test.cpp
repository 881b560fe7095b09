// The key grid on both displays and in all five builds: geometry, the reference
// images of the whole grid, the cell operation and the highlight.
#include <cstring>
#include <string>

#include "editor/grid.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "platform/sim/romfont.h"
#include "tests/support/displaytest.h"
#include "tests/support/editortest.h"
#include "tests/support/golden.h"

namespace {

using kbtest::Area;
using kbtest::grab;
using kbtest::pixel;

// Graphics started on DISPLAY and the geometry of build CFG set.
void start_graphics(const KBCONFIG *cfg, const char *display) {
    kbtest::boot_display(display, cfg);
    // A failed ASSERT leaves only this helper, so SET_GEOMETRY is skipped but the calling test
    // still runs on.
    ASSERT_EQ(INIT_GRAPH(), 0);
    SET_GEOMETRY();
}

// Both members are borrowed pointers: the display comes from a string literal, so copies of a
// Build held by gtest stay valid.
struct Build {
    const KBCONFIG *cfg;
    const char *display;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Build;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const Build &b, std::ostream *os) { *os << b.cfg->NAME << " on " << b.display; }

// gtest accepts only letters, digits and underscores in a parameter name and wants each name to be
// unique, hence the underscore here where the reference image's name uses hyphens.
std::string build_name(const ::testing::TestParamInfo<Build> &info) {
    return std::string(info.param.cfg->NAME) + "_" + info.param.display;
}

std::vector<Build> all_builds() {
    std::vector<Build> b;
    for (const KBCONFIG *cfg : kbtest::all_configs())
        for (const char *d : {"vga", "hercules"}) b.push_back({cfg, d});
    return b;
}

class Grid : public kbtest::DisplayTest, public ::testing::WithParamInterface<Build> {};

TEST_P(Grid, MatchesItsReferenceImage) {
    kbtest::first_screen(GetParam().cfg, GetParam().display);
    // The image is looked up by configuration name and display, so renaming either one also
    // changes which reference is read.
    EXPECT_TRUE(kbtest::matches_golden(std::string("grid-") + GetParam().cfg->NAME + "-" + GetParam().display));
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, Grid, ::testing::ValuesIn(all_builds()), build_name);

// ---- geometry ---------------------------------------------------------------------------

struct Extent {
    // Columns times cell width and rows times cell height tie these numbers together: for k128c on
    // vga, x2 is 16 * 39 = 624 and y2 is 106 + 8 * 36 = 394. The fields xmax and ymax are the
    // column and row counts.
    const char *config, *display;
    INT16 xoff, yoff, x2, y2, xmax, ymax, cbl;
    int lock_left, lock_top, lock_right, lock_bottom; // the key-lock cells' outline
};

// On vga the six lock cells lie in a row 12 pixels below the grid, so k120c has top 322 + 12 = 334
// and right edge 6 * 31 = 186. On hercules they are stacked 2 pixels right of the grid, so k78m
// has left edge 650 + 2 = 652 and height 6 * 40 = 240.
const Extent EXTENTS[] = {
    {"k128c", "vga", 39, 36, 624, 394, 16, 8, 0, 0, 406, 234, 442},
    {"k128c", "hercules", 40, 30, 640, 346, 16, 8, 1, 642, 46, 682, 226},
    {"k120c", "vga", 31, 36, 620, 322, 20, 6, 0, 0, 334, 186, 370},
    {"k120m", "hercules", 40, 30, 800, 286, 20, 6, 1, 802, 46, 842, 226},
    {"k78c", "vga", 48, 48, 624, 394, 13, 6, 0, 0, 406, 288, 454},
    {"k78m", "hercules", 50, 40, 650, 346, 13, 6, 1, 652, 26, 702, 266},
};

class Geometry : public kbtest::DisplayTest {};

TEST_F(Geometry, EachBuildAndDisplayHasItsCellSizeAndExtents) {
    for (const Extent &e : EXTENTS) {
        SCOPED_TRACE(std::string(e.config) + " " + e.display);
        kbtest::first_screen(FIND_CONFIG(e.config), e.display);
        EXPECT_EQ(X1, 0);
        EXPECT_EQ(Y1, 106);
        EXPECT_EQ(XOFF, e.xoff);
        EXPECT_EQ(YOFF, e.yoff);
        EXPECT_EQ(X2, e.x2);
        EXPECT_EQ(Y2, e.y2);
        EXPECT_EQ(XMAX, e.xmax);
        EXPECT_EQ(YMAX, e.ymax);
        EXPECT_EQ(CBL, e.cbl);
        // A lit pixel reads 1 on hercules and 15 on vga, and the screens are 720 and 640 pixels
        // wide.
        int lit = e.cbl ? 1 : 15, w = e.cbl ? 720 : 640;
        // the grid's outline, as far as it is on the screen
        for (int y = 106; y <= e.y2; y++) {
            ASSERT_EQ(pixel(0, y), lit) << y;
            // The k120m grid ends at x 800, beyond the 720 columns of the screen, so it has no
            // right border to look at.
            if (e.x2 < w) {
                ASSERT_EQ(pixel(e.x2, y), lit) << y;
            }
        }
        // Where the right border is off the screen, the top border is probed in the last visible
        // column instead, x 719 for k120m.
        EXPECT_EQ(pixel(e.x2 < w ? e.x2 : w - 1, 106), lit);
        EXPECT_EQ(pixel(1, 105), 0);
        if (e.x2 < w) {
            EXPECT_EQ(pixel(e.x2 + 1, 200), 0);
        }
        EXPECT_EQ(pixel(1, e.y2 + 1), 0);
        // the key-lock area's outline
        if (e.lock_right < w) {
            // Reached only when the lock area fits the screen; for k120m it would span x 802 to
            // 842 and is left out.
            for (int y = e.lock_top; y <= e.lock_bottom; y++) {
                ASSERT_EQ(pixel(e.lock_left, y), lit) << y;
                ASSERT_EQ(pixel(e.lock_right, y), lit) << y;
            }
            for (int x = e.lock_left; x <= e.lock_right; x++) {
                ASSERT_EQ(pixel(x, e.lock_top), lit) << x;
                ASSERT_EQ(pixel(x, e.lock_bottom), lit) << x;
            }
            EXPECT_EQ(pixel(e.lock_right + 1, e.lock_top), 0);
        }
    }
}

// The glyphs of TEXT in the drawing colour at (X, Y), the pixels around them dark.
void expect_text(int x, int y, const std::string &text, int lit) {
    const sim::Font8x8 &f = sim::rom_font();
    for (size_t i = 0; i < text.size(); i++)
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) {
                // The font holds eight bytes per character, one per row, with bit 7 as the
                // leftmost pixel. The cast to UINT8 keeps a character above 0x7F from becoming a
                // negative index.
                bool on = f[size_t(UINT8(text[i])) * 8 + r] & (0x80 >> c);
                // Unlit glyph pixels must be 0 as well, so a stray line or a second text drawn
                // over the first also fails.
                ASSERT_EQ(pixel(x + 8 * int(i) + c, y + r), on ? lit : 0) << text << " " << i << " " << r << " " << c;
            }
}

TEST_F(Geometry, KeyNumbersSitAtTheirCellOrigins) {
    // Key numbers count from 1 and fill the grid row by row. Key 128 of k128c has index 127, which
    // is column 15 and row 7, so its origin is 15 * 39 = 585 and 106 + 7 * 36 = 358.
    const struct {
        const char *config;
        int key, x, y; // the cell origin of the key number on a colour display
    } cases[] = {{"k128c", 17, 0, 142}, {"k128c", 128, 585, 358}, {"k120c", 21, 0, 142}, {"k78m", 14, 0, 154}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.config);
        // Each case runs on vga, so k78m has the 48-pixel cell height here and its key 14 starts
        // at 106 + 48 = 154, not at the hercules position.
        kbtest::first_screen(FIND_CONFIG(c.config), "vga");
        expect_text(c.x + 4, c.y + 3, std::to_string(c.key), 15);
        for (int x = c.x; x <= c.x + XOFF; x++) ASSERT_EQ(pixel(x, c.y), 15) << x;
    }
}

TEST_F(Geometry, KeyLockCellsShowNumberLabelAndHeading) {
    kbtest::first_screen(&CONFIG_K128C, "vga");
    for (int x = 195; x <= 234; x++) ASSERT_EQ(pixel(x, 406), 15) << x;  // cell 6 spans x 195..234
    for (int y = 406; y <= 442; y++) ASSERT_EQ(pixel(195, y), 15) << y;
    expect_text(195 + 4, 406 + 3, "6", 15);
    expect_text(195 + 14, 406 + 3, "X", 15);
    expect_text(0 + 14, 406 + 3, "OFF", 15);
    expect_text(0, 396, "Key Lock area", 15);
    kbtest::first_screen(&CONFIG_K128C, "hercules");
    expect_text(644, 46 + 3, "1", 1);
    expect_text(654, 46 + 3, "OFF", 1);
    // The hercules cells go downwards, so the sixth starts five cell heights of 30 below the
    // first.
    expect_text(644, 46 + 5 * 30 + 3, "6", 1);
    expect_text(635, 33, "Key Lock", 1);
    kbtest::first_screen(&CONFIG_K78C, "vga"); // numbers only
    expect_text(4, 409, "1", 15);
    EXPECT_EQ(pixel(14 + 3, 409 + 3), 0);
}

TEST_F(Geometry, TheKeyboardTypeLabelIsWhiteOnLightGrey) {
    kbtest::first_screen(&CONFIG_K128C, "vga");
    const sim::Font8x8 &f = sim::rom_font();
    std::string label = "KEYBOARD : US";
    // The bar begins at 61 * 8 = 488 but the text at 490. Thirteen characters make the bar end at
    // 488 + 104 - 1 = 591, while the last character cell reaches 593.
    int bar_end = 488 + 8 * int(label.size()) - 1; // the bar starts at the character column of x 490
    for (size_t i = 0; i < label.size(); i++)
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) {
                int x = 490 + 8 * int(i) + c;
                bool on = f[size_t(UINT8(label[i])) * 8 + r] & (0x80 >> c);
                // In the last two columns, 592 and 593, the background is therefore expected to be
                // black and no longer light grey.
                ASSERT_EQ(pixel(x, 50 + r), on ? 15 : x <= bar_end ? 7 : 0) << i << " " << r << " " << c;
            }
    EXPECT_EQ(pixel(488, 50), 7);
    EXPECT_EQ(pixel(487, 50), 0);
    EXPECT_EQ(pixel(500, 49), 0);
    EXPECT_EQ(pixel(500, 58), 0);
}

// ---- symbols and labels -----------------------------------------------------------------

// SHOW2 of one key drawn alone against the same texts drawn where the tables say.
struct LabelCase {
    const char *config;
    const char *symbol;
    UINT8 code, atri;
    std::vector<std::pair<int, std::string>> lines; // x offset and text, y 0 and 8
    int label_dx, label_dy;
    const char *label;
};

TEST_F(Geometry, Show2CentresTheLinesAndPlacesTheLabelByBuild) {
    // Offsets count from the position passed to SHOW2. "Page" on k120c starts at -1 because its
    // four characters take 32 pixels and the cell is only 31 wide.
    const LabelCase cases[] = {
        {"k128c", "F1", 0x05, 0x02, {{6, "F1"}, {0, ""}}, 0, 8, "shift"},
        {"k128c", "Num Lock", 0x77, 0x01, {{6, "Num"}, {0, "Lock"}}, 6, 8, "ctrl"},
        {"k128c", "A", 0x1C, 0x00, {{12, "A"}, {0, ""}}, 0, 0, nullptr},
        {"k120c", "Page Up", 0x7D, 0x04, {{-1, "Page"}, {6, "Up"}}, 2, 8, "alt"},
        {"k120m", "Tab", 0x0D, 0x02, {{2, "Tab"}, {0, ""}}, -1, 8, "shft"},
        {"k78c", "Esc", 0x76, 0x05, {{8, "Esc"}, {0, ""}}, 0, 18, "c a"},
        {"k78c", "Q", 0x15, 0x08, {{16, "Q"}, {0, ""}}, 0, 18, "ralt"},
        {"k78c", "Q", 0x15, 0x09, {{16, "Q"}, {0, ""}}, 0, 18, nullptr}, // no label for bit 3 with Ctrl
        {"k128c", "Q", 0x00, 0x02, {{12, "Q"}, {0, ""}}, 0, 8, nullptr},  // no key code: no label
    };
    for (const LabelCase &c : cases) {
        SCOPED_TRACE(std::string(c.config) + " " + c.symbol);
        // No grid is drawn, so the grabbed area holds nothing but what SHOW2 puts there.
        start_graphics(FIND_CONFIG(c.config), "vga");
        strcpy(SYMBL[3], c.symbol);
        FKYCODE[3] = c.code;
        KEYATRI[3] = c.atri;
        GFX_SETCOLOR(15);
        SHOW2(3, 100, 100);
        // The area starts 20 pixels left of and 10 above the drawing position, so text at a
        // negative offset or drawn astray is part of the comparison.
        Area drawn = grab(80, 90, 200, 140);
        GFX_CLEARDEVICE();
        GFX_OUTTEXTXY(INT16(100 + c.lines[0].first), 100, c.lines[0].second.c_str());
        GFX_OUTTEXTXY(INT16(100 + c.lines[1].first), 108, c.lines[1].second.c_str());
        if (c.label) GFX_OUTTEXTXY(INT16(100 + c.label_dx), INT16(100 + c.label_dy), c.label);
        EXPECT_TRUE(grab(80, 90, 200, 140) == drawn);
    }
}

// The first word is placed by the length of the whole symbol: "A B" on k78c starts at 8, as the
// three-character "Esc" does in SHOW2, whereas the single "Q" starts at 16.
TEST_F(Geometry, Show2lCentresKeyLockSymbolsByTheirWholeLength) {
    const struct {
        const char *config, *symbol;
        UINT8 atri;
        int first_dx, second_dx;
        const char *label;
        int label_dx, label_dy;
    } cases[] = {
        {"k128c", "Caps Lock", 0x00, 0, 0, nullptr, 0, 0},
        {"k120c", "F1 X", 0x02, -1, -1, "shft", 6, 8},
        {"k78c", "Scrl Lock", 0x02, 0, 0, "shift", 0, 18},
        {"k78c", "A B", 0x00, 8, 16, nullptr, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.config) + " " + c.symbol);
        start_graphics(FIND_CONFIG(c.config), "vga");
        strcpy(LSYMBOL[2], c.symbol);
        LKEYATRI[2] = c.atri;
        GFX_SETCOLOR(15);
        SHOW2L(2, 100, 100);
        Area drawn = grab(80, 90, 200, 140);
        GFX_CLEARDEVICE();
        // Each symbol in the table needs a space. Without one, find returns npos, npos + 1 wraps
        // to 0 and the second line would repeat the whole text.
        std::string s = c.symbol, first = s.substr(0, s.find(' ')), second = s.substr(s.find(' ') + 1);
        GFX_OUTTEXTXY(INT16(100 + c.first_dx), 100, first.c_str());
        GFX_OUTTEXTXY(INT16(100 + c.second_dx), 108, second.c_str());
        if (c.label) GFX_OUTTEXTXY(INT16(100 + c.label_dx), INT16(100 + c.label_dy), c.label);
        EXPECT_TRUE(grab(80, 90, 200, 140) == drawn);
    }
}

// ---- the cell operation -------------------------------------------------------------------

class Cells : public kbtest::DisplayTest {
protected:
    // The margin of three pixels on each side lets expect_cell notice drawing that spills out of
    // the cell.
    Area around(int x, int y) { return grab(x - 3, y - 3, x + XOFF + 3, y + YOFF + 3); }
    // every pixel inside the cell (both corners included) changed by F, the rest kept
    template <class F> void expect_cell(const Area &before, int x, int y, F f) {
        // BEFORE must come from around() with the same position and geometry, because both areas
        // are read with one index.
        Area after = around(x, y);
        int w = after.right - after.left + 1;
        for (int yy = after.top; yy <= after.bottom; yy++)
            for (int xx = after.left; xx <= after.right; xx++) {
                // Values are stored row by row. With bounds 36 to 81 for the cell at x 39 of
                // k128c, the width is 46 and the cell's corner has index 3 * 46 + 3 = 141.
                size_t i = size_t((yy - after.top) * w + xx - after.left);
                bool in = xx >= x && xx <= x + XOFF && yy >= y && yy <= y + YOFF;
                ASSERT_EQ(after.values[i], in ? f(before.values[i]) : before.values[i]) << xx << "," << yy;
            }
    }
};

// The value 240 is 16 * 15, and an XOR with 15 equals 15 - v for a 4-bit colour, so a second call
// undoes the first.
TEST_F(Cells, OnColourInvertingTwiceRestoresTheCell) {
    kbtest::first_screen(&CONFIG_K128C, "vga");
    Area before = around(0, 142);
    COLORIMAGE(0, 142, 240);
    expect_cell(before, 0, 142, [](int v) { return 15 - v; });
    COLORIMAGE(0, 142, 240);
    EXPECT_TRUE(around(0, 142) == before);
}

TEST_F(Cells, OnColourPlainClearsBordersAndContents) {
    kbtest::first_screen(&CONFIG_K128C, "vga");
    Area before = around(39, 142);
    COLORIMAGE(39, 142, 31);
    expect_cell(before, 39, 142, [](int) { return 0; });
}

TEST_F(Cells, OnColourSixteenTimesKXorsColourK) {
    for (int k : {1, 4, 7, 14}) {
        SCOPED_TRACE(k);
        // A fresh screen for each k keeps the XORs from adding up. With k = 4 the argument is 64,
        // and a pixel of 15 becomes 11 while one of 0 becomes 4.
        kbtest::first_screen(&CONFIG_K78C, "vga");
        COLORIMAGE(48, 154, 240); // a mix of values in the cell first
        Area before = around(48, 154);
        COLORIMAGE(48, 154, INT16(16 * k));
        expect_cell(before, 48, 154, [k](int v) { return v ^ k; });
    }
}

TEST_F(Cells, OnHerculesPlainBlackensAndAnythingElseInverts) {
    kbtest::first_screen(&CONFIG_K120M, "hercules");
    Area before = around(40, 136);
    COLORIMAGE(40, 136, 240);
    expect_cell(before, 40, 136, [](int v) { return 1 - v; });
    // The cell is already inverted, so this second inversion with a different colour value must
    // give the first picture again; on hercules the value itself makes no difference.
    COLORIMAGE(40, 136, 0x40);
    EXPECT_TRUE(around(40, 136) == before);
    COLORIMAGE(40, 136, 31);
    expect_cell(before, 40, 136, [](int) { return 0; });
}

TEST_F(Cells, ReverseCurHighlightsTheKeysCellAndReverseCurlTheLockCell) {
    kbtest::first_screen(&CONFIG_K128C, "vga");
    // Both snapshots are taken before any highlight. The two areas do not overlap, so highlighting
    // the key leaves the lock snapshot valid.
    Area key = around(0, 142), lock = around(78, 406);
    // Indexes count from 0 here: 16 is the first key of the second row, and lock index 2 lies at 2
    // * 39 = 78 on vga and at 46 + 2 * 30 = 106 down the hercules column.
    REVERSE_CUR(16);
    expect_cell(key, 0, 142, [](int v) { return 15 - v; });
    REVERSE_CURL(2);
    expect_cell(lock, 78, 406, [](int v) { return 15 - v; });
    kbtest::first_screen(&CONFIG_K128C, "hercules");
    Area herc_lock = around(642, 106);
    REVERSE_CURL(2);
    expect_cell(herc_lock, 642, 106, [](int v) { return 1 - v; });
}

TEST_F(Cells, ClearAllEmptiesEveryCellAndRedrawBringsTheGridBack) {
    for (const char *display : {"vga", "hercules"}) {
        SCOPED_TRACE(display);
        kbtest::first_screen(&CONFIG_K128C, display);
        sim::Screen grid = sim::current_screen();
        CLEAR_ALL();
        for (int y = Y1; y <= Y2; y++)
            for (int x = X1; x <= std::min<int>(X2, GFX_MAXX()); x++) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
        // CLEAR_ALL must leave the drawing colour at 15 cut down to the display's range, which is
        // 1 on hercules.
        EXPECT_EQ(GFX_GETCOLOR(), 15 & (CBL ? 1 : 15));
        REDRAW();
        // The whole screen is compared, not just the grid, so neither call may leave a change
        // outside it.
        EXPECT_TRUE(sim::current_screen().rgb == grid.rgb);
    }
}

TEST_F(Cells, TheGridSavesTheCursorCellForTheCursor) {
    kbtest::editor_screen(&CONFIG_K120C, "vga");
    EXPECT_EQ(LASTX, X1);
    EXPECT_EQ(LASTY, Y1);
    // Elements 0 and 2 hold the last column and row offsets, 31 and 36 here, so the saved image is
    // 32 by 37 pixels and includes both borders.
    EXPECT_EQ(CURSORBUF[0] + 1, XOFF + 1);
    EXPECT_EQ(CURSORBUF[2] + 1, YOFF + 1);
    Area before = around(X1, Y1);
    COLORIMAGE(X1, Y1, 240);
    // Proves that the cell really changed; otherwise the restore below could pass without doing
    // anything.
    EXPECT_FALSE(around(X1, Y1) == before);
    CHGCOLOR(0x1F); // the cursor writes its cell back in the plain block colour
    GFX_PUTIMAGE(X1, Y1, CURSORBUF, GFX_COPY_PUT);
    EXPECT_TRUE(around(X1, Y1) == before);
}

TEST_F(Cells, EveryCellImageFitsItsBuffer) {
    for (const Extent &e : EXTENTS) {
        SCOPED_TRACE(std::string(e.config) + " " + e.display);
        start_graphics(FIND_CONFIG(e.config), e.display);
        // The corners are inclusive, so the image is one pixel wider and higher than the cell
        // step, 51 by 41 for k78m on hercules. A build with larger cells must still fit
        // CURSORBLK_SIZE.
        EXPECT_LE(GFX_IMAGESIZE(0, 0, XOFF, YOFF), CURSORBLK_SIZE);
    }
}

} // namespace
