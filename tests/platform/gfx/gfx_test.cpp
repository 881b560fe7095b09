// The graphics library (platform/gfx) on the simulated adapters: detection, the
// video BIOS font, lines, rectangles, text, images, background colour, and the
// adapter state it leaves behind.
#include <cstring>

#include "platform/gfx/adapters.h"
#include "platform/gfx/gfx.h"
#include "platform/sim/console.h"
#include "platform/sim/machine.h"
#include "platform/sim/romfont.h"
#include "platform/sim/snapshot.h"
#include "platform/sim/video_bios.h"
#include "tests/support/displaytest.h"
#include "tests/support/hostfiles.h"

namespace {

using kbtest::Area;
using kbtest::grab;
using kbtest::pixel;

// The driver and mode as GFX_INIT left them, and the result code read right after it.
struct Start {
    INT16 driver, mode, result;
};

// GFX_INIT gets the addresses because it replaces the request to detect with the driver and mode
// it chose. The result code is used up here: a test that needs it must take it from the returned
// struct, as a second GFX_RESULT gives GFX_OK.
Start start() {
    Start s{GFX_DETECT, 0, 0};
    GFX_INIT(&s.driver, &s.mode);
    s.result = GFX_RESULT();
    return s;
}

// For tests that choose their display themselves and start graphics when they need it; GfxOn below
// does both in SetUp.
class Gfx : public kbtest::DisplayTest {};

// ---- detection ------------------------------------------------------------------

struct DetectCase {
    // The name boot_display takes. The other fields are what start() must then report; maxx and
    // maxy are compared only when the result is GFX_OK.
    const char *display;
    INT16 result, driver, mode, maxx, maxy;
};

TEST_F(Gfx, DetectsEachAdapterAndStartsItsHighestMode) {
    // The limits are the last coordinates, so 639 by 479 means 640 by 480 pixels. Without an
    // adapter the driver and mode must be the values start() passed in.
    const DetectCase cases[] = {
        {"vga", GFX_OK, GFX_VGA, GFX_VGAHI, 639, 479},
        {"hercules", GFX_OK, GFX_HERCMONO, GFX_HERCMONOHI, 719, 347},
        {"none", GFX_NOT_DETECTED, GFX_DETECT, 0, 0, 0},
    };
    for (const DetectCase &c : cases) {
        SCOPED_TRACE(c.display);
        kbtest::boot_display(c.display);
        Start s = start();
        EXPECT_EQ(s.result, c.result);
        EXPECT_EQ(s.driver, c.driver);
        EXPECT_EQ(s.mode, c.mode);
        if (c.result == GFX_OK) {
            EXPECT_EQ(GFX_MAXX(), c.maxx);
            EXPECT_EQ(GFX_MAXY(), c.maxy);
            EXPECT_TRUE(sim::screen_in_graphics());
            GFX_CLOSE();
        }
        // Holds for every case: graphics was either closed just above or never started.
        EXPECT_FALSE(sim::screen_in_graphics());
    }
}

TEST_F(Gfx, ResultCodesHaveMessagesAndTheResultIsReadOnce) {
    kbtest::boot_display("none");
    // This reads the error code, so the GFX_RESULT below already finds GFX_OK.
    start();
    EXPECT_STREQ(GFX_ERRORMSG(GFX_NOT_DETECTED), "No graphics adapter found");
    EXPECT_EQ(GFX_RESULT(), GFX_OK);
    EXPECT_STRNE(GFX_ERRORMSG(GFX_INVALID_MODE), GFX_ERRORMSG(GFX_NOT_DETECTED));
}

TEST_F(Gfx, AHerculesCardIsToldFromAPlainMonochromeAdapterByItsRetraceBit) {
    kbtest::boot_display("hercules");
    EXPECT_EQ(start().driver, GFX_HERCMONO);
    GFX_CLOSE();
    kbtest::boot_display("none"); // a monochrome adapter whose bit 7 stands still
    EXPECT_EQ(start().result, GFX_NOT_DETECTED);
}

TEST_F(Gfx, ShutDownGoesBackToTheTextModeOfTheCard) {
    const std::pair<const char *, int> cases[] = {{"vga", MODE_TEXT_80X25}, {"hercules", MODE_MONO_TEXT}};
    for (auto &[display, mode] : cases) {
        SCOPED_TRACE(display);
        kbtest::boot_display(display);
        start();
        GFX_CLOSE();
        EXPECT_FALSE(sim::screen_in_graphics());
        // The byte at 0040:0049 is where the BIOS records the current video mode.
        EXPECT_EQ(PEEKB(0x40, 0x49), mode);
    }
}

// ---- the video BIOS and its font ------------------------------------------------

TEST_F(Gfx, VideoBiosAnswersOnlyOnTheColourAdapter) {
    for (const char *display : {"vga", "hercules", "none"}) {
        SCOPED_TRACE(display);
        kbtest::boot_display(display);
        bool colour = std::string(display) == "vga";
        PCREGS r{};
        // AX=1A00h asks for the display combination. A BIOS that knows the call answers with 1Ah
        // in AL and the active display's code in BL.
        r.AX = 0x1A00;
        BIOS_VIDEO(&r);
        EXPECT_EQ(r.AX & 0xFF, colour ? 0x1A : 0x00);
        if (colour) {
            EXPECT_EQ(r.BX & 0xFF, DCC_VGA_COLOR);
        }
        // Cleared before each call, so that no answer can be left over from the one before.
        r = PCREGS{};
        // AH=12h with BL=10h asks for the EGA information. A BIOS without this call leaves BL as
        // it was, so a changed BL is the sign of an EGA or VGA.
        r.AX = 0x1200;
        r.BX = 0x0010;
        BIOS_VIDEO(&r);
        EXPECT_EQ((r.BX & 0xFF) != 0x10, colour);
        r = PCREGS{};
        // AX=1130h returns a font address in ES:BP; BH=3 selects the lower half of the 8x8 font.
        // Where the call is not answered, ES keeps the 0 it was cleared to.
        r.AX = 0x1130;
        r.BX = 0x0300;
        BIOS_VIDEO(&r);
        EXPECT_EQ(r.ES, colour ? sim::VIDEO_ROM_SEG : 0);
        if (colour) {
            EXPECT_EQ(r.BP, sim::VIDEO_FONT_LOW_OFF);
        }
    }
}

TEST_F(Gfx, TextFunctionsOfTheVideoBiosWorkOnTheTextScreen) {
    kbtest::boot_display("vga");
    // Something has to be on the screen, or the mode call could not be seen to clear it.
    DOS_PUTS("left over");
    PCREGS r{};
    r.AX = 0x0003; // mode 3 clears the text screen
    BIOS_VIDEO(&r);
    EXPECT_EQ(sim::text_row(0), "");
    r = PCREGS{};
    r.AX = 0x0200;
    r.DX = 0x0305; // row 3, column 5
    BIOS_VIDEO(&r);
    DOS_PUTS("here");
    EXPECT_EQ(sim::text_row(3), "     here");
    r = PCREGS{};
    r.AX = 0x0300;
    // AH=03h returns the cursor in DX. Four letters from column 5 on leave it in column 9 of row
    // 3, which is 0x0309.
    BIOS_VIDEO(&r);
    EXPECT_EQ(r.DX, 0x0309);
    r = PCREGS{};
    // AH=06h with AL=0 blanks the window from CX to DX. CX is 0 from the cleared registers, and
    // 0x184F is row 24, column 79.
    r.AX = 0x0600;
    r.BX = 0x0700;
    r.DX = 0x184F; // the whole screen
    BIOS_VIDEO(&r);
    EXPECT_EQ(sim::text_row(3), "");
}

TEST_F(Gfx, BothHalvesOfTheRomFontAreWhereTheBiosAndVector1FSay) {
    kbtest::boot_display("vga");
    const sim::Font8x8 &font = sim::rom_font();
    // BH=3 asks for characters 0 to 127 and BH=4 for 128 to 255, each half being 128 * 8 = 1024
    // bytes.
    for (UINT8 which : {3, 4}) {
        PCREGS r{};
        r.AX = 0x1130;
        r.BX = UINT16(which << 8);
        BIOS_VIDEO(&r);
        int first = which == 3 ? 0 : 128;
        for (int i = 0; i < 128 * 8; i++) ASSERT_EQ(PEEKB(r.ES, UINT16(r.BP + i)), font[first * 8 + i]) << i;
    }
    // The two halves have their own addresses: the lower one is fixed in the ROM, the upper one is
    // found through an interrupt vector. Programs may read either without calling the video BIOS.
    FARPTR high = GETVECT(VECTOR_FONT_HIGH);
    for (int i = 0; i < 128 * 8; i++) {
        ASSERT_EQ(PEEKB(ROM_FONT_SEG, UINT16(ROM_FONT_OFF + i)), font[i]);
        ASSERT_EQ(PEEKB(FARPTR_SEG(high), UINT16(FARPTR_OFF(high) + i)), font[128 * 8 + i]);
    }
}

// The code page's glyphs, as a person reads them.
TEST(RomFont, CodePage437GlyphsComeOutRight) {
    const sim::Font8x8 &f = sim::rom_font();
    // Eight bytes for each character, one per row from the top, with bit 7 as the leftmost pixel.
    auto glyph = [&](int c) { return &f[size_t(c) * 8]; };
    // Counts the rows that equal the given bits exactly, not those that merely contain them.
    auto rows_with = [&](int c, UINT8 bits) {
        int n = 0;
        for (int r = 0; r < 8; r++) n += glyph(c)[r] == bits;
        return n;
    };
    // every printable character and every box-drawing character has a glyph
    for (int c = 0x21; c < 0x7F; c++) EXPECT_NE(memcmp(glyph(c), glyph(0x20), 8), 0) << c;
    for (int c = 0xB0; c <= 0xDF; c++) EXPECT_NE(memcmp(glyph(c), glyph(0x20), 8), 0) << c;
    for (int c = 0x18; c <= 0x1B; c++) EXPECT_NE(memcmp(glyph(c), glyph(0x20), 8), 0) << c;
    // C4 is one full horizontal stroke; B3 is a vertical stroke in every row
    EXPECT_EQ(rows_with(0xC4, 0xFF), 1);
    EXPECT_EQ(rows_with(0xC4, 0x00), 7);
    // The stroke may stand in any column; what matters is that all eight rows repeat the first, so
    // that stacked characters join without a gap.
    UINT8 column = glyph(0xB3)[0];
    EXPECT_NE(column, 0);
    EXPECT_EQ(rows_with(0xB3, column), 8);
    // DA (top-left corner) reaches the right edge and the bottom, not the top
    EXPECT_EQ(glyph(0xDA)[0], 0);
    EXPECT_NE(glyph(0xDA)[7], 0);
    // arrows: up is widest near the top, down near the bottom; right points right
    auto widest_row = [&](int c) {
        // Only a wider row replaces the best one, so among equally wide rows the topmost counts.
        int best = 0, at = 0;
        for (int r = 0; r < 8; r++)
            if (__builtin_popcount(glyph(c)[r]) > best) best = __builtin_popcount(glyph(c)[r]), at = r;
        return at;
    };
    EXPECT_LT(widest_row(0x18), widest_row(0x19));
    int right_left = 0, left_left = 0;
    for (int r = 0; r < 8; r++) {
        // The mask 0xF0 keeps the left four columns; an arrow with its head on the left has more
        // lit pixels there.
        right_left += __builtin_popcount(glyph(0x1A)[r] & 0xF0);
        left_left += __builtin_popcount(glyph(0x1B)[r] & 0xF0);
    }
    EXPECT_LT(right_left, left_left); // the left arrow's head is on the left
    // letters are told apart
    EXPECT_NE(memcmp(glyph('O'), glyph('0'), 8), 0);
    EXPECT_NE(memcmp(glyph('l'), glyph('1'), 8), 0);
}

// ---- drawing on both displays ------------------------------------------------------

class GfxOn : public kbtest::DisplayTest, public ::testing::WithParamInterface<const char *> {
protected:
    // The display has to be booted before graphics can start on it. If the start fails, the fatal
    // assertion keeps the test body from running.
    void SetUp() override {
        kbtest::DisplayTest::SetUp();
        kbtest::boot_display(GetParam());
        ASSERT_EQ(start().result, GFX_OK);
        herc = std::string(GetParam()) == "hercules";
        // The value pixel() gives for a fully lit pixel: a Hercules pixel is 0 or 1, a VGA pixel
        // is a colour from 0 to 15.
        lit = herc ? 1 : 15;
    }
    // a pattern of all colours (or lit and dark pixels) in the rectangle
    void pattern(int left, int top, int right, int bottom) {
        for (int y = top; y <= bottom; y++)
            for (int x = left; x <= right; x++) {
                // The product x * y keeps the rows from being mere shifted copies of each other,
                // so a misplaced row or column shows. At (2, 1) the colour is (14 + 3 + 2) % 16 =
                // 3. Coordinates must not be negative, or the remainder could be too.
                GFX_SETCOLOR(INT16((x * 7 + y * 3 + x * y) % 16));
                GFX_LINE(INT16(x), INT16(y), INT16(x), INT16(y));
            }
        // Callers that set no colour afterwards draw in 15, whatever the pattern used last.
        GFX_SETCOLOR(15);
    }
    bool herc = false;
    int lit = 15;
};

TEST_P(GfxOn, LinesAndRectanglesLightExactlyTheirPixels) {
    GFX_SETCOLOR(15);
    GFX_RECTANGLE(13, 10, 29, 17);
    GFX_LINE(3, 30, 40, 30);
    GFX_LINE(5, 40, 5, 50);
    GFX_LINE(50, 50, 60, 55); // slanted: one pixel per column
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 70; x++) {
            bool rect = ((y == 10 || y == 17) && x >= 13 && x <= 29) || ((x == 13 || x == 29) && y >= 10 && y <= 17);
            bool hline = y == 30 && x >= 3 && x <= 40;
            bool vline = x == 5 && y >= 40 && y <= 50;
            bool slant = x >= 50 && x <= 60 && y >= 50 && y <= 55;
            // Which row the slanted line takes in a column depends on rounding, so its box is left
            // out here and checked by columns below.
            if (slant) continue;
            ASSERT_EQ(pixel(x, y), rect || hline || vline ? lit : 0) << x << "," << y;
        }
    for (int x = 50; x <= 60; x++) {
        int n = 0;
        // One row more above and below than the line spans, so that a stray pixel beside it is
        // counted too.
        for (int y = 49; y <= 56; y++) n += pixel(x, y) != 0;
        EXPECT_EQ(n, 1) << x;
    }
    EXPECT_EQ(pixel(50, 50), lit);
    EXPECT_EQ(pixel(60, 55), lit);
}

TEST_P(GfxOn, XorLinesAndRectanglesDrawnTwiceVanish) {
    pattern(0, 0, 47, 23);
    // 64 by 32 pixels, larger than the pattern, so that the dark surroundings are compared as
    // well.
    Area before = grab(0, 0, 63, 31);
    GFX_SETWRITEMODE(GFX_XOR);
    GFX_SETCOLOR(herc ? 1 : 9);
    // Drawing the same shapes again undoes the first pass, since v ^ c ^ c is v.
    for (int pass = 0; pass < 2; pass++) {
        GFX_LINE(2, 5, 45, 5);
        GFX_LINE(7, 0, 7, 23);
        GFX_LINE(0, 0, 40, 20);
        GFX_RECTANGLE(3, 3, 30, 12);
        if (pass == 0) {
            // Without this check, lines that draw nothing at all would pass the test.
            EXPECT_FALSE(grab(0, 0, 63, 31) == before);
        }
    }
    EXPECT_TRUE(grab(0, 0, 63, 31) == before);
    if (!herc) { // XOR with colour 9 on a pixel of value v gives v ^ 9
        GFX_LINE(2, 5, 45, 5);
        // The saved area is 64 pixels wide and starts at (0, 0), hence 5 * 64 + x. At (2, 5) the
        // pattern has colour 39 % 16 = 7, so the line must leave 7 ^ 9 = 14.
        for (int x = 2; x <= 45; x++) EXPECT_EQ(pixel(x, 5), before.values[size_t(5 * 64 + x)] ^ 9);
    }
}

TEST_P(GfxOn, LinesAreClippedToTheScreen) {
    INT16 w = INT16(GFX_MAXX() + 1), h = INT16(GFX_MAXY() + 1);
    // No colour is set in this test; the checks below count on the lit colour being current after
    // the start.
    GFX_LINE(-20, 3, INT16(w + 40), 3);
    // Runs down the last column and leaves the screen at both ends, so both corners on the right
    // must be lit.
    GFX_LINE(INT16(w - 1), -30, INT16(w - 1), INT16(h + 30));
    GFX_LINE(-5, -5, 10, 10);
    // The screen's edge cuts the A in half, and the B lies wholly outside.
    GFX_OUTTEXTXY(INT16(w - 4), 20, "AB");
    // Cut on two sides: three of the eight rows are on the screen, and the A loses its left half.
    GFX_OUTTEXTXY(-4, INT16(h - 3), "AB");
    EXPECT_EQ(pixel(0, 3), lit);
    EXPECT_EQ(pixel(w - 1, 3), lit);
    EXPECT_EQ(pixel(w - 1, 0), lit);
    EXPECT_EQ(pixel(w - 1, h - 1), lit);
    EXPECT_EQ(pixel(0, 0), lit);
    EXPECT_EQ(pixel(10, 10), lit);
    EXPECT_EQ(pixel(0, 4), 0); // nothing wrapped into the next row
}

TEST_P(GfxOn, TextDrawsTheFontsGlyphsTransparently) {
    const sim::Font8x8 &f = sim::rom_font();
    // The background has to vary, or a glyph cell painted in one colour could pass for a
    // transparent one.
    pattern(0, 0, 60, 20);
    Area before = grab(0, 0, 60, 20);
    GFX_SETCOLOR(herc ? 1 : 14);
    const char text[] = {'A', 'g', char(0xC4), char(0x1A), 0};
    GFX_OUTTEXTXY(5, 7, text); // across byte boundaries
    for (int i = 0; i < 4; i++)
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) {
                int x = 5 + 8 * i + c, y = 7 + r;
                // The index goes through UINT8 because char may be signed, and 0xC4 would then be
                // negative. 0x80 >> c picks the pixel in column c, counted from the left.
                bool on = f[size_t(UINT8(text[i])) * 8 + r] & (0x80 >> c);
                int old = before.values[size_t(y * 61 + x)];
                ASSERT_EQ(pixel(x, y), on ? (herc ? 1 : 14) : old) << i << " " << r << " " << c;
            }
}

TEST_P(GfxOn, AnImageComesBackCopiedXoredOrInvertedAnywhere) {
    pattern(3, 2, 44, 30);
    Area source = grab(3, 2, 44, 30);
    static UINT8 image[4000];
    UINT16 size = GFX_IMAGESIZE(3, 2, 44, 30);
    // 42 pixels take 6 bytes a row, and there are 29 rows. The VGA stores four planes, 29 * 4 * 6
    // = 696 bytes, the Hercules one, 174 bytes, each after the header.
    EXPECT_EQ(size, GFX_IMAGE_HEADER + 29 * (herc ? 1 : 4) * 6);
    GFX_GETIMAGE(3, 2, 44, 30, image, sizeof image);
    ASSERT_EQ(GFX_RESULT(), GFX_OK);
    struct Case {
        INT16 x, y, op;
    };
    // The image was taken at bit 3 of a byte. 200 is a byte boundary, while 101 and 301 are at bit
    // 5, so the rows have to be shifted by different amounts.
    const Case cases[] = {{101, 40, GFX_COPY_PUT}, {200, 40, GFX_NOT_PUT}, {301, 41, GFX_XOR_PUT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        // XOR needs something underneath to show; the other two operations replace what is there
        // and run on dark screen.
        if (c.op == GFX_XOR_PUT) pattern(c.x, c.y, c.x + 41, c.y + 28);
        // One pixel more on each side of the 42 by 29 image, so that writing beyond its edges is
        // noticed. This makes the area 44 by 31.
        Area under = grab(c.x - 1, c.y - 1, c.x + 42, c.y + 29);
        GFX_PUTIMAGE(c.x, c.y, image, c.op);
        Area after = grab(c.x - 1, c.y - 1, c.x + 42, c.y + 29);
        for (int y = 0; y < 31; y++)
            for (int x = 0; x < 44; x++) {
                size_t i = size_t(y * 44 + x);
                int old = under.values[i];
                bool inside = x >= 1 && x <= 42 && y >= 1 && y <= 29;
                int want = old;
                if (inside) {
                    int v = source.values[size_t((y - 1) * 42 + (x - 1))];
                    // ~v sets all the high bits of the int as well, so only the bits of a pixel
                    // are kept: 5 becomes 10 on the VGA, and 0 becomes 1 on the Hercules.
                    int mask = herc ? 1 : 15;
                    want = c.op == GFX_COPY_PUT ? v : c.op == GFX_NOT_PUT ? (~v & mask) : (v ^ old);
                }
                ASSERT_EQ(after.values[i], want) << x << "," << y;
            }
    }
}

TEST_P(GfxOn, AnImageThatDoesNotFitTheBufferIsNotStored) {
    UINT8 buf[64];
    memset(buf, 0xAB, sizeof buf);
    // 101 pixels need 13 bytes a row, so 101 rows are far beyond the 64 bytes on either display.
    // The buffer must not be touched, not even with a header.
    GFX_GETIMAGE(0, 0, 100, 100, buf, sizeof buf);
    EXPECT_EQ(GFX_RESULT(), GFX_BUFFER_SMALL);
    for (UINT8 b : buf) ASSERT_EQ(b, 0xAB);
}

TEST_P(GfxOn, ImagesPartlyOffTheScreenAreClipped) {
    static UINT8 image[4000];
    pattern(0, 0, 20, 20);
    INT16 w = INT16(GFX_MAXX() + 1), h = INT16(GFX_MAXY() + 1);
    // Read now, because the last image put covers both places.
    int at_1_1 = pixel(1, 1), at_5_5 = pixel(5, 5);
    GFX_GETIMAGE(-8, -8, 20, 20, image, sizeof image);
    // The header begins with the width less one. It counts all 29 columns from -8 to 20, not just
    // the 21 on the screen, so that positions within the image stay right when it is put back.
    EXPECT_EQ(image[0] + 1, 29);
    GFX_PUTIMAGE(INT16(w - 10), INT16(h - 10), image, GFX_COPY_PUT);
    EXPECT_EQ(pixel(w - 1, h - 1), at_1_1); // image pixel (9, 9) is screen (1, 1)
    GFX_PUTIMAGE(-12, -12, image, GFX_COPY_PUT);
    EXPECT_EQ(pixel(1, 1), at_5_5);         // image pixel (13, 13)
}

TEST_P(GfxOn, ClearingBlanksEveryPixelWhateverSetResetHolds) {
    pattern(0, 0, 30, 30);
    // With Set/Reset enabled for all four planes, the VGA replaces the bytes written in write mode
    // 0 by this colour. A clear that just stored zeros would fill the screen with colour 14.
    OUTPORTB(VGA_GC_INDEX, GC_SET_RESET);
    OUTPORTB(VGA_GC_DATA, 0x0E);
    OUTPORTB(VGA_GC_INDEX, GC_ENABLE_SET_RESET);
    OUTPORTB(VGA_GC_DATA, 0x0F);
    GFX_CLEARDEVICE();
    for (int y = 0; y <= 30; y++)
        for (int x = 0; x <= 30; x++) ASSERT_EQ(pixel(x, y), 0);
}

// The area is kept in memory the adapter does not show: keeping it changes nothing
// on the screen, and putting it back restores exactly its whole bytes, whatever was
// drawn meanwhile and whatever Set/Reset holds, and nothing else.
TEST_P(GfxOn, AnAreaKeptBeyondThePictureComesBackPixelForPixel) {
    INT16 w = INT16(GFX_MAXX() + 1), h = INT16(GFX_MAXY() + 1);
    pattern(50, 30, 240, 160);
    Area screen = kbtest::whole_screen(w, h);
    // The area is widened to whole bytes: 61 / 8 = 7 and 226 / 8 = 28, so columns 56 to 231 are
    // kept.
    ASSERT_EQ(GFX_KEEPAREA(61, 41, 226, 150), 0);
    EXPECT_TRUE(kbtest::whole_screen(w, h) == screen);
    GFX_CLEARDEVICE();
    GFX_SETCOLOR(herc ? 1 : 12);
    // Lines from edge to edge change pixels both inside and outside the kept area, so a restore
    // that does too little or too much shows.
    for (INT16 y = 0; y < h; y = INT16(y + 3)) GFX_LINE(0, y, INT16(w - 1), INT16(h - 1 - y));
    Area scribbled = kbtest::whole_screen(w, h);
    OUTPORTB(VGA_GC_INDEX, GC_SET_RESET);
    OUTPORTB(VGA_GC_DATA, 0x0E);
    OUTPORTB(VGA_GC_INDEX, GC_ENABLE_SET_RESET);
    OUTPORTB(VGA_GC_DATA, 0x0F);
    GFX_PUTBACKAREA();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool kept = x >= 56 && x <= 231 && y >= 41 && y <= 150; // bytes 7..28
            const Area &want = kept ? screen : scribbled;
            ASSERT_EQ(pixel(x, y), want.values[size_t(y * w + x)]) << x << "," << y;
        }
    GFX_PUTBACKAREA(); // the area is still kept: again the same
    // Column 60 is left of the area asked for but shares a byte with column 61, so it comes back
    // too.
    EXPECT_EQ(pixel(60, 41), screen.values[size_t(41 * w + 60)]);
    if (herc) {
        POKEB(HERC_SEG, 0xFFFF, 0x5A); // page 1 is there in graphics mode ...
        EXPECT_EQ(PEEKB(HERC_SEG, 0xFFFF), 0x5A);
        GFX_CLOSE();
        EXPECT_EQ(PEEKB(HERC_SEG, 0xFFFF), 0xFF); // ... and not in text mode
    } else {
        // The caller's Set/Reset values are back, while the write mode and the map mask are at
        // their neutral settings.
        EXPECT_EQ(sim::vga_gc(GC_SET_RESET), 0x0E);
        EXPECT_EQ(sim::vga_gc(GC_ENABLE_SET_RESET), 0x0F);
        EXPECT_EQ(sim::vga_gc(GC_MODE) & GC_WRITE_MODE_MASK, 0);
        EXPECT_EQ(sim::vga_seq(SEQ_MAP_MASK), 0x0F);
    }
}

// A colour adapter beside the Hercules card (a CRT controller at 0x3D4) owns B8000:
// the card stays in its "half" configuration, page 1 is not mapped, nothing can be
// kept. In a child process: the stand-in controller's ports stay mapped.
TEST(GfxHercules, PageOneStaysOffWithAColourAdapterBeside) {
    // The number returned tells which step failed; 0 means that all of them held.
    int status = kbtest::in_child([] {
        kbtest::boot_display("hercules");
        // Has to be there before GFX_INIT, which decides on the card's configuration.
        kbtest::map_colour_crtc();
        INT16 driver = GFX_DETECT, mode = 0;
        GFX_INIT(&driver, &mode);
        if (GFX_RESULT() != GFX_OK || driver != GFX_HERCMONO) return 1;
        if (GFX_SPAREBYTES() != 0) return 2;
        // Eight pixels in one row are a single byte, and even that must be refused.
        if (GFX_KEEPAREA(0, 0, 7, 0) != -1) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_P(GfxOn, AnAreaLargerThanTheSpareMemoryIsNotKept) {
    INT16 w = INT16(GFX_MAXX() + 1), h = INT16(GFX_MAXY() + 1);
    UINT16 spare = GFX_SPAREBYTES();
    // The Hercules has its whole second page of 32768 bytes. The VGA has 65536 - 38400 = 27136
    // bytes in each plane.
    EXPECT_EQ(spare, herc ? 32768 : 65536 - 480 * 80);
    // 27136 / 80 = 339 rows on the VGA, fewer than its 480. On the Hercules 32768 / 90 = 364, more
    // than its 348, so there the test ends early.
    INT16 rows = INT16(spare / (w / 8)); // whole rows that fit
    if (rows >= h) {
        EXPECT_EQ(GFX_KEEPAREA(0, 0, INT16(w - 1), INT16(h - 1)), 0); // Hercules: the whole screen
        return;
    }
    pattern(0, 0, 40, 20);
    ASSERT_EQ(GFX_KEEPAREA(0, 0, INT16(w - 1), INT16(rows - 1)), 0);
    EXPECT_EQ(GFX_RESULT(), GFX_OK);
    Area kept = grab(0, 0, 40, 20);
    // The last row is included, so this asks for one row more than fits. The refusal also gives up
    // the area kept before.
    EXPECT_EQ(GFX_KEEPAREA(0, 0, INT16(w - 1), rows), -1);
    EXPECT_EQ(GFX_RESULT(), GFX_BUFFER_SMALL);
    GFX_CLEARDEVICE();
    GFX_PUTBACKAREA(); // nothing is kept now
    // The corner must be as blank as a part of the screen that was never drawn on.
    EXPECT_TRUE(grab(0, 0, 40, 20) == grab(100, 100, 140, 120));
    EXPECT_FALSE(grab(0, 0, 40, 20) == kept);
}

// Runs each GfxOn test once on either display.
INSTANTIATE_TEST_SUITE_P(Displays, GfxOn, ::testing::Values("vga", "hercules"));

// ---- the colour adapter's state -------------------------------------------------------

TEST_F(Gfx, DrawingLeavesSetResetToTheCallerAndTheRestNeutral) {
    kbtest::boot_display("vga");
    start();
    OUTPORTB(VGA_GC_INDEX, GC_SET_RESET);
    OUTPORTB(VGA_GC_DATA, 0x07);
    OUTPORTB(VGA_GC_INDEX, GC_ENABLE_SET_RESET);
    OUTPORTB(VGA_GC_DATA, 0x0F);
    static UINT8 image[4000];
    GFX_SETWRITEMODE(GFX_XOR);
    GFX_LINE(0, 0, 100, 0);
    GFX_OUTTEXTXY(3, 3, "Text");
    GFX_GETIMAGE(0, 0, 30, 30, image, sizeof image);
    GFX_PUTIMAGE(40, 40, image, GFX_XOR_PUT);
    // Set/Reset belongs to the caller and must come through untouched. The registers checked after
    // it must be back at plain writing: write mode 0, replace, all bits and all four planes. Code
    // that writes to video memory itself depends on that.
    EXPECT_EQ(sim::vga_gc(GC_SET_RESET), 0x07);
    EXPECT_EQ(sim::vga_gc(GC_ENABLE_SET_RESET), 0x0F);
    EXPECT_EQ(sim::vga_gc(GC_MODE) & GC_WRITE_MODE_MASK, 0);
    EXPECT_EQ(sim::vga_gc(GC_DATA_ROTATE), GC_FUNC_REPLACE);
    EXPECT_EQ(sim::vga_gc(GC_BIT_MASK), 0xFF);
    EXPECT_EQ(sim::vga_gc(GC_READ_MAP), 0);
    EXPECT_EQ(sim::vga_seq(SEQ_MAP_MASK), 0x0F);
    // the line and the text came out white all the same (write mode 2 ignores Set/Reset)
    EXPECT_EQ(pixel(100, 0), 15);
}

// An EGA keeps areas in what its BIOS says each plane holds beyond the 350 rows.
TEST_F(Gfx, TheEgaModeHasTheSpareMemoryOfItsShorterPicture) {
    kbtest::boot_display("vga");
    // Names the driver and mode instead of asking for detection, which would choose the VGA's own
    // mode.
    Start s{GFX_EGA, GFX_EGAHI, 0};
    GFX_INIT(&s.driver, &s.mode);
    ASSERT_EQ(GFX_RESULT(), GFX_OK);
    // 350 rows of 80 bytes are 28000, which leaves 37536 in each plane. That is more than the
    // picture itself, so all of it can be kept.
    EXPECT_EQ(GFX_SPAREBYTES(), 65536 - 350 * 80); // the simulated card has 256 KiB
    EXPECT_EQ(GFX_KEEPAREA(0, 0, 639, 349), 0);
}

TEST_F(Gfx, TheImageWriteBackLetsTheAdapterSubstituteSetReset) {
    kbtest::boot_display("vga");
    start();
    static UINT8 image[4000];
    GFX_SETCOLOR(5);
    GFX_RECTANGLE(0, 0, 20, 10);
    GFX_GETIMAGE(0, 0, 20, 10, image, sizeof image);
    // Colour 3 for all four planes: the adapter now XORs 3 onto the screen in place of the image's
    // own bytes. Without that, the image put over itself would leave 0 everywhere; so the border
    // becomes 5 ^ 3 = 6 and the inside 3.
    OUTPORTB(VGA_GC_INDEX, GC_SET_RESET);
    OUTPORTB(VGA_GC_DATA, 0x03);
    OUTPORTB(VGA_GC_INDEX, GC_ENABLE_SET_RESET);
    OUTPORTB(VGA_GC_DATA, 0x0F);
    GFX_PUTIMAGE(0, 0, image, GFX_XOR_PUT);
    EXPECT_EQ(pixel(0, 0), 5 ^ 3);
    EXPECT_EQ(pixel(5, 5), 0 ^ 3);
}

TEST_F(Gfx, SnapshotsHoldTheExactScreenPixels) {
    for (const char *display : {"vga", "hercules"}) {
        SCOPED_TRACE(display);
        kbtest::boot_display(display);
        start();
        GFX_SETBKCOLOR(1);
        GFX_SETCOLOR(14);
        GFX_OUTTEXTXY(3, 5, "Snap");
        // Ends beyond the VGA's 640 columns, so there the clipped part of the line is in the
        // picture.
        GFX_LINE(0, 0, 719, 479);
        // The variable tells the snapshot where to write. It is removed right after, so that it
        // does not reach other tests.
        setenv("KBPROG_SIM_SNAPDIR", dir.c_str(), 1);
        std::string path = sim::snapshot(std::string("shot-") + display);
        unsetenv("KBPROG_SIM_SNAPDIR");
        EXPECT_EQ(path, dir + "/shot-" + display + ".png");
        // Nothing is drawn between the snapshot and this second look at the screen, so the two
        // must agree in every pixel.
        sim::Screen read, shown = sim::current_screen();
        ASSERT_TRUE(sim::read_png(path, read));
        EXPECT_EQ(read.width, std::string(display) == "vga" ? 640 : 720);
        EXPECT_EQ(read.height, std::string(display) == "vga" ? 480 : 348);
        EXPECT_TRUE(read.rgb == shown.rgb);
    }
}

TEST_F(Gfx, TheBackgroundColourReprogramsPaletteEntryZero) {
    kbtest::boot_display("vga");
    start();
    // Index 2 is the blue part of the pixel, which is black until the background changes.
    EXPECT_EQ(sim::current_screen().at(0, 0)[2], 0);
    GFX_SETBKCOLOR(1);
    EXPECT_EQ(sim::vga_attr(ATTR_PALETTE_0), 0x01);
    EXPECT_EQ(GFX_GETBKCOLOR(), 1);
    sim::Screen s = sim::current_screen();
    EXPECT_EQ(s.at(0, 0)[0], 0);
    EXPECT_EQ(s.at(0, 0)[1], 0);
    EXPECT_EQ(s.at(0, 0)[2], 170); // blue
    GFX_SETBKCOLOR(6);
    EXPECT_EQ(sim::vga_attr(ATTR_PALETTE_0), 0x14); // brown's palette value
}

} // namespace
