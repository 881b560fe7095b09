/* The key grid: geometry, the cell operation, the grid with its numbers, labels and
 * symbols, and the highlight of one cell. */
#include "editor/grid.h"

#include "capture/codetables.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "screen/geometry.h"

UINT8 BLOCK[BLOCK_SIZE];
UINT8 *BUFA = BLOCK;
UINT8 CURSORBLK[CURSORBLK_SIZE];
UINT8 *CURSORBUF = CURSORBLK;
INT16 LLASTX = 0, LLASTY = 0, LASTX = 0, LASTY = 0;

void INIT_GRID(void) {
    BUFA = BLOCK;
    CURSORBUF = CURSORBLK;
    LLASTX = LLASTY = LASTX = LASTY = 0;
}

#define NUMBER_TEXT 8

/* ---- the cell operation ---------------------------------------------------- */

/* Colour display: the cell written back onto itself in XOR mode while the block
 * colour is in force, so that the adapter XORs Set/Reset into every enabled plane:
 * nothing enabled (31) clears the cell, 15 enabled (240) inverts it, colour k XORs k. */
void COLORIMAGE(INT16 X, INT16 Y, INT16 COLOR) {
    if (ON_HERCULES()) {
        GFX_SETCOLOR(15);
        GFX_SETBKCOLOR(0);
        GFX_GETIMAGE(X, Y, (INT16)(X + XOFF), (INT16)(Y + YOFF), BUFA, BLOCK_SIZE);
        GFX_PUTIMAGE(X, Y, BUFA, COLOR == PLAIN ? GFX_XOR_PUT : GFX_NOT_PUT);
        return;
    }
    CHGCOLOR(COLOR);
    GFX_SETCOLOR(15);
    GFX_GETIMAGE(X, Y, (INT16)(X + XOFF), (INT16)(Y + YOFF), BUFA, BLOCK_SIZE);
    GFX_PUTIMAGE(X, Y, BUFA, GFX_XOR_PUT);
}

/* ---- symbols in the cells -------------------------------------------------- */

/* SYMBOL up to its first blank, and the rest after it. */
static void SPLIT(const char *SYMBOL, char *FIRST, char *SECOND) {
    INT16 N = TEXT_LEN(SYMBOL, SYMBOL_SIZE - 1), I = 0;
    while (I < N && SYMBOL[I] != ' ') I++;
    memcpy(FIRST, SYMBOL, (size_t)I);
    FIRST[I] = 0;
    if (I < N) {
        memcpy(SECOND, SYMBOL + I + 1, (size_t)(N - I - 1));
        SECOND[N - I - 1] = 0;
    } else {
        SECOND[0] = 0;
    }
}

/* The shift-state label of the attribute bits BITS under the symbol at (X, Y), placed
 * by the row's rule PLACE. */
static void LABEL(INT16 BITS, INT16 X, INT16 Y, INT16 PLACE) {
    const char *TEXT;
    INT16 LEN;
    if (BITS <= 0 || BITS >= ATTR_LABELS) return; /* no label for Ctrl/Shift/Alt with bit 3 */
    TEXT = SHIFTSTR[BITS];
    LEN = TEXT_LEN(TEXT, (INT16)sizeof SHIFTSTR[0]);
    if (PLACE == OWN_LENGTH) X = (INT16)(X + CENTRE_OFFSET(GRID(), LEN));
    else if (PLACE == SHORT_INDENT && LEN < 5) X = (INT16)(X + 6);
    GFX_OUTTEXTXY(X, (INT16)(Y + GRID()->LABEL_Y), TEXT);
}

void SHOW2(INT16 WHO, INT16 X, INT16 Y) {
    char FIRST[SYMBOL_SIZE], SECOND[SYMBOL_SIZE];
    const GRIDGEOM *G = GRID();
    INT16 XA, XB;
    if (WHO < 0 || WHO >= NKEYS) return;
    SPLIT(SYMBL[WHO], FIRST, SECOND);
    XA = (INT16)(X + CENTRE_OFFSET(G, TEXT_LEN(FIRST, SYMBOL_SIZE)));
    XB = G->KEY_SECOND == AT_ORIGIN ? X : (INT16)(X + CENTRE_OFFSET(G, TEXT_LEN(SECOND, SYMBOL_SIZE)));
    GFX_OUTTEXTXY(XA, Y, FIRST);
    GFX_OUTTEXTXY(XB, (INT16)(Y + 8), SECOND);
    if (FKYCODE[WHO] != 0) LABEL((INT16)(KEYATRI[WHO] & 0x0F), X, Y, G->KEY_LABEL);
}

void SHOW2L(INT16 WHO, INT16 X, INT16 Y) {
    char FIRST[SYMBOL_SIZE], SECOND[SYMBOL_SIZE];
    const GRIDGEOM *G = GRID();
    INT16 XA, XB;
    if (WHO < 0 || WHO >= LOCK_POSITIONS) return;
    SPLIT(LSYMBOL[WHO], FIRST, SECOND);
    XA = (INT16)(X + CENTRE_OFFSET(G, TEXT_LEN(LSYMBOL[WHO], SYMBOL_SIZE - 1)));
    XB = G->LOCK_SECOND == OWN_LENGTH ? (INT16)(X + CENTRE_OFFSET(G, TEXT_LEN(SECOND, SYMBOL_SIZE))) : XA;
    GFX_OUTTEXTXY(XA, Y, FIRST);
    GFX_OUTTEXTXY(XB, (INT16)(Y + 8), SECOND);
    LABEL((INT16)(LKEYATRI[WHO] & 0x07), X, Y, G->LOCK_LABEL);
}

/* ---- cell places ----------------------------------------------------------- */

void SHOW_KEY(INT16 K) {
    const GRIDGEOM *G = GRID();
    SHOW2(K, (INT16)(KEY_CELL_X(K) + G->KEY_SYMBOL_X), (INT16)(KEY_CELL_Y(K) + G->KEY_SYMBOL_Y));
}

/* Key-lock index J's symbol, drawn from its cell origin in the arrangement H (1: the
 * Hercules column). The whole grid and Key Lock redefine both draw it here, so a
 * later redraw of all symbols (the key tests) falls on the same pixels. */
static void SHOW_LOCK_ON(INT16 J, INT16 H) {
    const GRIDGEOM *G = GRID_GEOMETRY(H);
    SHOW2L(J, (INT16)(LOCK_X_ON(J, H) + G->LOCK_SYMBOL_X), (INT16)(LOCK_Y_ON(J, H) + G->LOCK_SYMBOL_Y));
}

void SHOW_LOCK(INT16 J) { SHOW_LOCK_ON(J, CBL); }

void SHOW_ORIGN(INT16 H) {
    INT16 K, J;
    GFX_SETCOLOR(15);
    GFX_SETBKCOLOR(1);
    for (K = 0; K < NKEYS; K++) SHOW_KEY(K);
    for (J = 0; J < LOCK_POSITIONS; J++) SHOW_LOCK_ON(J, H);
}

/* ---- the grid -------------------------------------------------------------- */

void CELL_NUMBER(INT16 X, INT16 Y, INT16 N) {
    char TEXT[NUMBER_TEXT];
    snprintf(TEXT, sizeof TEXT, "%d", (int)N);
    GFX_OUTTEXTXY(X, Y, TEXT);
}

void MATRIX(INT16 GX1, INT16 GY1, INT16 GX2, INT16 GY2, INT16 BOXCOLOR, INT16 CW, INT16 CH) {
    char TITLE[sizeof KBTYPE_STR + 12];
    INT16 X, Y, P, K, LEFT, TOP, RIGHT, BOTTOM;
    INT16 HERC = ON_HERCULES();
    if (CW <= 0 || CH <= 0) return;
    snprintf(TITLE, sizeof TITLE, "KEYBOARD : %s", KBTYPE_STR);
    PRINTG(490, 50, "%s", PROMPT_COLOR, TITLE);

    DRAW_WINDOW(GX1, GY1, GX2, GY2, BOXCOLOR);
    for (X = (INT16)(GX1 + CW); X < GX2; X = (INT16)(X + CW)) GFX_LINE(X, GY1, X, GY2);
    for (Y = (INT16)(GY1 + CH); Y < GY2 - 1; Y = (INT16)(Y + CH)) GFX_LINE(GX1, Y, GX2, Y);

    /* The key-lock cells where the geometry has them: a row under the grid, or a
     * column beside it on Hercules. */
    LEFT = LOCK_X_ON(0, HERC);
    TOP = LOCK_Y_ON(0, HERC);
    RIGHT = HERC ? (INT16)(LEFT + XOFF) : LOCK_X_ON(LOCK_POSITIONS, 0);
    BOTTOM = HERC ? LOCK_Y_ON(LOCK_POSITIONS, 1) : (INT16)(TOP + YOFF);
    DRAW_WINDOW(LEFT, TOP, RIGHT, BOTTOM, BOXCOLOR);
    for (P = 1; P < LOCK_POSITIONS; P++) {
        if (HERC) GFX_LINE(LEFT, LOCK_Y_ON(P, 1), RIGHT, LOCK_Y_ON(P, 1));
        else GFX_LINE(LOCK_X_ON(P, 0), TOP, LOCK_X_ON(P, 0), BOTTOM);
    }

    for (K = 0; K < KBCFG->ROWS * KBCFG->COLS; K++)
        CELL_NUMBER((INT16)(KEY_CELL_X(K) + 4), (INT16)(KEY_CELL_Y(K) + 3), (INT16)(K + 1));

    for (P = 0; P < LOCK_POSITIONS; P++) {
        INT16 NX = (INT16)(LOCK_X_ON(P, HERC) + GRID_GEOMETRY(HERC)->LOCK_NUMBER_X);
        INT16 NY = (INT16)(LOCK_Y_ON(P, HERC) + 3);
        CELL_NUMBER(NX, NY, (INT16)(P + 1));
        if (GRID_GEOMETRY(HERC)->LOCK_LABELS) GFX_OUTTEXTXY((INT16)(NX + 10), NY, KLOCK[P]);
    }

    if (HERC) GFX_OUTTEXTXY((INT16)(LEFT - 7), (INT16)(TOP - 13), "Key Lock");
    else GFX_OUTTEXTXY(LEFT, (INT16)(TOP - 10), "Key Lock area");

    SHOW_ORIGN(CBL);

    LASTX = LLASTX;
    LASTY = LLASTY;
    GFX_GETIMAGE(LASTX, LASTY, (INT16)(LASTX + XOFF), (INT16)(LASTY + YOFF), CURSORBUF, CURSORBLK_SIZE);
}

void CLEAR_ALL(void) {
    INT16 X, Y, I;
    if (XOFF <= 0 || YOFF <= 0) return;
    CHGCOLOR(PLAIN);
    for (Y = Y1; Y < Y2; Y = (INT16)(Y + YOFF))
        for (X = X1; X < X2; X = (INT16)(X + XOFF)) COLORIMAGE(X, Y, PLAIN);
    for (I = 0; I < LOCK_POSITIONS; I++) COLORIMAGE(LOCK_CELL_X(I), LOCK_CELL_Y(I), PLAIN);
    GFX_SETCOLOR(15);
    GFX_SETBKCOLOR(1);
}

void REDRAW(void) {
    CLEAR_ALL();
    MATRIX(X1, Y1, X2, Y2, PLAIN, XOFF, YOFF);
}

void REVERSE_CUR(INT16 WHO) { COLORIMAGE(KEY_CELL_X(WHO), KEY_CELL_Y(WHO), INVERT); }

void REVERSE_CURL(INT16 WHO) { COLORIMAGE(LOCK_CELL_X(WHO), LOCK_CELL_Y(WHO), INVERT); }
