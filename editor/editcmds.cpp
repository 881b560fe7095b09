/* The commands of the Edit menu; see editcmds.h. */
#include "editor/editcmds.h"

#include "capture/capture.h"
#include "capture/kybisr.h"
#include "editor/grid.h"
#include "editor/input.h"
#include "editor/keystring.h"
#include "editor/menus.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "screen/draw.h"

char BBB[BBB_SIZE];
INT16 CURKEYSTR = 0;

#define SHORTCUT_CELLS 6      /* "ALT-C " at the end of a menu item */
#define LOCK_FIELD_X 240
#define NULL_FIELD_X 216
#define STRING_FIELD_X 160

void INIT_EDITCMDS(void) {
    memset(BBB, 0, sizeof BBB);
    CURKEYSTR = 0;
}

static const char SELECT_PROMPT[] = "Use Left,Right,Up,Down to select , and ENTER to change ";

/* ---- screen places ---------------------------------------------------------------------- */

static INT16 CURSOR_KEY(void) { return (INT16)(CURY * KBCFG->COLS + CURX); }

static void STATUS_CLEAR(void) {
    CHGCOLOR(PLAIN);
    BLANK(0, UPPER_LINE, LINE_CELLS);
}

/* A cell cleared with its border back, in the plain block colour. */
static void FRESH_CELL(INT16 X, INT16 Y) {
    COLORIMAGE(X, Y, PLAIN);
    GFX_RECTANGLE(X, Y, (INT16)(X + XOFF), (INT16)(Y + YOFF));
    CHGCOLOR(PLAIN);
}

/* Key index K's cell drawn again: border, number, symbol and label. */
static void REDRAW_KEY(INT16 K) {
    INT16 X = KEY_CELL_X(K), Y = KEY_CELL_Y(K);
    FRESH_CELL(X, Y);
    CELL_NUMBER((INT16)(X + 4), (INT16)(Y + 3), (INT16)(K + 1));
    SHOW_KEY(K);
}

/* Key-lock index J's cell: border, number and symbol (its label comes back with the
 * next full drawing of the grid). */
static void REDRAW_LOCK(INT16 J) {
    INT16 X = LOCK_CELL_X(J), Y = LOCK_CELL_Y(J);
    FRESH_CELL(X, Y);
    CELL_NUMBER((INT16)(X + 3), (INT16)(Y + 3), (INT16)(J + 1));
    SHOW_LOCK(J);
}

/* The grid cursor's cell as it is now, for the cursor to put back later. */
static void KEEP_CURSOR_CELL(void) {
    GFX_GETIMAGE(LLASTX, LLASTY, (INT16)(LLASTX + XOFF), (INT16)(LLASTY + YOFF), CURSORBUF, CURSORBLK_SIZE);
}

/* ---- input ------------------------------------------------------------------------------ */

/* One key captured on the replacement keyboard service in mode JOB: a single key with
 * the lock keys frozen, or a combination in the normal lock mode. Keys still waiting
 * are dropped first; a capture that placed no key is taken again. */
static void CAPTURE_KEY(INT16 JOB) {
    do {
        ENTERKYBISR();
        CLEAR_KBUF();
        if (JOB == CAPTURE_SINGLE) NOLOCK();
        else HASLOCK();
        READKEY(JOB);
        ENDKYBISR();
        CLEAR_STATE();
    } while (KEYCODE == 0);
}

/* The decimal number at the start of BBB; 0 without a digit there. */
static INT16 TYPED_NUMBER(void) {
    INT32 V = 0;
    for (INT16 I = 0; I < BBB_SIZE && BBB[I] >= '0' && BBB[I] <= '9'; I++) {
        V = V * 10 + (BBB[I] - '0');
        if (V > 32767) return -1;
    }
    return (INT16)V;
}

/* Digits of N (> 0): the null-key field takes as many as the largest key number has. */
static INT16 DIGITS_OF(INT16 N) {
    INT16 D = 1;
    while (N >= 10) {
        N = (INT16)(N / 10);
        D++;
    }
    return D;
}

/* The prompt, then a number field of DIGITS digits at X; -1 on Esc, else the number. */
static INT16 ASK_NUMBER(const char *PROMPT, INT16 MAX, INT16 X, INT16 DIGITS) {
    INT16 V;
    PRINTG(0, UPPER_LINE, PROMPT, PROMPT_COLOR, (int)MAX);
    if (GGETS(X, UPPER_LINE, BBB, DIGITS) == -1) return -1;
    V = TYPED_NUMBER();
    STATUS_CLEAR();
    return V < 1 || V > MAX ? 0 : V;
}

/* The key chosen on the grid, highlighted; -1 when the user pressed Esc. */
static INT16 CHOOSE_KEY(void) {
    PRINTG(0, UPPER_LINE, "%s", PROMPT_COLOR, SELECT_PROMPT);
    IN_SELECT_KEY = 1;
    if (SELECT_WHICH() == SELECT_ESC) return -1;
    COLORIMAGE(LLASTX, LLASTY, INVERT);
    STATUS_CLEAR();
    return CURSOR_KEY();
}

/* ---- the commands ----------------------------------------------------------------------- */

/* Code redefine (single key) and Function redefine (combination). */
void DO_REDEFINE(INT16 JOB) {
    INT16 K;
    while ((K = CHOOSE_KEY()) >= 0) {
        PRINTG(0, UPPER_LINE, "Press one key , for key number %d    ", PROMPT_COLOR, (int)(K + 1));
        CAPTURE_KEY(JOB);
        COPY_TEXT(SYMBL[K], SYMBOL_SIZE, SYMBOL, SYMBOL_TEXT);
        if (IS_KEYSTR_KEY(K)) KEYSTR[KEYATRI[K] - 1][KEYSTR_INUSE] = 0;
        FKYCODE[K] = (UINT8)KEYCODE;
        KEYATRI[K] = (UINT8)ATRI;
        HAS_EDIT = 1;
        REDRAW_KEY(K);
    }
}

void DO_LOCK_REDEFINE(void) {
    INT16 P;
    for (;;) {
        STATUS_CLEAR();
        P = ASK_NUMBER("Input Key lock position 1-%d :  ", LOCK_POSITIONS, LOCK_FIELD_X, 1);
        if (P < 0) return;
        if (P == 0) continue;
        PRINTG(0, UPPER_LINE, "Press one key , for key lock position %d ", PROMPT_COLOR, (int)P);
        COLORIMAGE(LOCK_CELL_X((INT16)(P - 1)), LOCK_CELL_Y((INT16)(P - 1)), INVERT);
        CHGCOLOR(PLAIN);
        CAPTURE_KEY(CAPTURE_COMBINATION);
        COPY_TEXT(LSYMBOL[P - 1], SYMBOL_SIZE, SYMBOL, SYMBOL_TEXT);
        LKYCODE[P - 1] = (UINT8)KEYCODE;
        LKEYATRI[P - 1] = (UINT8)ATRI;
        HAS_EDIT = 1;
        STATUS_CLEAR();
        REDRAW_LOCK((INT16)(P - 1));
    }
}

void DO_STRING_DEFINE(void) {
    INT16 K, N;
    while ((K = CHOOSE_KEY()) >= 0) {
        CURKEYSTR = K;
        PRINTG(0, UPPER_LINE, "Input Key String :  ", PROMPT_COLOR);
        N = GGETSALL(STRING_FIELD_X, UPPER_LINE, BBB, KS_MAXCODES, KREALSTR[K], KEYSTR[K]);
        if (N < 0) return;
        STATUS_CLEAR();
        COPY_TEXT(SYMBL[K], SYMBOL_SIZE, KEYSTRS, (INT16)sizeof KEYSTRS);
        FKYCODE[K] = 0;
        KEYATRI[K] = (UINT8)(K + 1);
        KEYSTR[K][N] = 0;
        KEYSTR[K][KEYSTR_INUSE] = 1;
        HAS_EDIT = 1;
        REDRAW_KEY(K);
        KEEP_CURSOR_CELL();
        INC_CURRENT();
    }
}

void DO_NULL_DEFINE(void) {
    INT16 V;
    for (;;) {
        V = ASK_NUMBER("Input Key position 1-%d :  ", NKEYS, NULL_FIELD_X, DIGITS_OF(NKEYS));
        if (V < 0) return;
        if (V == 0) continue;
        INT16 K = (INT16)(V - 1);
        COLORIMAGE(KEY_CELL_X(K), KEY_CELL_Y(K), INVERT);
        CHGCOLOR(PLAIN);
        GFX_RECTANGLE(KEY_CELL_X(K), KEY_CELL_Y(K), (INT16)(KEY_CELL_X(K) + XOFF), (INT16)(KEY_CELL_Y(K) + YOFF));
        COPY_TEXT(SYMBL[K], SYMBOL_SIZE, NULL_SYMBOL, (INT16)sizeof NULL_SYMBOL);
        FKYCODE[K] = 0;
        KEYATRI[K] = NULLKEY_ATRI;
        HAS_EDIT = 1;
        REDRAW_KEY(K);
        KEEP_CURSOR_CELL();
    }
}

/* ---- the frame ---------------------------------------------------------------------------- */

void EDIT_TITLE(INT16 WHICH) {
    char TITLE[EDITI_SIZE];
    INT16 N;
    if (WHICH < 1 || WHICH > EDITI_ITEMS + 1) return;
    COPY_TEXT(TITLE, EDITI_SIZE, EDITI[WHICH - 1], EDITI_SIZE);
    N = (INT16)strlen(TITLE);
    TITLE[N > SHORTCUT_CELLS ? N - SHORTCUT_CELLS : 0] = 0;
    PRINTG(0, TITLE_LINE, "%s ", PROMPT_COLOR, TITLE);
}

void EDIT_DONE(void) {
    IN_SELECT_KEY = 0;
    CHGCOLOR(PLAIN);
    BLANK(0, TITLE_LINE, LINE_CELLS);
    BLANK(0, UPPER_LINE, LINE_CELLS);
    CLEAR_LAST();
}
