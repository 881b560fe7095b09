/* The editor's file commands: open a code file, save the layout under the current
 * name or a new one, write the listing, and the save question before quitting. */
#ifndef TOOLS_FILECMDS_H
#define TOOLS_FILECMDS_H

#include "platform/clib.h"

#define NAME_LIMIT 15        /* characters of a typed file name */
#define NAME_FIELD_X 104     /* the name field on the lower status line */
#define MESSAGE_MS 1000      /* a message stays this long */

/* File menu item WHICH (1 open, 2 save, 3 save as, 4 print): its text on the lower
 * status line during the command, then the menu closed. */
void DO_FILE(INT16 WHICH);

/* Asks for a name and reads that code file into the layout. With unsaved changes it
 * first asks the save question of DO_QUITSAVE. A file that is no code file of this
 * build is refused with its message, the layout kept. */
void DO_OPEN(void);

/* Writes the layout to FILENAME: 0, or -1 after a message (HAS_EDIT is kept then). */
INT16 DO_SAVE(void);

/* Asks for a name and writes the layout there; it becomes FILENAME only when the
 * file was written. */
void DO_SAVEAS(void);

/* With unsaved changes: asks whether to save until the answer is Y (and the save
 * worked) or N. */
void DO_QUITSAVE(void);

/* "File name NAME Not a N keys code file !" on the lower status line for a second:
 * NAME was read and is no code file of this build. */
void SHOW_NOT_CODEFILE(const char *NAME);

/* The file commands as at program start: no name typed yet. */
void INIT_FILECMDS(void);

#endif
