/* The graphics library: detection, start and shut-down, state, clipping, lines,
 * text and images. The adapter parts (gfx_planar.cpp, gfx_herc.cpp) do the
 * display-memory work. */
#include "platform/gfx/gfx.h"

#include "platform/gfx/adapters.h"
#include "platform/gfx/gfx_adapter.h"

// Drives EGA/VGA planar displays and the Hercules card behind one set of calls. GFX_INIT settles
// on an adapter, fills in the shared picture dimensions and starts the card; GFX_ADAPTER, 0 while
// graphics is stopped, then decides whether work goes to the PLANAR_ or the HERC_ routines. Lines
// and text are clipped here and drawn between BEGIN and END, which pass on colour and operation,
// while images are moved plane by plane. A copy of a screen area can be parked in unused display
// memory. Failures wait in RESULT until GFX_RESULT fetches and clears them.
UINT8 GFX_FONTDATA[GFX_FONT_BYTES];
INT16 GFX_ADAPTER = 0;
INT16 GFX_WIDTH = 0, GFX_HEIGHT = 0;
INT16 GFX_BYTES_PER_ROW = 0;
INT16 GFX_PLANES = 0;

static INT16 RESULT = GFX_OK;
static INT16 COLOR = 0;
static INT16 BKCOLOR = 0;
static INT16 WRITEMODE = GFX_COPY;
static UINT16 SPARE = 0;      /* display bytes per plane beyond the picture */
// Columns count display bytes, not pixels. KEPT_ROWS also serves as the flag: 0 means there is
// nothing to put back.
static INT16 KEPT_COLUMN = 0, KEPT_COLUMNS = 0, KEPT_TOP = 0, KEPT_ROWS = 0; /* the area kept */

#define HERC_POLLS 0x8000 /* reads of the status port while waiting for a retrace edge */

// Rounds down, where plain division would round towards zero: -1 and -8 give -1, and -9 gives -2.
// X - 8 * result therefore stays within 0..7 for negative X too, which the text and image shifts
// rely on.
INT16 GFX_BYTE_OF(INT16 X) { return (INT16)(X >= 0 ? X / 8 : -((7 - X) / 8)); }

/* ---- detection ------------------------------------------------------------- */

/* A CRT controller answers at INDEX: its cursor register keeps what is written. */
INT16 CRTC_PRESENT(UINT16 INDEX) {
    UINT8 OLD, SEEN;
    OUTPORTB(INDEX, CRTC_CURSOR_LOW);
    OLD = INPORTB((UINT16)(INDEX + 1));
    OUTPORTB((UINT16)(INDEX + 1), 0x66);
    IO_DELAY();
    SEEN = INPORTB((UINT16)(INDEX + 1));
    // The old value goes back whatever the probe showed, or a working controller would be left
    // with its cursor moved.
    OUTPORTB((UINT16)(INDEX + 1), OLD);
    return SEEN == 0x66;
}

static INT16 MONO_CRTC_PRESENT(void) { return CRTC_PRESENT(MDA_CRTC_INDEX); }

/* A Hercules card's vertical retrace bit changes within a frame; an MDA's never. */
static INT16 HERC_RETRACE_TOGGLES(void) {
    UINT8 FIRST = (UINT8)(INPORTB(MDA_STATUS) & STATUS_NOT_VRETRACE);
    UINT16 I;
    // The bound ends the wait on a card whose bit stays constant. It has to outlast the time
    // between two changes of the bit, otherwise a Hercules card is reported as absent.
    for (I = 0; I < HERC_POLLS; I++)
        if ((INPORTB(MDA_STATUS) & STATUS_NOT_VRETRACE) != FIRST) return 1;
    return 0;
}

static INT16 DETECT_MONO(void) {
    // The controller test comes first, so the long polling is skipped when no monochrome
    // controller answers.
    if (MONO_CRTC_PRESENT() && HERC_RETRACE_TOGGLES()) return GFX_HERCMONO;
    return 0;
}

static INT16 DETECT(void) {
    PCREGS R;
    memset(&R, 0, sizeof R);
    R.AX = (UINT16)(VIDEO_DISPLAY_COMBINATION << 8);
    BIOS_VIDEO(&R);
    if ((R.AX & 0xFF) == VIDEO_DISPLAY_COMBINATION) {
        switch (R.BX & 0xFF) {
        case DCC_VGA_COLOR: return GFX_VGA;
        case DCC_EGA_COLOR: return GFX_EGA;
        // The active display is not one the planar code is started for, but a Hercules card may
        // still sit beside it.
        default: return DETECT_MONO();
        }
    }
    memset(&R, 0, sizeof R);
    R.AX = (UINT16)(VIDEO_ALT_SELECT << 8);
    R.BX = VIDEO_EGA_INFO;
    BIOS_VIDEO(&R);
    // An unchanged BL means the BIOS does not know the call; BH = 0 means the EGA is in colour. An
    // EGA on a monochrome display goes on to the Hercules test.
    if ((R.BX & 0xFF) != VIDEO_EGA_INFO && (R.BX >> 8) == 0) return GFX_EGA;
    return DETECT_MONO();
}

/* Display memory per plane of an EGA, from its BIOS (64 KiB per 256 KiB card; a
 * BIOS that does not answer counts as the smallest card). */
static INT32 EGA_PLANE_BYTES(void) {
    PCREGS R;
    memset(&R, 0, sizeof R);
    R.AX = (UINT16)(VIDEO_ALT_SELECT << 8);
    R.BX = VIDEO_EGA_INFO;
    BIOS_VIDEO(&R);
    if ((R.BX & 0xFF) == VIDEO_EGA_INFO) return 0x4000;
    // The low two bits of BL give the memory size: 0 yields 16384 bytes per plane, 3 yields 65536,
    // which needs the 32-bit type.
    return (INT32)0x4000 * ((R.BX & 3) + 1);
}

/* ---- the font -------------------------------------------------------------- */

static void COPY_FONT(UINT16 SEG, UINT16 OFF, UINT8 *DEST) {
    UINT16 I;
    for (I = 0; I < 128 * 8; I++) DEST[I] = PEEKB(SEG, (UINT16)(OFF + I));
}

/* The video BIOS's 8 x 8 font; without one (a monochrome card's BIOS) the system
 * ROM's characters 0..127 and whatever vector 0x1F points to for 128..255. */
static void LOAD_FONT(void) {
    PCREGS R;
    FARPTR HIGH;
    // Glyphs that no source supplies stay all zero and so print as blanks.
    memset(GFX_FONTDATA, 0, sizeof GFX_FONTDATA);
    memset(&R, 0, sizeof R);
    R.AX = (UINT16)(VIDEO_FONT << 8 | VIDEO_FONT_INFO);
    R.BX = (UINT16)(VIDEO_FONT_8X8_LOW << 8);
    BIOS_VIDEO(&R);
    // ES and BP were cleared before the call, so both still being zero shows that the BIOS
    // supplied no font.
    if (R.ES != 0 || R.BP != 0) {
        COPY_FONT(R.ES, R.BP, GFX_FONTDATA);
        memset(&R, 0, sizeof R);
        R.AX = (UINT16)(VIDEO_FONT << 8 | VIDEO_FONT_INFO);
        R.BX = (UINT16)(VIDEO_FONT_8X8_HIGH << 8);
        BIOS_VIDEO(&R);
        if (R.ES != 0 || R.BP != 0) COPY_FONT(R.ES, R.BP, GFX_FONTDATA + 128 * 8);
        return;
    }
    COPY_FONT(ROM_FONT_SEG, ROM_FONT_OFF, GFX_FONTDATA);
    HIGH = GETVECT(VECTOR_FONT_HIGH);
    if (HIGH != 0) COPY_FONT(FARPTR_SEG(HIGH), FARPTR_OFF(HIGH), GFX_FONTDATA + 128 * 8);
}

/* ---- start and shut-down --------------------------------------------------- */

void GFX_INIT(INT16 *DRIVER, INT16 *MODE) {
    // Both arguments are also results: with GFX_DETECT the mode is filled in as soon as an adapter
    // is found, the driver only after it has started.
    INT16 WANT = *DRIVER;
    INT16 R;
    // The running adapter must be stopped before GFX_ADAPTER is replaced, because GFX_CLOSE picks
    // the stop routine from it. An attempt that fails later thus leaves graphics stopped.
    if (GFX_ADAPTER != 0) GFX_CLOSE();
    if (WANT == GFX_DETECT) {
        WANT = DETECT();
        if (WANT == 0) {
            RESULT = GFX_NOT_DETECTED;
            return;
        }
        *MODE = WANT == GFX_VGA ? GFX_VGAHI : WANT == GFX_EGA ? GFX_EGAHI : GFX_HERCMONOHI;
    }
    switch (WANT) {
    case GFX_VGA:
    case GFX_EGA:
        if (*MODE != GFX_VGAHI && *MODE != GFX_EGAHI) { RESULT = GFX_INVALID_MODE; return; }
        // A VGA may run either planar mode, an EGA only the one with 350 rows.
        if (WANT == GFX_EGA && *MODE == GFX_VGAHI) { RESULT = GFX_INVALID_MODE; return; }
        GFX_WIDTH = 640;
        GFX_HEIGHT = *MODE == GFX_VGAHI ? 480 : 350;
        GFX_BYTES_PER_ROW = VGA_BYTES_PER_ROW;
        GFX_PLANES = VGA_PLANES;
        R = PLANAR_START(*MODE);
        COLOR = 15;
        {
            INT32 PLANE = WANT == GFX_VGA ? (INT32)0x10000 : EGA_PLANE_BYTES();
            INT32 SHOWN = (INT32)GFX_HEIGHT * VGA_BYTES_PER_ROW;
            // A VGA with 480 rows shows 38400 of 65536 bytes per plane and leaves 27136. An EGA
            // with 16384 bytes per plane has fewer than the 28000 shown, so it gets 0 and
            // GFX_KEEPAREA refuses any visible area.
            SPARE = PLANE > SHOWN ? (UINT16)(PLANE - SHOWN) : 0;
        }
        break;
    case GFX_HERCMONO:
        if (*MODE != GFX_HERCMONOHI) { RESULT = GFX_INVALID_MODE; return; }
        GFX_WIDTH = HERC_WIDTH;
        GFX_HEIGHT = HERC_HEIGHT;
        GFX_BYTES_PER_ROW = HERC_BYTES_PER_ROW;
        GFX_PLANES = 1;
        R = HERC_START();
        COLOR = 1;
        SPARE = HERC_PAGE1 ? HERC_PAGE_SIZE : 0; /* page 1, when it may be mapped */
        break;
    default:
        RESULT = GFX_INVALID_DRIVER;
        return;
    }
    if (R != GFX_OK) {
        RESULT = R;
        return;
    }
    *DRIVER = WANT;
    // Set only after a successful start: the drawing calls test it and do nothing while it is 0.
    GFX_ADAPTER = WANT;
    // An area kept in an earlier session no longer matches display memory and must not be put
    // back.
    KEPT_ROWS = 0;
    BKCOLOR = 0;
    WRITEMODE = GFX_COPY;
    LOAD_FONT();
    RESULT = GFX_OK;
}

INT16 GFX_RESULT(void) {
    INT16 R = RESULT;
    RESULT = GFX_OK;
    return R;
}

const char *GFX_ERRORMSG(INT16 CODE) {
    switch (CODE) {
    case GFX_OK: return "No error";
    case GFX_NO_INIT: return "Graphics not started";
    case GFX_NOT_DETECTED: return "No graphics adapter found";
    case GFX_INVALID_DRIVER: return "Adapter not supported";
    case GFX_INVALID_MODE: return "Graphics mode not supported by the adapter";
    case GFX_NO_FONT: return "No 8 x 8 font in the video BIOS";
    case GFX_BUFFER_SMALL: return "Image buffer too small";
    default: return "Unknown graphics error";
    }
}

void GFX_CLOSE(void) {
    // GFX_ADAPTER selects the stop routine, so it is cleared last; a repeated call then does
    // nothing.
    if (GFX_ADAPTER == GFX_HERCMONO) HERC_STOP();
    else if (GFX_ADAPTER != 0) PLANAR_STOP();
    GFX_ADAPTER = 0;
}

INT16 GFX_MAXX(void) { return (INT16)(GFX_WIDTH - 1); }
INT16 GFX_MAXY(void) { return (INT16)(GFX_HEIGHT - 1); }

void GFX_SETCOLOR(INT16 C) {
    // One plane knows only off and on, so any nonzero colour becomes 1. Otherwise the low four
    // bits count: 17 becomes 1.
    if (GFX_ADAPTER == GFX_HERCMONO) COLOR = C != 0;
    else COLOR = (INT16)(C & 15);
}

INT16 GFX_GETCOLOR(void) { return COLOR; }

void GFX_SETBKCOLOR(INT16 C) {
    BKCOLOR = (INT16)(C & 15);
    if (GFX_ADAPTER == GFX_VGA || GFX_ADAPTER == GFX_EGA) PLANAR_SETBK(BKCOLOR);
}

INT16 GFX_GETBKCOLOR(void) { return BKCOLOR; }

// Any value other than GFX_XOR means copy. The setting affects lines and rectangles; text always
// copies, and images bring their own operation.
void GFX_SETWRITEMODE(INT16 MODE) { WRITEMODE = MODE == GFX_XOR ? GFX_XOR : GFX_COPY; }

INT16 GFX_GETWRITEMODE(void) { return WRITEMODE; }

void GFX_CLEARDEVICE(void) {
    if (GFX_ADAPTER == GFX_HERCMONO) HERC_CLEAR();
    else if (GFX_ADAPTER != 0) PLANAR_CLEAR();
}

/* ---- lines ----------------------------------------------------------------- */

static void BEGIN(INT16 OP) {
    // Colour and operation are handed over once per figure, so the routines drawing it pass only
    // positions. Callers must have ruled out GFX_ADAPTER = 0, since the other branch would program
    // the planar card.
    if (GFX_ADAPTER == GFX_HERCMONO) HERC_BEGIN(COLOR, OP);
    else PLANAR_BEGIN(COLOR, OP);
}

static void END(void) {
    if (GFX_ADAPTER != GFX_HERCMONO) PLANAR_END();
}

static void MASKED(INT16 COLUMN, INT16 Y, UINT8 MASK) {
    if (GFX_ADAPTER == GFX_HERCMONO) HERC_MASKED(COLUMN, Y, MASK);
    else PLANAR_MASKED(COLUMN, Y, MASK);
}

static void PIXEL(INT16 X, INT16 Y) {
    if (X < 0 || Y < 0 || X >= GFX_WIDTH || Y >= GFX_HEIGHT) return;
    // X = 10 lies in byte 1 with mask 0x20, as bit 7 is the leftmost pixel.
    MASKED((INT16)(X >> 3), Y, (UINT8)(0x80 >> (X & 7)));
}

static void SWAP(INT16 *A, INT16 *B) {
    INT16 T = *A;
    *A = *B;
    *B = T;
}

// The ends are sorted first, so one comparison per side detects a line wholly off the screen. On a
// 640-pixel screen, -5..700 is cut to 0..639.
static void HLINE(INT16 X1, INT16 X2, INT16 Y) {
    if (X1 > X2) SWAP(&X1, &X2);
    if (Y < 0 || Y >= GFX_HEIGHT || X2 < 0 || X1 >= GFX_WIDTH) return;
    if (X1 < 0) X1 = 0;
    if (X2 >= GFX_WIDTH) X2 = (INT16)(GFX_WIDTH - 1);
    if (GFX_ADAPTER == GFX_HERCMONO) HERC_HLINE(X1, X2, Y);
    else PLANAR_HLINE(X1, X2, Y);
}

static void VLINE(INT16 X, INT16 Y1, INT16 Y2) {
    if (Y1 > Y2) SWAP(&Y1, &Y2);
    if (X < 0 || X >= GFX_WIDTH || Y2 < 0 || Y1 >= GFX_HEIGHT) return;
    if (Y1 < 0) Y1 = 0;
    if (Y2 >= GFX_HEIGHT) Y2 = (INT16)(GFX_HEIGHT - 1);
    if (GFX_ADAPTER == GFX_HERCMONO) HERC_VLINE(X, Y1, Y2);
    else PLANAR_VLINE(X, Y1, Y2);
}

/* Any other line: Bresenham, pixel by pixel, each pixel once. */
static void SLANTED(INT16 X1, INT16 Y1, INT16 X2, INT16 Y2) {
    INT32 DX = X2 > X1 ? X2 - X1 : X1 - X2;
    INT32 DY = Y2 > Y1 ? Y2 - Y1 : Y1 - Y2;
    INT16 SX = (INT16)(X2 > X1 ? 1 : -1), SY = (INT16)(Y2 > Y1 ? 1 : -1);
    INT32 ERR = DX - DY;
    for (;;) {
        // Points off the screen are dropped by PIXEL while the walk continues, so clipping does
        // not change which visible pixels the line passes through.
        PIXEL(X1, Y1);
        if (X1 == X2 && Y1 == Y2) break;
        // Both tests below must use the same error value, hence the copy taken before ERR changes.
        // From (0,0) to (3,1), ERR starts at 2 and the pixels are (0,0), (1,0), (2,1) and (3,1).
        INT32 E2 = 2 * ERR;
        if (E2 > -DY) { ERR -= DY; X1 = (INT16)(X1 + SX); }
        if (E2 < DX) { ERR += DX; Y1 = (INT16)(Y1 + SY); }
    }
}

static void ANYLINE(INT16 X1, INT16 Y1, INT16 X2, INT16 Y2) {
    if (Y1 == Y2) HLINE(X1, X2, Y1);
    else if (X1 == X2) VLINE(X1, Y1, Y2);
    else SLANTED(X1, Y1, X2, Y2);
}

void GFX_LINE(INT16 X1, INT16 Y1, INT16 X2, INT16 Y2) {
    if (GFX_ADAPTER == 0) return;
    BEGIN(WRITEMODE);
    ANYLINE(X1, Y1, X2, Y2);
    END();
}

/* Four edges, corners drawn once (so that an XOR rectangle drawn twice vanishes). */
void GFX_RECTANGLE(INT16 LEFT, INT16 TOP, INT16 RIGHT, INT16 BOTTOM) {
    if (GFX_ADAPTER == 0) return;
    if (LEFT > RIGHT) SWAP(&LEFT, &RIGHT);
    if (TOP > BOTTOM) SWAP(&TOP, &BOTTOM);
    BEGIN(WRITEMODE);
    HLINE(LEFT, RIGHT, TOP);
    if (BOTTOM > TOP) {
        HLINE(LEFT, RIGHT, BOTTOM);
        // The sides start one row inside the edges, so a rectangle two rows high has none left to
        // draw.
        if (BOTTOM - TOP > 1) {
            VLINE(LEFT, (INT16)(TOP + 1), (INT16)(BOTTOM - 1));
            // With LEFT equal to RIGHT, a second side would cover the first and erase it in XOR
            // mode.
            if (RIGHT > LEFT) VLINE(RIGHT, (INT16)(TOP + 1), (INT16)(BOTTOM - 1));
        }
    }
    END();
}

/* ---- text ------------------------------------------------------------------ */

void GFX_OUTTEXTXY(INT16 X, INT16 Y, const char *TEXT) {
    INT16 ROW;
    if (GFX_ADAPTER == 0) return;
    // Only the set bits of a glyph are drawn, so the picture shows through between the strokes.
    BEGIN(GFX_COPY);
    for (; *TEXT != 0; TEXT++, X = (INT16)(X + 8)) {
        // The cast keeps characters 128..255 from becoming negative offsets where char is signed.
        const UINT8 *GLYPH = GFX_FONTDATA + 8 * (UINT8)*TEXT;
        // A glyph at X = 13 starts in byte 1 with shift 5: three pixels fall there and five in
        // byte 2.
        INT16 COLUMN = GFX_BYTE_OF(X), SHIFT = (INT16)(X - 8 * COLUMN);
        // Later characters lie further right, so the text ends here; one lost off the left edge is
        // merely skipped, since the next may be visible.
        if (X >= GFX_WIDTH) break;
        if (X <= -8) continue;
        for (ROW = 0; ROW < 8; ROW++) {
            INT16 Y_ROW = (INT16)(Y + ROW);
            UINT8 BITS = GLYPH[ROW];
            if (BITS == 0 || Y_ROW < 0 || Y_ROW >= GFX_HEIGHT) continue;
            if (COLUMN >= 0) MASKED(COLUMN, Y_ROW, (UINT8)(BITS >> SHIFT));
            // An aligned glyph has no second half, and at the right edge that half would run past
            // the row's last byte.
            if (SHIFT != 0 && COLUMN + 1 < GFX_BYTES_PER_ROW)
                MASKED((INT16)(COLUMN + 1), Y_ROW, (UINT8)(BITS << (8 - SHIFT)));
        }
    }
    END();
}

/* ---- images ---------------------------------------------------------------- */
/* Layout: GFX_IMAGE_HEADER bytes, then per row per plane the row's pixels from
 * bit 7 of its first byte on, (width + 7) / 8 bytes. */

static UINT16 ROW_BYTES(INT16 WIDTH) { return (UINT16)((WIDTH + 7) / 8); }

UINT16 GFX_IMAGESIZE(INT16 LEFT, INT16 TOP, INT16 RIGHT, INT16 BOTTOM) {
    INT32 W = (INT32)RIGHT - LEFT + 1, H = (INT32)BOTTOM - TOP + 1, SIZE;
    // 0 stands for an empty area, stopped graphics or a size beyond 65535 bytes. A full 640 x 480
    // picture needs 153600 bytes plus the header and so gives 0.
    if (W <= 0 || H <= 0 || GFX_ADAPTER == 0) return 0;
    SIZE = GFX_IMAGE_HEADER + H * GFX_PLANES * ((W + 7) / 8);
    return SIZE > 0xFFFF ? 0 : (UINT16)SIZE;
}

static UINT16 DISPLAY_OFFSET(INT16 COLUMN, INT16 Y) {
    if (GFX_ADAPTER == GFX_HERCMONO) return HERC_OFFSET(COLUMN, Y);
    return (UINT16)(Y * VGA_BYTES_PER_ROW + COLUMN);
}

static UINT16 DISPLAY_SEG(void) { return GFX_ADAPTER == GFX_HERCMONO ? HERC_SEG : VGA_SEG; }

/* Display byte COLUMN of row Y, 0 off the screen (read plane already chosen). */
static UINT8 READ_DISPLAY(INT16 COLUMN, INT16 Y) {
    // Parts of an image that lie off the screen are therefore saved as zero pixels.
    if (Y < 0 || Y >= GFX_HEIGHT || COLUMN < 0 || COLUMN >= GFX_BYTES_PER_ROW) return 0;
    return PEEKB(DISPLAY_SEG(), DISPLAY_OFFSET(COLUMN, Y));
}

void GFX_GETIMAGE(INT16 LEFT, INT16 TOP, INT16 RIGHT, INT16 BOTTOM, UINT8 *BUF, UINT16 SIZE) {
    UINT16 NEED = GFX_IMAGESIZE(LEFT, TOP, RIGHT, BOTTOM);
    INT16 W, H, P, R, I, FIRST, SHIFT;
    UINT16 NB;
    // An area without a usable size leaves both the buffer and RESULT untouched.
    if (NEED == 0) return;
    if (NEED > SIZE) {
        RESULT = GFX_BUFFER_SMALL;
        return;
    }
    W = (INT16)(RIGHT - LEFT + 1);
    H = (INT16)(BOTTOM - TOP + 1);
    NB = ROW_BYTES(W);
    // The header holds width and height minus 1, low byte first; GFX_PUTIMAGE adds the 1 back.
    // Width 640 is stored as 0x7F, 0x02.
    BUF[0] = (UINT8)(W - 1);
    BUF[1] = (UINT8)((W - 1) >> 8);
    BUF[2] = (UINT8)(H - 1);
    BUF[3] = (UINT8)((H - 1) >> 8);
    FIRST = GFX_BYTE_OF(LEFT);
    SHIFT = (INT16)(LEFT - 8 * FIRST);
    for (P = 0; P < GFX_PLANES; P++) {
        if (GFX_ADAPTER != GFX_HERCMONO) PLANAR_READ_PLANE(P);
        for (R = 0; R < H; R++) {
            // The planes of one row lie next to each other. With 4 planes and 3 bytes per row, row
            // 2 of plane 1 starts (2 * 4 + 1) * 3 = 27 bytes after the header.
            UINT8 *OUT = BUF + GFX_IMAGE_HEADER + ((UINT16)R * GFX_PLANES + P) * NB;
            INT16 Y = (INT16)(TOP + R);
            UINT8 CUR = READ_DISPLAY(FIRST, Y);
            for (I = 0; I < (INT16)NB; I++) {
                UINT8 NEXT = 0;
                /* The next display byte holds pixels of this image byte when shifted,
                 * and of the next image byte in any case. */
                if (SHIFT != 0 || I + 1 < (INT16)NB) NEXT = READ_DISPLAY((INT16)(FIRST + I + 1), Y);
                // With LEFT = 3, the low five bits of CUR move to the top and the top three bits
                // of NEXT fill the rest. NEXT is then carried over, so no display byte is read
                // twice in a row.
                OUT[I] = SHIFT == 0 ? CUR : (UINT8)(CUR << SHIFT | NEXT >> (8 - SHIFT));
                CUR = NEXT;
            }
            // Clears the padding after the last pixel, which would otherwise hold neighbouring
            // screen pixels: width 10 keeps 0xC0 of its second byte.
            if (W % 8 != 0) OUT[NB - 1] &= (UINT8)(0xFF << (8 - W % 8));
        }
    }
    if (GFX_ADAPTER != GFX_HERCMONO) PLANAR_READ_PLANE(0);
}

static void WRITE_DISPLAY(INT16 COLUMN, INT16 Y, UINT8 VALUE, UINT8 MASK) {
    if (GFX_ADAPTER == GFX_HERCMONO) HERC_WRITE_BYTE(HERC_OFFSET(COLUMN, Y), VALUE, MASK);
    else PLANAR_WRITE_BYTE((UINT16)(Y * VGA_BYTES_PER_ROW + COLUMN), VALUE, MASK);
}

/* Image byte J of a row shifted right by SHIFT pixels, as display byte J. */
static UINT8 SHIFTED(const UINT8 *ROW, INT16 J, UINT16 NB, INT16 SHIFT) {
    // J can equal NB, because a shifted row may reach one display byte further; that byte gets
    // only the bits pushed out of the last image byte. With SHIFT = 3, a lone 0xFF becomes 0x1F
    // and then 0xE0.
    UINT8 HERE = (UINT16)J < NB ? ROW[J] : 0;
    UINT8 BEFORE = J > 0 ? ROW[J - 1] : 0;
    if (SHIFT == 0) return HERE;
    return (UINT8)(HERE >> SHIFT | BEFORE << (8 - SHIFT));
}

void GFX_PUTIMAGE(INT16 LEFT, INT16 TOP, const UINT8 *BUF, INT16 OP) {
    INT16 W, H, P, R, J, FIRST, LAST, SHIFT, RIGHT;
    UINT16 NB;
    if (GFX_ADAPTER == 0) return;
    W = (INT16)(BUF[0] + (BUF[1] << 8) + 1);
    H = (INT16)(BUF[2] + (BUF[3] << 8) + 1);
    // The sums are cut to 16 bits, so a header size above 32767 turns up here as zero or negative
    // and is rejected.
    if (W <= 0 || H <= 0) return;
    NB = ROW_BYTES(W);
    RIGHT = (INT16)(LEFT + W - 1);
    FIRST = GFX_BYTE_OF(LEFT);
    LAST = GFX_BYTE_OF(RIGHT);
    SHIFT = (INT16)(LEFT - 8 * FIRST);
    for (P = 0; P < GFX_PLANES; P++) {
        if (GFX_ADAPTER == GFX_HERCMONO) HERC_WRITE_OP(OP);
        else PLANAR_WRITE_PLANE(P, OP);
        for (J = 0; J <= LAST - FIRST; J++) {
            INT16 COLUMN = (INT16)(FIRST + J);
            UINT8 MASK = 0xFF;
            // Columns are clipped before any address is formed, since a column beyond the row
            // would address bytes of another one.
            if (COLUMN < 0 || COLUMN >= GFX_BYTES_PER_ROW) continue;
            if (J == 0) MASK &= (UINT8)(0xFF >> SHIFT);
            // The masks protect screen pixels beside the image. LEFT = 3 and width 10 give 0x1F
            // for byte 0 and 0xF8 for byte 1, five pixels each; an image within a single byte gets
            // both masks combined.
            if (COLUMN == LAST) MASK &= (UINT8)(0xFF << (7 - (RIGHT - 8 * LAST)));
            for (R = 0; R < H; R++) {
                INT16 Y = (INT16)(TOP + R);
                const UINT8 *ROW = BUF + GFX_IMAGE_HEADER + ((UINT16)R * GFX_PLANES + P) * NB;
                UINT8 V;
                if (Y < 0 || Y >= GFX_HEIGHT) continue;
                V = SHIFTED(ROW, J, NB, SHIFT);
                // Inverting also sets the filler bits around the image, but MASK keeps those off
                // the screen.
                if (OP == GFX_NOT_PUT) V = (UINT8)~V;
                WRITE_DISPLAY(COLUMN, Y, V, MASK);
            }
        }
    }
    if (GFX_ADAPTER != GFX_HERCMONO) PLANAR_IMAGE_END();
}

/* ---- an area kept beyond the picture ------------------------------------------ */
/* The spare memory holds the area's bytes row by row from its first byte on: on
 * EGA/VGA the offsets after the picture, on Hercules page 1 (B000:8000). */

UINT16 GFX_SPAREBYTES(void) { return GFX_ADAPTER == 0 ? 0 : SPARE; }

/* Every byte of the kept area from the screen into the spare memory, or BACK. */
static void COPY_AREA(INT16 BACK) {
    UINT16 SEG = DISPLAY_SEG();
    // The spare memory starts right after the picture, at offset 38400 with 480 rows and 28000
    // with 350. AT then simply counts up, so saving and restoring must walk rows and columns in
    // the same order.
    UINT16 AT = GFX_ADAPTER == GFX_HERCMONO ? HERC_PAGE_SIZE : (UINT16)(GFX_HEIGHT * VGA_BYTES_PER_ROW);
    INT16 R, C;
    // Lets one pass move all planes together. The copy must stay byte by byte, as the latches hold
    // just one byte per plane.
    if (GFX_ADAPTER != GFX_HERCMONO) PLANAR_LATCH_COPY();
    for (R = 0; R < KEPT_ROWS; R++)
        for (C = 0; C < KEPT_COLUMNS; C++, AT++) {
            UINT16 SHOWN = DISPLAY_OFFSET((INT16)(KEPT_COLUMN + C), (INT16)(KEPT_TOP + R));
            /* On EGA/VGA the read loads the latches and the write stores them: the
             * byte the CPU writes does not count. */
            if (BACK) POKEB(SEG, SHOWN, PEEKB(SEG, AT));
            else POKEB(SEG, AT, PEEKB(SEG, SHOWN));
        }
    if (GFX_ADAPTER != GFX_HERCMONO) PLANAR_IMAGE_END();
}

INT16 GFX_KEEPAREA(INT16 LEFT, INT16 TOP, INT16 RIGHT, INT16 BOTTOM) {
    INT32 BYTES;
    // The previous area is forgotten first, so a failed call leaves nothing that GFX_PUTBACKAREA
    // could restore.
    KEPT_ROWS = 0;
    if (GFX_ADAPTER == 0) return -1;
    if (LEFT < 0) LEFT = 0;
    if (TOP < 0) TOP = 0;
    if (RIGHT >= GFX_WIDTH) RIGHT = (INT16)(GFX_WIDTH - 1);
    if (BOTTOM >= GFX_HEIGHT) BOTTOM = (INT16)(GFX_HEIGHT - 1);
    // Nothing of the area is visible: this counts as success, and putting it back later does
    // nothing.
    if (LEFT > RIGHT || TOP > BOTTOM) return 0;
    // Whole bytes are kept, counted per plane like SPARE: pixels 10..21 take two bytes per row and
    // so cover 8..23.
    BYTES = (INT32)((RIGHT >> 3) - (LEFT >> 3) + 1) * (BOTTOM - TOP + 1);
    if (BYTES > (INT32)SPARE) {
        RESULT = GFX_BUFFER_SMALL;
        return -1;
    }
    KEPT_COLUMN = (INT16)(LEFT >> 3);
    KEPT_COLUMNS = (INT16)((RIGHT >> 3) - KEPT_COLUMN + 1);
    KEPT_TOP = TOP;
    KEPT_ROWS = (INT16)(BOTTOM - TOP + 1);
    COPY_AREA(0);
    return 0;
}

void GFX_PUTBACKAREA(void) {
    // The area stays kept afterwards, so it can be put back more than once.
    if (GFX_ADAPTER != 0 && KEPT_ROWS > 0) COPY_AREA(1);
}
