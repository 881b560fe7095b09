/* The menu bar, the File and Edit drop-down menus, the grid cursor and
 * SELECT_WHICH, the one routine that waits for the user's keys. The main loop, the
 * edit commands and the file commands use it. */
#ifndef EDITOR_MENUS_H
#define EDITOR_MENUS_H

#include "platform/clib.h"

/* Menu texts: fixed-width entries, the shortcut part of each text. */
#define FILEI_ITEMS 5
#define FILEI_SIZE 19   /* 18 characters and a zero byte */
#define EDITI_ITEMS 7   /* shown; entry 8 is blank */
#define EDITI_SIZE 27   /* 26 characters and a zero byte */
extern char FILEI[FILEI_ITEMS][FILEI_SIZE];
extern char EDITI[EDITI_ITEMS + 1][EDITI_SIZE];

/* Keystroke words of the BIOS extended read: scan code high, character low. */
#define KEY_ALT_C 0x2E00
#define KEY_ALT_E 0x1200
#define KEY_ALT_F 0x2100
#define KEY_ALT_K 0x2500
#define KEY_ALT_L 0x2600
#define KEY_ALT_N 0x3100
#define KEY_ALT_O 0x1800
#define KEY_ALT_P 0x1900
#define KEY_ALT_S 0x1F00
#define KEY_ALT_T 0x1400
#define KEY_ALT_U 0x1600
#define KEY_ALT_X 0x2D00
#define KEY_ALT_Y 0x1500
#define KEY_HOME 0x4700
#define KEY_UP 0x4800
#define KEY_LEFT 0x4B00
#define KEY_RIGHT 0x4D00
#define KEY_END 0x4F00
#define KEY_DOWN 0x5000
#define KEY_GREY 0xE0     /* character byte of the grey cursor keys */
#define CHAR_ENTER 0x0D   /* Enter and Esc are told by their character byte alone */
#define CHAR_ESC 0x1B

/* Results of SELECT_WHICH besides the shortcuts' letters and the item numbers. */
#define SELECT_ENTER 13
#define SELECT_ESC 27

/* The open menu, and the last one drawn after it has closed. */
extern INT16 TMPCENTER, TMPY2, TMPITEM, TMPSIZE;
extern const char *TMPSTR;
extern INT16 LASTITEM;        /* highlighted item, 1-based */
extern INT16 INFILEBLOCK, INEDITBLOCK;

/* The grid cursor: column and row of the current key. */
extern INT16 CURX, CURY;

/* 1 while an edit command lets the user choose a key: SELECT_WHICH then takes the
 * cursor keys, Enter and Esc only; ALT-F, ALT-E, ALT-X and every shortcut are
 * ignored, since the command would take the result for the choice of the key. */
extern INT16 IN_SELECT_KEY;

void DRAW_FUNCTION(void);
void DRAW_SELECTBLOCK(INT16 CENTER, INT16 Y, const char *S, INT16 ITEM, INT16 SIZE, INT16 COLOR1,
                      INT16 COLOR2, INT16 COLOR3);
void DRAW_FILE(void);
void DRAW_EDIT(void);
void REVERSE(INT16 ITEM);
void RECOVER(INT16 ITEM);
void CLEAR_SELECTBLOCK(INT16 CENTER, INT16 Y, INT16 ITEM, INT16 SIZE);
void CLEAR_LAST(void);
/* The highlight moved to the cursor's key (CURX, CURY). On a key-string key the
 * lower status line shows "Key String = " and its display text (cut to the 79
 * characters a line holds); the line is blanked over LINE_CELLS first, so no tail of
 * a longer text stays behind. */
void MARK_CURRENT(void);
void INC_CURRENT(void);
void ST_MOUSE(void);
/* Waits for the user's keys (BIOS extended read) until one ends the choice: the item
 * number for Enter in menu mode (a menu open, no key being chosen), SELECT_ENTER or
 * SELECT_ESC in grid mode, or a shortcut's letter ('X' for ALT-X). */
INT16 SELECT_WHICH(void);

/* The menus and the cursor as at program start: key number 1, nothing open. */
void INIT_MENUS(void);

#endif
