/* The Edit menu's dispatcher; see editmenu.h. It lives above both the editor and
 * the tools, since its items 5 and 6 are the key tests. */
#include "app/editmenu.h"

#include "capture/capture.h"
#include "editor/editcmds.h"
#include "editor/grid.h"
#include "tools/keytests.h"

void DO_EDIT(INT16 WHICH) {
    EDIT_TITLE(WHICH);
    switch (WHICH) {
    case EDIT_CODE: DO_REDEFINE(CAPTURE_SINGLE); break;
    case EDIT_FUNCTION: DO_REDEFINE(CAPTURE_COMBINATION); break;
    case EDIT_LOCK: DO_LOCK_REDEFINE(); break;
    case EDIT_STRING: DO_STRING_DEFINE(); break;
    case EDIT_TESTKEYS: DO_TESTK78(); REDRAW(); break;
    case EDIT_TESTLOCK: DO_TESTLOCK(); REDRAW(); break;
    case EDIT_NULL: DO_NULL_DEFINE(); break;
    default: break;
    }
    EDIT_DONE();
}
