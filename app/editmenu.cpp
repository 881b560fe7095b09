/* The Edit menu's commands; see editmenu.h. They live above both the editor and the
 * tools, since two of them are the key tests. */
#include "app/editmenu.h"

#include "capture/capture.h"
#include "editor/editcmds.h"
#include "editor/grid.h"
#include "tools/keytests.h"

static void RUN_CODE(void) { DO_REDEFINE(CAPTURE_SINGLE); }
static void RUN_FUNCTION(void) { DO_REDEFINE(CAPTURE_COMBINATION); }
static void RUN_TESTKEYS(void) {
    DO_TESTK78();
    REDRAW();
}
static void RUN_TESTLOCK(void) {
    DO_TESTLOCK();
    REDRAW();
}

/* Each command once: its letter in the command loop (SELECT_WHICH's answer for its
 * ALT key), its menu item, its procedure. */
typedef struct EDITCMD {
    INT16 KEY;
    INT16 WHICH;
    void (*RUN)(void);
} EDITCMD;

static const EDITCMD EDITCMDS[] = {
    {'C', EDIT_CODE, RUN_CODE},
    {'U', EDIT_FUNCTION, RUN_FUNCTION},
    {'L', EDIT_LOCK, DO_LOCK_REDEFINE},
    {'K', EDIT_STRING, DO_STRING_DEFINE},
    {'T', EDIT_TESTKEYS, RUN_TESTKEYS},
    {'Y', EDIT_TESTLOCK, RUN_TESTLOCK},
    {'N', EDIT_NULL, DO_NULL_DEFINE},
};
#define EDITCMD_COUNT ((INT16)(sizeof EDITCMDS / sizeof EDITCMDS[0]))

INT16 EDIT_OF_KEY(INT16 KEY) {
    INT16 I;
    for (I = 0; I < EDITCMD_COUNT; I++)
        if (EDITCMDS[I].KEY == KEY) return EDITCMDS[I].WHICH;
    return 0;
}

void DO_EDIT(INT16 WHICH) {
    INT16 I;
    EDIT_TITLE(WHICH);
    for (I = 0; I < EDITCMD_COUNT; I++)
        if (EDITCMDS[I].WHICH == WHICH) EDITCMDS[I].RUN();
    EDIT_DONE();
}
