/* The editor's file commands: open a code file, save the layout under the current
 * name or a new one, write the listing, and the save question before quitting.
 *
 * Work is never lost by a save that did not happen or by an open. A failure is said
 * on the lower status line for MESSAGE_MS: "Save key code at %s failed !" with the
 * name tried, "Print to %s failed !" or "Print to %s refused , it is the code file !"
 * with "aaa", "File name %s Not a %d keys code file !", "File name %s read in part
 * only !", "File name %s cannot be read !". The typed name goes into one
 * buffer (NAME_LIMIT characters) that keeps the last name between inputs, so Enter
 * alone passes it on again; the name prompt clears the lower status line first, so
 * nothing of a key string's text stands beside "File name =". */
#ifndef TOOLS_FILECMDS_H
#define TOOLS_FILECMDS_H

#include "platform/clib.h"

#define NAME_LIMIT 15        /* characters of a typed file name */
#define NAME_FIELD_X 104     /* the name field on the lower status line */
#define MESSAGE_MS 1000      /* a message stays this long */

/* File menu item WHICH (1 open, 2 save, 3 save as, 4 print): its text on the lower
 * status line during the command, then the menu closed. Item 5 and ALT-X are the
 * command loop's: DO_QUITSAVE, then the end. */
void DO_FILE(INT16 WHICH);

/* Asks for a name and reads that code file into the layout. With unsaved changes it
 * first asks the save question of DO_QUITSAVE. A file that is no code file of this
 * build is refused with its message before the layout is touched; a name that is no
 * plain file (a directory, a FIFO) is not found. A file read is the layout now:
 * HAS_EDIT 0. A file that cannot be read leaves the layout as it was; one that
 * could be read only in part leaves a layout that is no file's: FILENAME empty and
 * HAS_EDIT 1. Each with its message. */
void DO_OPEN(void);

/* Writes the layout to FILENAME: 0, or -1 after a message (HAS_EDIT is kept then). */
INT16 DO_SAVE(void);

/* Asks for a name and writes the layout there; it becomes FILENAME only when the
 * file was written. */
void DO_SAVEAS(void);

/* With unsaved changes: asks whether to save until the answer is Y (and the save
 * worked) or N; any other key rings the bell and asks again. */
void DO_QUITSAVE(void);

/* "File name NAME Not a N keys code file !" on the lower status line for a second:
 * NAME was read and is no code file of this build. */
void SHOW_NOT_CODEFILE(const char *NAME);

/* Why NAME was not read, READ_KEY's RESULT, on the lower status line for a second:
 * SHOW_NOT_CODEFILE's message, "File name NAME read in part only !" (a read failed
 * after the layout had begun to change) or "File name NAME cannot be read !". */
void SHOW_READ_FAILED(const char *NAME, INT16 RESULT);

/* "A save cut short left a layout in WORK !" on the upper status line, to stay there
 * until a command clears it: found at the start beside the code file. */
void SHOW_LEFT_BEHIND(const char *WORK);

/* The file commands as at program start: no name typed yet. */
void INIT_FILECMDS(void);

#endif
