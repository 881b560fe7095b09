/* The editor's road through MAIN: start-up, start screen, command loop, quit; and
 * the waits on the BIOS tick count. */
#ifndef APP_EDITOR_H
#define APP_EDITOR_H

#include "platform/clib.h"

#define PAK_LEN 43           /* the scrolling text with its trailing blanks */
#define PAK_WINDOW 29        /* characters of it shown at a time */
#define PAK_STEP_TICKS 3     /* one step every time more than this many ticks passed */

extern const char PAK[PAK_LEN + 1];

/* The wait in progress: the tick count at its start and its length in ticks. */
extern INT16 CURT, TDELAY;

void START_ALARM(INT16 SEC);  /* starts a wait of SEC ticks */
INT16 CHECKTIME(void);        /* -1 once more than TDELAY ticks have passed since CURT, else 0 */
INT16 WAIT_SECOND(INT16 SEC); /* waits until more than SEC ticks have passed; -1 */

/* 1 while the command loop waits for its next command (SELECT_WHICH at the loop's
 * top, a menu open or the help screen over it too), else 0: there, an ALT-X (after
 * one key for the help screen, HELP_SHOWN) reaches the quit and its save question.
 * The host's window reads it. */
extern INT16 IN_COMMAND_WAIT;

/* The interactive road's own state (the tick wait, what the start found, the command
 * wait) as at program start. */
void INIT_INTERACTIVE(void);

/* The editor's first screen once graphics run: the image buffers, colours, the
 * geometry of the build and display, the 78-key delay limit, the layout (the code
 * file FILENAME, else the default layout and symbols), the grid; and whether a save
 * cut short left a layout beside FILENAME (FIND_LEFT_BEHIND). */
void FIRST_SCREEN(void);

/* What the first screen found, once the start screen is gone: FILENAME no code file
 * of the build or read only in part (a second on the lower status line), and a save
 * cut short that left a layout beside it (on the upper status line, until a command
 * clears it). */
void START_NOTICES(void);

/* The screen the command loop starts on, as the start screen leaves it: the area
 * above the grid blank, the grid drawn afresh, the menu bar, the cursor on its key. */
void EDITOR_SCREEN(void);

/* The greeting box with the title line. */
void GREETING(void);

/* The 78-key builds' limit on the delay the editor programs. */
void LIMIT_DELAY78(void);

#endif
