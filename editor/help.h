/* The help screen F1 opens wherever SELECT_WHICH waits: a box over the grid that
 * lists every command key, the keys of the menus, the grid and the key tests, and the
 * files the program uses. Any key closes it, and the screen is then exactly as it was,
 * pixel for pixel (a menu open, a status line's text, a cell as a command left it):
 * the box's area is kept in the adapter's spare display memory meanwhile
 * (GFX_KEEPAREA), so it needs no buffer of its own. */
#ifndef EDITOR_HELP_H
#define EDITOR_HELP_H

#include "platform/clib.h"

#define HELP_CELLS 64       /* the box's width in characters (whole display bytes) */
#define HELP_ROWS 208       /* its height in pixels: 26 text lines' bars */
#define HELP_TOP 16         /* its top edge, under the menu bar: over the menus and status lines */
#define HELP_LINE_STEP 10   /* pixels from one text line to the next */

/* The keys, line by line under the title (60 characters at most); the lines of the
 * files follow them. */
#define HELP_LINES 13
extern const char *const HELPTEXT[HELP_LINES];

/* The box's left edge: centred on the screen, at a whole byte. */
INT16 HELP_LEFT(void);

/* 1 while the help box waits for its key, else 0. */
extern INT16 HELP_SHOWN;

/* Opens the help box, waits for a key (used up) and puts the screen back, with the
 * drawing colour, the block colour and the line write mode as they were. Nothing
 * happens when the adapter has no room to keep the box's area. */
void HELP_SCREEN(void);

#endif
