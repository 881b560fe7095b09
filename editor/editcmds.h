/* The defining commands of the Edit menu and the frame every Edit menu command runs
 * in (DO_EDIT, in app/, starts them and the key tests of tools/).
 *
 *   1 Code redefine       a single key, the lock keys frozen, becomes the key's code
 *   2 Function redefine   a key combination becomes the key's code and attribute
 *   3 Key Lock redefine   a key combination for the key-lock position typed in
 *   4 Key String define   a key string for the key chosen; the cursor moves on
 *   5 Test Keys           the key test, then the grid drawn again
 *   6 Test Key LOCK       the key-lock test, then the grid drawn again
 *   7 Null Key define     the key number typed in becomes a null key
 *
 * Each defining command repeats until the user gives up with Esc; every definition
 * stored sets HAS_EDIT and redraws its cell. Code redefine captures with the lock keys
 * frozen (Caps Lock alone is a key), Function redefine in the normal lock mode, set
 * before every capture so that it does not depend on the command run before. Keys
 * still waiting are dropped before a capture, and a capture that places no key stores
 * nothing and is taken again. A key-string key redefined by 1 or 2 frees its slot
 * (in-use byte 0); 7 leaves the slot's in-use byte as it was. A key-lock cell
 * redefined by 3 shows its number but no label until the grid is drawn again. The
 * numbers typed in 3 and 7 (1..6, 1..N; anything else asks again) go through BBB. */
#ifndef EDITOR_EDITCMDS_H
#define EDITOR_EDITCMDS_H

#include "platform/clib.h"

#define EDIT_CODE 1
#define EDIT_FUNCTION 2
#define EDIT_LOCK 3
#define EDIT_STRING 4
#define EDIT_TESTKEYS 5
#define EDIT_TESTLOCK 6
#define EDIT_NULL 7

#define BBB_SIZE 80
#define NULL_SYMBOL "NULL"

/* The numbers typed in the commands' fields; it keeps the last one typed (empty at
 * program start, so Enter alone the first time asks again). */
extern char BBB[BBB_SIZE];
/* The key index of the last key string defined. */
extern INT16 CURKEYSTR;

/* BBB and CURKEYSTR as at program start. */
void INIT_EDITCMDS(void);

/* The frame: the command's title (the menu item without its shortcut) on the title
 * line, when the menu has an entry for WHICH; at the end IN_SELECT_KEY 0, the title
 * and upper status lines blank and the menu gone. */
void EDIT_TITLE(INT16 WHICH);
void EDIT_DONE(void);

/* The commands. JOB: CAPTURE_SINGLE for Code redefine, CAPTURE_COMBINATION for
 * Function redefine. */
void DO_REDEFINE(INT16 JOB);
void DO_LOCK_REDEFINE(void);
void DO_STRING_DEFINE(void);
void DO_NULL_DEFINE(void);

#endif
