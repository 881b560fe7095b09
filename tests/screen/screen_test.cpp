// The editor's drawing primitives on the simulated displays: start-up and its
// failure, the block colour, bars, PRINTG's graphics road, lines and outlines.
#include <cstring>
#include <string>

#include "model/layout.h"
#include "platform/gfx/adapters.h"
#include "platform/gfx/gfx.h"
#include "platform/sim/console.h"
#include "platform/sim/romfont.h"
#include "screen/draw.h"
#include "tests/support/displaytest.h"

namespace {

using kbtest::Area;
using kbtest::grab;
using kbtest::pixel;

// Draws on a simulated VGA or Hercules adapter and reads the result back as pixel values or VGA
// graphics controller registers. A drawing test first calls on(), which boots the display, starts
// graphics and sets CBL; the start-up tests boot by themselves, since INIT_GRAPH is what they
// examine. Bar tests grab an area before drawing and pass it to expect_bar, so stray writes beside
// the bar fail as well as wrong pixels in it. Text is compared with the ROM font by expect_printg.
class Screen : public kbtest::DisplayTest {
protected:
    void on(const char *display) {
        kbtest::boot_display(display);
        ASSERT_EQ(INIT_GRAPH(), 0);
        herc = std::string(display) == "hercules";
        CBL = herc ? 1 : 0; // as the editor's start-up sets it
    }
    // Set by on(); tells a test running on both displays whether a lit pixel reads 1 or 15.
    bool herc = false;
};

TEST_F(Screen, StartUpFindsTheAdapter) {
    const struct {
        const char *display;
        int device, mode;
    } cases[] = {{"vga", GFX_VGA, GFX_VGAHI}, {"hercules", HERCMONO, GFX_HERCMONOHI}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.display);
        kbtest::boot_display(c.display);
        EXPECT_EQ(INIT_GRAPH(), 0);
        EXPECT_EQ(GRAPHDEVICE, c.device);
        EXPECT_EQ(GRAPHMODE, c.mode);
        // Graphics must be left again here, and the next turn of the loop boots its own machine.
        CLOSE_GRAPH();
        EXPECT_FALSE(sim::screen_in_graphics());
    }
}

TEST_F(Screen, WithoutAGraphicsAdapterStartUpSaysSoAndFails) {
    kbtest::boot_display("none");
    std::string out;
    sim::text_set_mirror(sim::MirrorMode::Plain, &out);
    EXPECT_EQ(INIT_GRAPH(), -1);
    EXPECT_EQ(out, "Graphics error : No graphics adapter found \n");
    EXPECT_FALSE(sim::screen_in_graphics());
}

// ---- the block colour ------------------------------------------------------------------

TEST_F(Screen, TheBlockColourProgramsSetResetAndItsEnable) {
    on("vga");
    // The second hex digit from the right becomes the set/reset value: 0x70 gives 7, and 0x110
    // gives 1 because the digit above it is dropped. A last digit of 0 enables all four planes; F,
    // as in 0x1F, enables none, so the planes take the written data instead of the colour.
    const struct {
        INT16 color;
        UINT8 set_reset, enable;
    } cases[] = {{0x1F, 0x01, 0xF0}, {0xF0, 0x0F, 0xFF}, {0x70, 0x07, 0xFF}, {0x110, 0x01, 0xFF}, {0x00, 0x00, 0xFF}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.color);
        // A narrowed bit mask is left behind on purpose: CHGCOLOR has to restore 0xFF, or later
        // bars would change only the right half of each byte.
        OUTPORTB(VGA_GC_INDEX, GC_BIT_MASK);
        OUTPORTB(VGA_GC_DATA, 0x0F);
        CHGCOLOR(c.color);
        EXPECT_EQ(sim::vga_gc(GC_SET_RESET), c.set_reset);
        EXPECT_EQ(sim::vga_gc(GC_ENABLE_SET_RESET), c.enable);
        EXPECT_EQ(sim::vga_gc(GC_BIT_MASK), 0xFF);
    }
}

// ---- bars ------------------------------------------------------------------------------------

// Every pixel of the rectangle has value V, and the pixels around it are as before.
void expect_bar(const Area &before, int left, int top, int right, int bottom, int v) {
    for (int y = before.top; y <= before.bottom; y++)
        for (int x = before.left; x <= before.right; x++) {
            bool in = x >= left && x <= right && y >= top && y <= bottom;
            // The values lie row by row, both edges included: in an area from (0, 0) to (210, 45)
            // a row has 211 values, so (5, 2) is at 2 * 211 + 5 = 427.
            int old = before.values[size_t((y - before.top) * (before.right - before.left + 1) + x - before.left)];
            ASSERT_EQ(pixel(x, y), in ? v : old) << x << "," << y;
        }
}

TEST_F(Screen, BlankPaintsWholeCharacterCellsInTheBlockColour) {
    on("vga");
    // A background of colour 9 makes a bar that is too wide or too tall visible, even where the
    // bar itself is black.
    GFX_SETCOLOR(9);
    for (INT16 y = 0; y < 40; y++) GFX_LINE(0, y, 200, y);
    const struct {
        INT16 color, x, y, len;
        int value;
    } cases[] = {{0x40, 19, 5, 3, 4}, {0x1F, 40, 20, 2, 0}, {0xF0, 0, 30, 1, 15}, {0x110, 100, 10, 4, 1}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.color);
        // Grabbed anew for each case, because the bars of earlier cases are still on the screen.
        Area before = grab(0, 0, 210, 45);
        CHGCOLOR(c.color);
        BLANK(c.x, c.y, c.len);
        // BLANK rounds x down to a multiple of 8: x = 19 with length 3 paints 16 to 39, and y = 5
        // is taken as it is, giving rows 5 to 12.
        int left = c.x / 8 * 8;
        expect_bar(before, left, c.y, left + 8 * c.len - 1, c.y + 7, c.value);
    }
}

TEST_F(Screen, BarsAtTheEdgesWriteNothingOffTheScreen) {
    on("vga");
    CHGCOLOR(0xF0);
    BLANK(624, 476, 5); // two columns and four rows on the screen
    EXPECT_EQ(pixel(639, 479), 15);
    EXPECT_EQ(pixel(624, 476), 15);
    EXPECT_EQ(pixel(0, 477), 0); // no wrap into the next row
    EXPECT_EQ(pixel(0, 0), 0);
    // Columns -2 and -1 and rows -4 to -1 are cut off, leaving x 0 to 7 and y 0 to 3. A column
    // left of row 1 that was not cut off would land at the end of row 0, hence the check of (639,
    // 0).
    BLANK(-16, -4, 3);
    EXPECT_EQ(pixel(0, 0), 15);
    EXPECT_EQ(pixel(8, 3), 0);
    EXPECT_EQ(pixel(639, 0), 0);
}

TEST_F(Screen, HerculesBarsFollowTheInterleavedBanks) {
    on("hercules");
    GFX_SETCOLOR(15);
    // The line sticks out of the bar on both sides, so its part from 32 to 55 must go while the
    // rest stays lit.
    GFX_LINE(30, 9, 70, 9);
    Area before = grab(0, 0, 100, 20);
    BLANK(33, 6, 3); // rows 6..13 across all four banks
    expect_bar(before, 32, 6, 55, 13, 0);
    Area blank = grab(0, 0, 100, 20);
    // Reversing is its own inverse: the cleared bar turns white, and the same call again brings
    // back the blanked picture.
    REVERSEB(33, 6, 3);
    expect_bar(blank, 32, 6, 55, 13, 1);
    REVERSEB(33, 6, 3);
    EXPECT_TRUE(grab(0, 0, 100, 20) == blank);
    BLANK(712, 344, 3); // the last column and rows, nothing beyond
    REVERSEB(712, 340, 3);
    EXPECT_EQ(pixel(719, 347), 1);
    EXPECT_EQ(pixel(0, 0), 0);
}

TEST_F(Screen, EraseIsOneLightGreyCell) {
    on("vga");
    Area before = grab(0, 0, 40, 20);
    ERASE(17, 9);
    expect_bar(before, 16, 9, 23, 16, 7);
    EXPECT_EQ(GFX_GETCOLOR(), 15);
}

// ---- PRINTG's graphics road --------------------------------------------------------------

// The bar and the text as PRINTG leaves them: white glyph pixels on BAR.
void expect_printg(int x, int y, const char *text, int bar, int white) {
    const sim::Font8x8 &f = sim::rom_font();
    int n = int(strlen(text));
    for (int i = 0; i < n; i++)
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) {
                // Each glyph is eight bytes, one per row, with bit 7 as the leftmost pixel. The
                // UINT8 cast keeps a character above 0x7F from becoming a negative index.
                bool on = f[size_t(UINT8(text[i])) * 8 + r] & (0x80 >> c);
                ASSERT_EQ(pixel(x + 8 * i + c, y + r), on ? white : bar) << i << " " << r << " " << c;
            }
}

TEST_F(Screen, PrintgPutsWhiteTextOnABarExactlyAsLongAsTheText) {
    on("vga");
    GFX_SETCOLOR(10);
    for (INT16 y = 40; y < 90; y++) GFX_LINE(0, y, 300, y);
    const struct {
        INT16 color;
        int bar;
    } cases[] = {{7, 7}, {4, 4}, {0, 0}, {17, 1}};
    INT16 y = 42;
    for (auto &c : cases) {
        SCOPED_TRACE(c.color);
        // The colour stands between the format and its arguments. "Key 17" has six characters, so
        // the bar covers x 24 to 71 and the pixel at 72 keeps the background's 10.
        PRINTG(24, y, "%s %d", c.color, "Key", 17);
        expect_printg(24, y, "Key 17", c.bar, 15);
        EXPECT_EQ(pixel(23, y), 10);
        EXPECT_EQ(pixel(24 + 48, y), 10);            // and ends where the text ends
        EXPECT_EQ(pixel(30, y - 1), 10);
        EXPECT_EQ(pixel(30, y + 8), 10);
        // The state left behind is the one CHGCOLOR(0x1F) sets, whatever colour the bar had.
        EXPECT_EQ(sim::vga_gc(GC_ENABLE_SET_RESET) & 0x0F, 0); // plain block colour after it
        EXPECT_EQ(sim::vga_gc(GC_SET_RESET), 1);
        y = INT16(y + 10);
    }
}

TEST_F(Screen, OnHerculesPrintgShowsWhiteOnBlack) {
    on("hercules");
    GFX_SETCOLOR(15);
    for (INT16 y = 0; y < 20; y++) GFX_LINE(0, y, 200, y);
    // Colour 7 does not reach the bar, which is black here; five characters from x = 8 end at 47.
    PRINTG(8, 4, "%s", 7, "Ready");
    expect_printg(8, 4, "Ready", 0, 1);
    EXPECT_EQ(pixel(7, 4), 1);
    EXPECT_EQ(pixel(48, 4), 1);
}

// ---- lines and outlines ------------------------------------------------------------------

TEST_F(Screen, CursorLineInXorModeDrawnTwiceVanishes) {
    for (const char *display : {"vga", "hercules"}) {
        SCOPED_TRACE(display);
        on(display);
        GFX_SETCOLOR(15);
        PRINTG(0, 30, "%s", 4, "Under the line");
        GFX_SETCOLOR(15);
        Area before = grab(0, 28, 130, 40);
        // Row 37 is the last row of the text, and its 14 characters span x 0 to 111, so the line
        // crosses glyph and bar pixels alike. With a last argument of 1 the second call must
        // restore both.
        CUR_GO(0, 111, 37, 1);
        EXPECT_FALSE(grab(0, 28, 130, 40) == before);
        CUR_GO(0, 111, 37, 1);
        EXPECT_TRUE(grab(0, 28, 130, 40) == before);
        CUR_GO(0, 111, 39, 0);
        EXPECT_EQ(pixel(111, 39), herc ? 1 : 15);
        EXPECT_EQ(pixel(112, 39), 0);
    }
}

TEST_F(Screen, DrawWindowOutlinesTheRectangleThenSetsTheBlockColour) {
    on("vga");
    GFX_SETCOLOR(14);
    DRAW_WINDOW(10, 20, 50, 40, 0x70);
    for (int x = 10; x <= 50; x++) EXPECT_EQ(pixel(x, 20), 14) << x;
    for (int x = 10; x <= 50; x++) EXPECT_EQ(pixel(x, 40), 14) << x;
    // Both side edges at once: 14 + 14 = 28.
    for (int y = 20; y <= 40; y++) EXPECT_EQ(pixel(10, y) + pixel(50, y), 28) << y;
    EXPECT_EQ(pixel(30, 30), 0);
    // The last argument only sets the block colour for later bars; the outline used the drawing
    // colour 14.
    EXPECT_EQ(sim::vga_gc(GC_SET_RESET), 7);
    // In XOR mode each edge is its own line, so the corners are drawn twice.
    GFX_SETWRITEMODE(GFX_XOR);
    GFX_SETCOLOR(15);
    DRAW_WINDOW(100, 100, 120, 110, 0x1F);
    // A corner goes 0, 15, 0 as its two edges pass over it, while a point inside an edge is
    // crossed once and stays 15.
    EXPECT_EQ(pixel(100, 100), 0);
    EXPECT_EQ(pixel(101, 100), 15);
    EXPECT_EQ(pixel(120, 105), 15);
}

} // namespace
