/* The graphics screen: start-up, the block colour, bars written straight into
 * display memory, lines, outlines and the graphics road of PRINTG. */
#include "platform/gfx/adapters.h"
#include "platform/gfx/gfx.h"
#include "platform/pc.h"
#include "screen/draw.h"
#include "screen/geometry.h"

int GRAPHDEVICE = GFX_DETECT;
int GRAPHMODE = 0;
INT16 CBL = 0;
INT16 X1 = 0, X2 = 0, Y2 = 0, XOFF = 0, YOFF = 0, XMAX = 0, YMAX = 0;

void INIT_SCREEN(void) {
    GRAPHDEVICE = GFX_DETECT;
    GRAPHMODE = 0;
    CBL = 0;
    X1 = X2 = Y2 = XOFF = YOFF = XMAX = YMAX = 0;
    Y1 = 0;
    GEOM = 0;
    REALSTR[0] = 0;
}

#define BAR_ROWS 8          /* a bar is one text line high */
#define VGA_ROWS 480
#define GRAPHICS_ERROR_SIZE 100

INT16 INIT_GRAPH(void) {
    INT16 DRIVER = GFX_DETECT, MODE = 0, RESULT;
    char MESSAGE[GRAPHICS_ERROR_SIZE];
    GFX_INIT(&DRIVER, &MODE);
    GRAPHDEVICE = DRIVER;
    GRAPHMODE = MODE;
    RESULT = GFX_RESULT();
    if (RESULT != GFX_OK) {
        GFX_CLOSE();
        snprintf(MESSAGE, sizeof MESSAGE, "Graphics error : %s \n", GFX_ERRORMSG(RESULT));
        DOS_PUTS(MESSAGE);
        return -1;
    }
    return 0;
}

void CLOSE_GRAPH(void) { GFX_CLOSE(); }

INT16 ON_HERCULES(void) { return GRAPHDEVICE == HERCMONO; }

/* The block colour: the graphics controller substitutes Set/Reset (the colour in
 * bits 4..7) on every plane enabled by Enable Set/Reset (all of them when bits
 * 0..3 are 0, none when they are 15) for whatever the processor writes. */
void CHGCOLOR(INT16 COLOR) {
    if (ON_HERCULES()) {
        GFX_SETCOLOR(15);
        GFX_SETBKCOLOR(0);
        return;
    }
    OUTPORTB(VGA_GC_INDEX, GC_BIT_MASK);
    OUTPORTB(VGA_GC_DATA, 0xFF);
    OUTPORTB(VGA_GC_INDEX, GC_SET_RESET);
    OUTPORTB(VGA_GC_DATA, (UINT8)((COLOR & 0xF0) >> 4));
    OUTPORTB(VGA_GC_INDEX, GC_ENABLE_SET_RESET);
    OUTPORTB(VGA_GC_DATA, (UINT8)(0xFF - (COLOR & 0x0F)));
}

/* Calls BYTE for every display byte of a bar LEN characters wide at pixel (X, Y),
 * leaving out what lies off the screen. */
static void EACH_BAR_BYTE(INT16 X, INT16 Y, INT16 LEN, void (*BYTE)(UINT16 SEG, UINT16 OFF)) {
    INT16 COLUMN = (INT16)(X / 8), ROW, I;
    INT16 COLUMNS = CBL ? HERC_BYTES_PER_ROW : VGA_BYTES_PER_ROW;
    INT16 ROWS = CBL ? HERC_HEIGHT : VGA_ROWS;
    for (ROW = Y; ROW < Y + BAR_ROWS; ROW++) {
        UINT16 START;
        if (ROW < 0 || ROW >= ROWS) continue;
        START = CBL ? (UINT16)((ROW / 4) * HERC_BYTES_PER_ROW + (ROW % 4) * HERC_BANK_SIZE)
                    : (UINT16)(VGA_BYTES_PER_ROW * ROW);
        for (I = 0; I < LEN; I++) {
            INT16 C = (INT16)(COLUMN + I);
            if (C < 0 || C >= COLUMNS) continue;
            BYTE(CBL ? HERC_SEG : VGA_SEG, (UINT16)(START + C));
        }
    }
}

static void WRITE_ZERO(UINT16 SEG, UINT16 OFF) { POKEB(SEG, OFF, 0); }

static void INVERT_BYTE(UINT16 SEG, UINT16 OFF) { POKEB(SEG, OFF, (UINT8)(PEEKB(SEG, OFF) ^ 0xFF)); }

void BLANK(INT16 X, INT16 Y, INT16 LEN) { EACH_BAR_BYTE(X, Y, LEN, WRITE_ZERO); }

void REVERSEB(INT16 X, INT16 Y, INT16 LEN) { EACH_BAR_BYTE(X, Y, LEN, INVERT_BYTE); }

void ERASE(INT16 X, INT16 Y) {
    GFX_SETCOLOR(15);
    CHGCOLOR(0x70);
    BLANK(X, Y, 1);
}

void D_RECT(INT16 XA, INT16 XB, INT16 Y) { GFX_LINE(XA, Y, XB, Y); }

void CUR_GO(INT16 XA, INT16 XB, INT16 Y, INT16 MODE) {
    GFX_SETWRITEMODE(MODE);
    D_RECT(XA, XB, Y);
}

void DRAW_WINDOW(INT16 LEFT, INT16 TOP, INT16 RIGHT, INT16 BOTTOM, INT16 BOXCOLOR) {
    GFX_LINE(LEFT, TOP, LEFT, BOTTOM);
    GFX_LINE(LEFT, BOTTOM, RIGHT, BOTTOM);
    GFX_LINE(RIGHT, BOTTOM, RIGHT, TOP);
    GFX_LINE(RIGHT, TOP, LEFT, TOP);
    CHGCOLOR(BOXCOLOR);
}

void PRINTG_GRAPH(INT16 X, INT16 Y, const char *TEXT, INT16 COLOR) {
    if (ON_HERCULES() && COLOR == 7) {
        GFX_SETCOLOR(15);
        GFX_SETBKCOLOR(0);
    } else {
        GFX_SETCOLOR(15);
        CHGCOLOR((INT16)(COLOR * 16));
    }
    BLANK(X, Y, (INT16)strlen(TEXT));
    GFX_OUTTEXTXY(X, Y, TEXT);
    CHGCOLOR(PLAIN);
}
