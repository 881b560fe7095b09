/* The menu bar, the drop-down menus, the grid cursor and SELECT_WHICH. */
#include "editor/menus.h"

#include "editor/grid.h"
#include "editor/help.h"
#include "link/kbdcmds.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "platform/pc.h"
#include "screen/draw.h"

char FILEI[FILEI_ITEMS][FILEI_SIZE] = {
    "Open        ALT-O ", "Save        ALT-S ", "Save as           ", "print             ",
    "Quit        ALT-X ",
};

char EDITI[EDITI_ITEMS + 1][EDITI_SIZE] = {
    "Code redefine       ALT-C ", "Function redefine   ALT-U ", "Key Lock redefine   ALT-L ",
    "Key String define   ALT-K ", "Test Keys           ALT-T ", "Test Key LOCK       ALT-Y ",
    "Null Key define     ALT_N ", "                          ",
};

INT16 TMPCENTER = 0, TMPY2 = 0, TMPITEM = 0, TMPSIZE = 0;
const char *TMPSTR = 0;
INT16 LASTITEM = 1;
INT16 INFILEBLOCK = 0, INEDITBLOCK = 0;
INT16 CURX = 0, CURY = 0;
INT16 IN_SELECT_KEY = 0;

#define MENU_BAR_Y 4
#define MENU_TOP 12        /* both menus hang from here */
#define MENU_FRAME 14      /* yellow */
#define MENU_ERASE 1       /* the frame drawn again in the background's colour */
#define FILE_CENTER 104
#define EDIT_CENTER 288
#define ITEM_PLAIN 0       /* item bar colours: the background ... */
#define ITEM_LIT 7         /* ... and light grey */

void INIT_MENUS(void) {
    TMPCENTER = TMPY2 = TMPITEM = TMPSIZE = 0;
    TMPSTR = 0;
    LASTITEM = 1;
    INFILEBLOCK = INEDITBLOCK = 0;
    CURX = CURY = 0;
    IN_SELECT_KEY = 0;
    HELP_SHOWN = 0;
    ST_MOUSE();
}

/* ---- the grid cursor's saved cell ---------------------------------------- */

/* CURSORBUF, the clean cell, copied back at (X, Y). */
static void PUT_CURSORBUF(INT16 X, INT16 Y) {
    CHGCOLOR(PLAIN);
    GFX_PUTIMAGE(X, Y, CURSORBUF, GFX_COPY_PUT);
}

/* The cell at (X, Y) into CURSORBUF. */
static void SAVE_CURSORBUF(INT16 X, INT16 Y) {
    GFX_GETIMAGE(X, Y, (INT16)(X + XOFF), (INT16)(Y + YOFF), CURSORBUF, CURSORBLK_SIZE);
}

/* ---- menu bar and drop-down menus ----------------------------------------- */

void DRAW_FUNCTION(void) {
    PRINTG(80, MENU_BAR_Y, " File ", ITEM_LIT);
    PRINTG(264, MENU_BAR_Y, " Edit ", ITEM_LIT);
    PRINTG(480, MENU_BAR_Y, " Program ", ITEM_LIT);
    CHGCOLOR(PLAIN);
}

/* Left edge of a menu's frame: half an entry (rounded up) left of its centre. */
static INT16 FRAME_LEFT(INT16 CENTER, INT16 SIZE) {
    INT16 HALF = (INT16)(SIZE / 2 + SIZE % 2);
    return (INT16)(CENTER - 8 * HALF + 4);
}

static INT16 FRAME_RIGHT(INT16 CENTER, INT16 SIZE) {
    INT16 HALF = (INT16)(SIZE / 2 + SIZE % 2);
    return (INT16)(CENTER + 8 * HALF - 4);
}

void DRAW_SELECTBLOCK(INT16 CENTER, INT16 Y, const char *S, INT16 ITEM, INT16 SIZE, INT16 COLOR1,
                      INT16 COLOR2, INT16 COLOR3) {
    INT16 LEFT, RIGHT, TOP, BOTTOM, I;
    LASTITEM = 1;
    TMPCENTER = CENTER;
    TMPY2 = Y;
    TMPITEM = ITEM;
    TMPSIZE = SIZE;
    TMPSTR = S;
    LEFT = FRAME_LEFT(CENTER, SIZE);
    RIGHT = FRAME_RIGHT(CENTER, SIZE);
    TOP = (INT16)(Y + 1);
    BOTTOM = (INT16)(TOP + 8 * ITEM + 8);
    CHGCOLOR(COLOR1);
    GFX_SETCOLOR(COLOR2);
    GFX_RECTANGLE(LEFT, TOP, RIGHT, BOTTOM);
    for (I = 0; I < ITEM; I++) PRINTG((INT16)(LEFT + 8), (INT16)(TOP + 4 + 8 * I), "%s", COLOR3, S + I * SIZE);
}

void DRAW_FILE(void) { DRAW_SELECTBLOCK(FILE_CENTER, MENU_TOP, FILEI[0], FILEI_ITEMS, FILEI_SIZE, PLAIN, MENU_FRAME, 0); }

void DRAW_EDIT(void) { DRAW_SELECTBLOCK(EDIT_CENTER, MENU_TOP, EDITI[0], EDITI_ITEMS, EDITI_SIZE, PLAIN, MENU_FRAME, 0); }

/* Where item J of the last menu drawn stands. */
static INT16 ITEM_X(void) { return (INT16)(TMPCENTER - 8 * (TMPSIZE / 2 + 1) + 4 + 8); }
static INT16 ITEM_Y(INT16 J) { return (INT16)(TMPY2 + 1 + 4 + 8 * (J - 1)); }

/* Item J in bar colour COLOR, with the grid cursor's clean cell put back before and
 * saved after, so that CURSORBUF stays the clean cell while a menu is in use. */
static void DRAW_ITEM(INT16 J, INT16 COLOR) {
    if (!TMPSTR || J < 1 || J > TMPITEM) return;
    PUT_CURSORBUF(LASTX, LASTY);
    PRINTG(ITEM_X(), ITEM_Y(J), "%s", COLOR, TMPSTR + (J - 1) * TMPSIZE);
    SAVE_CURSORBUF(LASTX, LASTY);
}

void REVERSE(INT16 J) {
    if (ON_HERCULES()) {
        if (!TMPSTR || J < 1 || J > TMPITEM) return;
        REVERSEB(ITEM_X(), ITEM_Y(J), (INT16)strlen(TMPSTR + (J - 1) * TMPSIZE));
        return;
    }
    DRAW_ITEM(J, ITEM_LIT);
}

void RECOVER(INT16 J) { DRAW_ITEM(J, ITEM_PLAIN); }

void CLEAR_SELECTBLOCK(INT16 CENTER, INT16 Y, INT16 ITEM, INT16 SIZE) {
    INT16 LEFT, TOP, I;
    PUT_CURSORBUF(LASTX, LASTY);
    LEFT = FRAME_LEFT(CENTER, SIZE);
    TOP = (INT16)(Y + 1);
    CHGCOLOR(PLAIN);
    GFX_SETCOLOR(MENU_ERASE);
    GFX_RECTANGLE(LEFT, TOP, FRAME_RIGHT(CENTER, SIZE), (INT16)(TOP + 8 * ITEM + 8));
    for (I = 0; I <= ITEM + 1; I++) BLANK(LEFT, (INT16)(TOP + 8 * I), (INT16)(SIZE + 1));
    SAVE_CURSORBUF(LASTX, LASTY);
}

void CLEAR_LAST(void) {
    CLEAR_SELECTBLOCK(TMPCENTER, TMPY2, TMPITEM, TMPSIZE);
    INFILEBLOCK = 0;
    INEDITBLOCK = 0;
}

/* ---- the grid cursor -------------------------------------------------------- */

void ST_MOUSE(void) {
    LLASTX = (INT16)(X1 + CURX * XOFF);
    LLASTY = (INT16)(Y1 + CURY * YOFF);
    LASTX = LLASTX;
    LASTY = LLASTY;
}

void MARK_CURRENT(void) {
    INT16 KEY;
    if (ON_HERCULES()) {
        /* The highlight is an inversion: inverting the cell again removes it. */
        SAVE_CURSORBUF(LASTX, LASTY);
        GFX_PUTIMAGE(LASTX, LASTY, CURSORBUF, GFX_NOT_PUT);
    } else {
        PUT_CURSORBUF(LLASTX, LLASTY);
    }
    ST_MOUSE();
    SAVE_CURSORBUF(LLASTX, LLASTY);
    COLORIMAGE(LLASTX, LLASTY, INVERT);

    CHGCOLOR(PLAIN);
    BLANK(0, LOWER_LINE, LINE_CELLS);
    KEY = (INT16)(CURY * KBCFG->COLS + CURX);
    if (KEY >= 0 && KEY < NKEYS && IS_KEYSTR_KEY(KEY))
        PRINTG(0, LOWER_LINE, "Key String = %s", PROMPT_COLOR, KREALSTR[KEYATRI[KEY] - 1]);
}

void INC_CURRENT(void) {
    if (CURX < XMAX - 1) {
        CURX++;
    } else {
        CURX = 0;
        if (CURY < YMAX - 1) CURY++;
    }
    ST_MOUSE();
}

/* ---- waiting for a choice --------------------------------------------------- */

/* The command letter of a shortcut that runs a command, or 0. ALT-X, ALT-F and
 * ALT-E are not among them: each has its own handling. */
static INT16 SHORTCUT(UINT16 KEY) {
    switch (KEY) {
    case KEY_ALT_C: return 'C';
    case KEY_ALT_K: return 'K';
    case KEY_ALT_L: return 'L';
    case KEY_ALT_N: return 'N';
    case KEY_ALT_O: return 'O';
    case KEY_ALT_P: return 'P';
    case KEY_ALT_S: return 'S';
    case KEY_ALT_T: return 'T';
    case KEY_ALT_U: return 'U';
    case KEY_ALT_Y: return 'Y';
    case KEY_ALT_Z: return 'Z';
    default: return 0;
    }
}

/* A cursor key, from the main block (character 0) or the grey block (0xE0). */
static INT16 IS_KEY(UINT16 KEY, UINT16 WANTED) { return KEY == WANTED || KEY == (WANTED | KEY_GREY); }

static UINT16 WAIT_KEY(void) {
    UINT16 WORD;
    while (!BIOS_KBD_PEEK(&WORD)) {
    }
    return READONEKEY();
}

/* ALT-F or ALT-E: the menu drawn with item 1 highlighted. */
static void OPEN_MENU(INT16 FILEMENU) {
    if (FILEMENU) DRAW_FILE();
    else DRAW_EDIT();
    LASTITEM = 1;
    REVERSE(1);
    if (FILEMENU) INFILEBLOCK = 1;
    else INEDITBLOCK = 1;
}

/* ALT-X, which returns at once, and the shortcuts of the commands, which put the
 * cursor's clean cell back and close an open menu first: 1 with *RESULT the letter. */
static INT16 COMMAND_KEY(UINT16 KEY, INT16 *RESULT, INT16 MENU_OPEN) {
    INT16 LETTER;
    if (KEY == KEY_ALT_X) {
        *RESULT = 'X';
        return 1;
    }
    LETTER = SHORTCUT(KEY);
    if (!LETTER) return 0;
    PUT_CURSORBUF(LASTX, LASTY);
    if (MENU_OPEN) {
        CLEAR_LAST();
        LLASTX = LASTX;
        LLASTY = LASTY;
    }
    *RESULT = LETTER;
    return 1;
}

/* Menu mode. 1 with *RESULT set when the key ends SELECT_WHICH. */
static INT16 MENU_KEY(UINT16 KEY, INT16 *RESULT) {
    UINT8 CH = (UINT8)KEY;
    if (CH == CHAR_ENTER) {
        *RESULT = LASTITEM;
        return 1;
    }
    if (CH == CHAR_ESC) {
        CLEAR_LAST();
        PUT_CURSORBUF(LASTX, LASTY);
        COLORIMAGE(LASTX, LASTY, INVERT);
        return 0;
    }
    if (IS_KEY(KEY, KEY_UP)) {
        if (LASTITEM > 1) {
            RECOVER(LASTITEM);
            LASTITEM--;
            REVERSE(LASTITEM);
        }
        return 0;
    }
    if (IS_KEY(KEY, KEY_DOWN)) {
        if (LASTITEM < TMPITEM) {
            RECOVER(LASTITEM);
            LASTITEM++;
            REVERSE(LASTITEM);
        }
        return 0;
    }
    if (KEY == KEY_ALT_F || KEY == KEY_ALT_E) {
        INT16 FILEMENU = KEY == KEY_ALT_F;
        if (FILEMENU ? INEDITBLOCK : INFILEBLOCK) {
            PUT_CURSORBUF(LASTX, LASTY);
            CLEAR_LAST();
        }
        OPEN_MENU(FILEMENU);
        return 0;
    }
    return COMMAND_KEY(KEY, RESULT, 1);
}

/* Grid mode. 1 with *RESULT set when the key ends SELECT_WHICH. While an edit
 * command lets the user choose a key, no shortcut and no menu key counts, ALT-X
 * included: the command would take it for the choice of the current key. */
static INT16 GRID_KEY(UINT16 KEY, INT16 *RESULT) {
    UINT8 CH = (UINT8)KEY;
    if (CH == CHAR_ESC || CH == CHAR_ENTER) {
        PUT_CURSORBUF(LASTX, LASTY);
        *RESULT = CH == CHAR_ESC ? SELECT_ESC : SELECT_ENTER;
        return 1;
    }
    if (IS_KEY(KEY, KEY_UP) || IS_KEY(KEY, KEY_LEFT)) {
        if (CURX == 0 && CURY == 0) return 0;
        if (IS_KEY(KEY, KEY_UP)) {
            if (CURY > 0) CURY--;
        } else if (CURX > 0) {
            CURX--;
        }
        MARK_CURRENT();
        return 0;
    }
    if (IS_KEY(KEY, KEY_DOWN)) {
        if (CURY < YMAX - 1) CURY++;
        MARK_CURRENT();
        return 0;
    }
    if (IS_KEY(KEY, KEY_RIGHT)) {
        if (CURX < XMAX - 1) CURX++;
        MARK_CURRENT();
        return 0;
    }
    if (IS_KEY(KEY, KEY_HOME) || IS_KEY(KEY, KEY_END)) {
        INT16 END = IS_KEY(KEY, KEY_END);
        CURX = END ? (INT16)(XMAX - 1) : 0;
        CURY = END ? (INT16)(YMAX - 1) : 0;
        MARK_CURRENT();
        return 0;
    }
    if (IN_SELECT_KEY) return 0;
    if (KEY == KEY_ALT_F || KEY == KEY_ALT_E) {
        OPEN_MENU(KEY == KEY_ALT_F);
        PUT_CURSORBUF(LASTX, LASTY);
        return 0;
    }
    return COMMAND_KEY(KEY, RESULT, 0);
}

INT16 SELECT_WHICH(void) {
    INT16 RESULT = 0;
    LASTX = LLASTX;
    LASTY = LLASTY;
    SAVE_CURSORBUF(LASTX, LASTY);
    COLORIMAGE(LASTX, LASTY, INVERT);
    for (;;) {
        UINT16 KEY = WAIT_KEY();
        INT16 MENU_MODE;
        if (KEY == KEY_F1) {
            HELP_SCREEN();
            continue;
        }
        MENU_MODE = IN_SELECT_KEY == 0 && (INFILEBLOCK || INEDITBLOCK);
        if (MENU_MODE ? MENU_KEY(KEY, &RESULT) : GRID_KEY(KEY, &RESULT)) return RESULT;
    }
}
