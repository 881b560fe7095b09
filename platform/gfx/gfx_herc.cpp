/* The Hercules part of the graphics library: 720 x 348 pixels, one bit each, in
 * page 0 at segment 0xB000, pixel row r in bank r mod 4 (0x2000 bytes apart), 90
 * bytes per row. The card is switched by its configuration switch, its mode control
 * register and the 6845's timing registers. */
#include "platform/gfx/adapters.h"
#include "platform/gfx/gfx_adapter.h"

/* 6845 R0..R11: 720 x 348 graphics (45 characters of 16 pixels, 87 rows of 4 scan
 * lines) and 80 x 25 text (9 x 14 character cells). */
static const UINT8 GRAPHICS_CRTC[CRTC_MODE_REGISTERS] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                                          0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
static const UINT8 TEXT_CRTC[CRTC_MODE_REGISTERS] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                                      0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

static UINT8 LIT = 1;         /* drawing colour not 0 */
static INT16 DRAW_OP = GFX_COPY;
static INT16 IMAGE_OP = GFX_COPY_PUT;

static void PROGRAM_CRTC(const UINT8 *VALUES) {
    UINT8 I;
    for (I = 0; I < CRTC_MODE_REGISTERS; I++) {
        OUTPORTB(MDA_CRTC_INDEX, I);
        OUTPORTB(MDA_CRTC_DATA, VALUES[I]);
    }
}

UINT16 HERC_OFFSET(INT16 COLUMN, INT16 Y) {
    return (UINT16)((Y & 3) * HERC_BANK_SIZE + (Y >> 2) * HERC_BYTES_PER_ROW + COLUMN);
}

void HERC_CLEAR(void) {
    UINT16 OFF;
    for (OFF = 0; OFF < HERC_PAGE_SIZE; OFF = (UINT16)(OFF + 2)) POKEW(HERC_SEG, OFF, 0);
}

INT16 HERC_PAGE1 = 0;

/* Graphics with page 1 mapped at B8000..BFFFF (the card's "full" configuration),
 * set before the mode: page 1 is where areas are kept beyond the picture. (DOSBox
 * maps page 1 only when the switch allows it as the graphics mode is entered.) With
 * a colour adapter beside the card (its CRT controller at 0x3D4), B8000 is that
 * adapter's text memory: page 1 stays off ("half"), and no area can be kept. */
INT16 HERC_START(void) {
    HERC_PAGE1 = !CRTC_PRESENT(VGA_CRTC_INDEX);
    OUTPORTB(HERC_CONFIG, (UINT8)(CONFIG_ALLOW_GRAPHICS | (HERC_PAGE1 ? CONFIG_ALLOW_PAGE1 : 0)));
    OUTPORTB(MDA_MODE_CONTROL, MODE_GRAPHICS); /* display off while switching */
    PROGRAM_CRTC(GRAPHICS_CRTC);
    HERC_CLEAR();
    OUTPORTB(MDA_MODE_CONTROL, MODE_GRAPHICS | MODE_VIDEO_ON);
    return GFX_OK;
}

void HERC_STOP(void) {
    PCREGS R;
    OUTPORTB(MDA_MODE_CONTROL, MODE_BLINK | MODE_HIRES);
    PROGRAM_CRTC(TEXT_CRTC);
    OUTPORTB(HERC_CONFIG, 0);
    memset(&R, 0, sizeof R);
    R.AX = (UINT16)(VIDEO_SET_MODE << 8 | MODE_MONO_TEXT); /* text buffer cleared, display on */
    BIOS_VIDEO(&R);
}

void HERC_BEGIN(INT16 COLOR, INT16 OP) {
    LIT = COLOR != 0;
    DRAW_OP = OP;
}

/* The pixels of MASK in the byte at OFF to the drawing colour (or flipped). */
static void DRAW_BYTE(UINT16 OFF, UINT8 MASK) {
    UINT8 OLD;
    if (DRAW_OP == GFX_XOR) {
        if (!LIT) return;
        POKEB(HERC_SEG, OFF, (UINT8)(PEEKB(HERC_SEG, OFF) ^ MASK));
        return;
    }
    if (MASK == 0xFF) {
        POKEB(HERC_SEG, OFF, LIT ? 0xFF : 0x00);
        return;
    }
    OLD = PEEKB(HERC_SEG, OFF);
    POKEB(HERC_SEG, OFF, LIT ? (UINT8)(OLD | MASK) : (UINT8)(OLD & ~MASK));
}

void HERC_MASKED(INT16 COLUMN, INT16 Y, UINT8 MASK) {
    if (MASK != 0) DRAW_BYTE(HERC_OFFSET(COLUMN, Y), MASK);
}

void HERC_HLINE(INT16 X1, INT16 X2, INT16 Y) {
    INT16 FIRST = (INT16)(X1 >> 3), LAST = (INT16)(X2 >> 3), C;
    UINT8 LEFT = (UINT8)(0xFF >> (X1 & 7)), RIGHT = (UINT8)(0xFF << (7 - (X2 & 7)));
    if (FIRST == LAST) {
        DRAW_BYTE(HERC_OFFSET(FIRST, Y), (UINT8)(LEFT & RIGHT));
        return;
    }
    DRAW_BYTE(HERC_OFFSET(FIRST, Y), LEFT);
    for (C = (INT16)(FIRST + 1); C < LAST; C++) DRAW_BYTE(HERC_OFFSET(C, Y), 0xFF);
    DRAW_BYTE(HERC_OFFSET(LAST, Y), RIGHT);
}

void HERC_VLINE(INT16 X, INT16 Y1, INT16 Y2) {
    UINT8 MASK = (UINT8)(0x80 >> (X & 7));
    INT16 Y;
    for (Y = Y1; Y <= Y2; Y++) DRAW_BYTE(HERC_OFFSET((INT16)(X >> 3), Y), MASK);
}

void HERC_WRITE_OP(INT16 OP) { IMAGE_OP = OP; }

void HERC_WRITE_BYTE(UINT16 OFF, UINT8 VALUE, UINT8 MASK) {
    UINT8 OLD = 0;
    if (IMAGE_OP == GFX_XOR_PUT || MASK != 0xFF) OLD = PEEKB(HERC_SEG, OFF);
    if (IMAGE_OP == GFX_XOR_PUT) VALUE = (UINT8)(VALUE ^ OLD);
    POKEB(HERC_SEG, OFF, (UINT8)((OLD & ~MASK) | (VALUE & MASK)));
}
