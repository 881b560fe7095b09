/* The Edit menu's commands by item: the defining commands of the editor and the key
 * tests of the tools, each in the edit commands' frame. */
#ifndef APP_EDITMENU_H
#define APP_EDITMENU_H

#include "platform/clib.h"

/* Runs Edit menu item WHICH (EDIT_CODE .. EDIT_NULL, 1..7); any other value only
 * shows its title (when the menu has an entry for it) and ends. Afterwards the title and upper status lines
 * are blank and the menu is gone. */
void DO_EDIT(INT16 WHICH);

/* The Edit menu item (EDIT_CODE .. EDIT_NULL) of the command loop's letter KEY
 * ('C', 'U', 'L', 'K', 'T', 'Y', 'N'), or 0 for any other. */
INT16 EDIT_OF_KEY(INT16 KEY);

#endif
