/* The road without -PROGRAM=: the editor. */
#include "app/editor.h"

#include "app/editmenu.h"
#include "app/main.h"
#include "capture/codetables.h"
#include "editor/editcmds.h"
#include "editor/grid.h"
#include "editor/menus.h"
#include "link/kbdlink.h"
#include "link/program.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/ROMDAT.h"
#include "platform/gfx/gfx.h"
#include "platform/pc.h"
#include "screen/draw.h"
#include "tools/filecmds.h"

const char PAK[PAK_LEN + 1] = "Press any key to continue .....            ";

INT16 CURT = 0, TDELAY = 0;
INT16 IN_COMMAND_WAIT = 0;

#define YELLOW 14
#define GREETING_LEFT 156
#define GREETING_RIGHT 458
#define TITLE_X 164
#define PAK_X 184
#define CLEAR_X 154          /* the start screen's area above the grid is blanked ... */
#define CLEAR_CELLS 50       /* ... over this many characters per text line */
#define FIRST_COLOUR 0xF0
#define COLOURS 16
#define SKIPPED_COLOUR 1     /* k never stays 1: colour 2 is never used */
#define RANDOM_RANGE 30000

static INT16 TICKS(void) { return (INT16)PEEKW(BIOSDATA_SEG, TICKCOUNT); }

void START_ALARM(INT16 SEC) {
    TDELAY = SEC;
    CURT = TICKS();
}

/* The difference is taken in 16 bits and compared signed, so a wait across the
 * midnight reset of the count lasts until the count has caught up again. */
INT16 CHECKTIME(void) {
    INT16 PASSED = (INT16)(UINT16)((UINT16)TICKS() - (UINT16)CURT);
    return PASSED > TDELAY ? -1 : 0;
}

INT16 WAIT_SECOND(INT16 SEC) {
    START_ALARM(SEC);
    while (CHECKTIME() != -1) {
    }
    return -1;
}

/* Greeting inset: wider on the Hercules display's lower screen. */
static INT16 DIS(void) { return (INT16)(ON_HERCULES() ? 20 : 10); }

void GREETING(void) {
    GFX_SETCOLOR(YELLOW);
    GFX_RECTANGLE(GREETING_LEFT, DIS(), GREETING_RIGHT, (INT16)(Y1 - DIS()));
    GFX_OUTTEXTXY(TITLE_X, (INT16)(DIS() + 10), KBCFG->TITLE);
}

void LIMIT_DELAY78(void) {
    if (KBCFG->DELAY_LIMIT && (KDELAY & 0xFF) > KBCFG->DELAY_LIMIT) KDELAY = KBCFG->DELAY_CUT;
}

/* What the start found, said once the grid stands: FILENAME was a file but no code
 * file of this build, or could not be read, or only in part (the editor then holds
 * the default layout and FILENAME is written only by a save the user asks for); a
 * save cut short left a layout under a work name beside it. */
static INT16 START_READ = 0;
static char START_LEFT_BEHIND[FILENAME_SIZE];

void INIT_INTERACTIVE(void) {
    CURT = TDELAY = 0;
    IN_COMMAND_WAIT = 0;
    START_READ = 0;
    START_LEFT_BEHIND[0] = 0;
}

void FIRST_SCREEN(void) {
    INT16 READ;
    BUFA = BLOCK;
    CURSORBUF = CURSORBLK;
    GFX_SETCOLOR(15);
    GFX_SETBKCOLOR(1);
    SET_GEOMETRY();
    LIMIT_DELAY78();
    READ = READ_CODEFILE(FILENAME);
    START_READ = READ;
    if (READ == CODEFILE_TORN) DEFAULT_LAYOUT();
    if (READ != 0) DEFAULT_SYMBOLS();
    if (!FIND_LEFT_BEHIND(FILENAME, START_LEFT_BEHIND, (INT16)sizeof START_LEFT_BEHIND)) START_LEFT_BEHIND[0] = 0;
    GFX_CLEARDEVICE();
    MATRIX(X1, Y1, X2, Y2, PLAIN, XOFF, YOFF);
    srand((unsigned int)(UINT16)TICKS());
    GFX_SETCOLOR(15);
    GFX_SETBKCOLOR(1);
    CHGCOLOR(PLAIN);
}

/* Graphics, then the first screen. 0, or -1 when there is no graphics screen. */
static INT16 START_UP(void) {
    if (INIT_GRAPH() == -1) {
        CLOSE_GRAPH();
        DOS_PUTS("This program NOW only running under CGA ,EGA or VGA ");
        return -1;
    }
    FIRST_SCREEN();
    return 0;
}

void EDITOR_SCREEN(void) {
    INT16 Y;
    CHGCOLOR(PLAIN);
    for (Y = 0; Y < Y1; Y = (INT16)(Y + 8)) BLANK(CLEAR_X, Y, CLEAR_CELLS);
    ST_MOUSE(); /* first, so that the grid's drawing keeps the cursor's own cell */
    REDRAW();
    DRAW_FUNCTION();
}

/* The greeting, the scrolling text and cells coloured at random until a key is
 * pressed; the key is used up. Then the editor's screen. */
static void START_SCREEN(void) {
    INT16 COL = FIRST_COLOUR, K = 0, POS = 0;
    INT16 PREVIOUS = (INT16)(rand() % 16);
    INT16 TEXT_Y = (INT16)(Y1 - 24 - DIS() / 2);
    GREETING();
    for (;;) {
        char WINDOW[PAK_WINDOW + 1];
        INT16 I, CX, CY, R;
        for (I = 0; I < PAK_WINDOW; I++) WINDOW[I] = PAK[POS + I < PAK_LEN ? POS + I : POS + I - PAK_LEN];
        WINDOW[PAK_WINDOW] = 0;
        CHGCOLOR(PLAIN);
        BLANK(PAK_X, TEXT_Y, PAK_WINDOW + 1);
        GFX_OUTTEXTXY(PAK_X, TEXT_Y, WINDOW);
        POS++;
        WAIT_SECOND(PAK_STEP_TICKS);
        if (POS > PAK_LEN) POS = 0;
        if (DOS_KBHIT()) {
            DOS_GETCH();
            if (DOS_KBHIT()) DOS_GETCH();
            break;
        }
        CX = (INT16)(rand() % XMAX);
        CY = (INT16)(rand() % YMAX);
        R = (INT16)(rand() % RANDOM_RANGE);
        if (R != PREVIOUS) {
            PREVIOUS = R;
            COLORIMAGE((INT16)(X1 + CX * XOFF), (INT16)(Y1 + CY * YOFF), COL);
            K++;
            if (K == COLOURS) K = 0;
            if (K == SKIPPED_COLOUR) K = 2;
            COL = (INT16)((K + 1) * 16);
        }
    }
    EDITOR_SCREEN();
}

void START_NOTICES(void) {
    if (START_READ != 0 && START_READ != CODEFILE_NOT_FOUND) {
        SHOW_READ_FAILED(FILENAME, START_READ);
        CHGCOLOR(PLAIN);
        BLANK(0, LOWER_LINE, LINE_CELLS);
    }
    if (START_LEFT_BEHIND[0]) SHOW_LEFT_BEHIND(START_LEFT_BEHIND);
}

/* Commands until the user quits. */
static void COMMAND_LOOP(void) {
    for (;;) {
        INT16 R, EDIT;
        IN_COMMAND_WAIT = 1;
        R = SELECT_WHICH();
        IN_COMMAND_WAIT = 0;
        EDIT = EDIT_OF_KEY(R);
        if (EDIT) DO_EDIT(EDIT);
        else switch (R) {
        case 'O': DO_OPEN(); break;
        case 'S': DO_SAVE(); break;
        case 'P': DO_PROGRAM(); break;
        case 'Z': DO_UNDO(); break;
        case 'X': DO_QUITSAVE(); return;
        default: break;
        }
        /* A menu is still open only after Enter on one of its items. */
        if (INEDITBLOCK) DO_EDIT(LASTITEM);
        if (INFILEBLOCK) {
            if (LASTITEM == FILEI_ITEMS) {
                DO_QUITSAVE();
                return;
            }
            DO_FILE(LASTITEM);
        }
    }
}

INT16 INTERACTIVE_MAIN(void) {
    if (START_UP() != 0) return EXIT_NO_GRAPHICS;
    START_SCREEN();
    START_NOTICES();
    COMMAND_LOOP();
    CLOSE_GRAPH();
    CLEAR_SHIFT();
    TEXT_CLEAR();
    return 0;
}
