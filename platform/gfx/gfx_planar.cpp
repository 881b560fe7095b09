/* The EGA/VGA part of the graphics library: four bit planes at segment 0xA000,
 * programmed through the sequencer and the graphics controller.
 *
 * Lines and text go in write mode 2 (the colour in the CPU byte, the pixels in the
 * bit mask), which leaves Set/Reset and Enable Set/Reset to the caller. Images go
 * plane by plane in write mode 0, so that a Set/Reset colour the caller enabled
 * replaces the image's bits on those planes. */
#include "platform/gfx/adapters.h"
#include "platform/gfx/gfx_adapter.h"

/* Palette register values of the 16 standard colours (EGA 6-bit rgbRGB). */
static const UINT8 DEFAULT_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                          0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

static UINT8 DRAW_COLOR = 0;
static UINT8 BIT_MASK = 0xFF; /* what the bit mask register holds while drawing */
static UINT8 NEED_LATCH = 0;  /* the pass combines with the screen (XOR) */

static void GC(UINT8 INDEX, UINT8 VALUE) {
    OUTPORTB(VGA_GC_INDEX, INDEX);
    OUTPORTB(VGA_GC_DATA, VALUE);
}

static void SEQ(UINT8 INDEX, UINT8 VALUE) {
    OUTPORTB(VGA_SEQ_INDEX, INDEX);
    OUTPORTB(VGA_SEQ_DATA, VALUE);
}

static void SET_BIT_MASK(UINT8 MASK) {
    if (MASK == BIT_MASK) return;
    GC(GC_BIT_MASK, MASK);
    BIT_MASK = MASK;
}

/* Write mode 0, replace, bit mask 0xFF, all planes, read plane 0. */
static void NEUTRAL(void) {
    GC(GC_MODE, 0);
    GC(GC_DATA_ROTATE, GC_FUNC_REPLACE);
    GC(GC_BIT_MASK, 0xFF);
    GC(GC_READ_MAP, 0);
    SEQ(SEQ_MAP_MASK, 0x0F);
    BIT_MASK = 0xFF;
}

INT16 PLANAR_START(INT16 MODE) {
    PCREGS R;
    memset(&R, 0, sizeof R);
    R.AX = (UINT16)(VIDEO_SET_MODE << 8 | (MODE == GFX_VGAHI ? MODE_VGA_640X480 : MODE_EGA_640X350));
    BIOS_VIDEO(&R);
    NEUTRAL();
    return GFX_OK;
}

void PLANAR_STOP(void) {
    PCREGS R;
    NEUTRAL();
    memset(&R, 0, sizeof R);
    R.AX = (UINT16)(VIDEO_SET_MODE << 8 | MODE_TEXT_80X25);
    BIOS_VIDEO(&R);
}

void PLANAR_SETBK(INT16 COLOR) {
    INPORTB(VGA_STATUS1); /* flip-flop to "index" */
    OUTPORTB(VGA_ATTR_PORT, ATTR_PALETTE_0);
    OUTPORTB(VGA_ATTR_PORT, DEFAULT_PALETTE[COLOR & 15]);
    OUTPORTB(VGA_ATTR_PORT, ATTR_PALETTE_SOURCE);
}

void PLANAR_BEGIN(INT16 COLOR, INT16 OP) {
    DRAW_COLOR = (UINT8)(COLOR & 15);
    NEED_LATCH = OP == GFX_XOR;
    GC(GC_MODE, 2);
    GC(GC_BIT_MASK, 0xFF);
    BIT_MASK = 0xFF;
    GC(GC_DATA_ROTATE, OP == GFX_XOR ? GC_FUNC_XOR : GC_FUNC_REPLACE);
}

void PLANAR_END(void) { NEUTRAL(); }

static void DRAW_BYTE(UINT16 OFF, UINT8 MASK) {
    SET_BIT_MASK(MASK);
    if (NEED_LATCH || MASK != 0xFF) PEEKB(VGA_SEG, OFF); /* load the latches */
    POKEB(VGA_SEG, OFF, DRAW_COLOR);
}

void PLANAR_MASKED(INT16 COLUMN, INT16 Y, UINT8 MASK) {
    if (MASK == 0) return;
    DRAW_BYTE((UINT16)(Y * VGA_BYTES_PER_ROW + COLUMN), MASK);
}

void PLANAR_HLINE(INT16 X1, INT16 X2, INT16 Y) {
    INT16 FIRST = (INT16)(X1 >> 3), LAST = (INT16)(X2 >> 3), C;
    UINT16 ROW = (UINT16)(Y * VGA_BYTES_PER_ROW);
    UINT8 LEFT = (UINT8)(0xFF >> (X1 & 7)), RIGHT = (UINT8)(0xFF << (7 - (X2 & 7)));
    if (FIRST == LAST) {
        DRAW_BYTE((UINT16)(ROW + FIRST), (UINT8)(LEFT & RIGHT));
        return;
    }
    DRAW_BYTE((UINT16)(ROW + FIRST), LEFT);
    for (C = (INT16)(FIRST + 1); C < LAST; C++) DRAW_BYTE((UINT16)(ROW + C), 0xFF);
    DRAW_BYTE((UINT16)(ROW + LAST), RIGHT);
}

void PLANAR_VLINE(INT16 X, INT16 Y1, INT16 Y2) {
    UINT8 MASK = (UINT8)(0x80 >> (X & 7));
    INT16 Y;
    for (Y = Y1; Y <= Y2; Y++) DRAW_BYTE((UINT16)(Y * VGA_BYTES_PER_ROW + (X >> 3)), MASK);
}

void PLANAR_CLEAR(void) {
    UINT16 OFF;
    UINT16 END = (UINT16)(GFX_HEIGHT * VGA_BYTES_PER_ROW);
    GC(GC_MODE, 2); /* colour 0 on every plane, whatever Set/Reset holds */
    GC(GC_DATA_ROTATE, GC_FUNC_REPLACE);
    GC(GC_BIT_MASK, 0xFF);
    SEQ(SEQ_MAP_MASK, 0x0F);
    for (OFF = 0; OFF < END; OFF = (UINT16)(OFF + 2)) POKEW(VGA_SEG, OFF, 0);
    NEUTRAL();
}

void PLANAR_READ_PLANE(INT16 PLANE) { GC(GC_READ_MAP, (UINT8)PLANE); }

void PLANAR_WRITE_PLANE(INT16 PLANE, INT16 OP) {
    if (PLANE == 0) {
        GC(GC_MODE, 0);
        GC(GC_DATA_ROTATE, OP == GFX_XOR_PUT ? GC_FUNC_XOR : GC_FUNC_REPLACE);
        NEED_LATCH = OP == GFX_XOR_PUT;
        GC(GC_BIT_MASK, 0xFF);
        BIT_MASK = 0xFF;
    }
    SEQ(SEQ_MAP_MASK, (UINT8)(1 << PLANE));
}

void PLANAR_WRITE_BYTE(UINT16 OFF, UINT8 VALUE, UINT8 MASK) {
    SET_BIT_MASK(MASK);
    if (NEED_LATCH || MASK != 0xFF) PEEKB(VGA_SEG, OFF);
    POKEB(VGA_SEG, OFF, VALUE);
}

void PLANAR_IMAGE_END(void) { NEUTRAL(); }

/* Write mode 1 ignores the CPU byte, Set/Reset and the bit mask: a write stores the
 * four latches that the last read loaded, so one read and one write move a byte of
 * every plane. */
void PLANAR_LATCH_COPY(void) {
    GC(GC_MODE, 1);
    SEQ(SEQ_MAP_MASK, 0x0F);
}
