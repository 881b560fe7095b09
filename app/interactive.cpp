/* The road without -PROGRAM=: the editor's, which is not built yet. */
#include "app/main.h"
#include "platform/pc.h"

INT16 INTERACTIVE_MAIN(void) {
    DOS_PUTS("The editor is not built yet; use -PROGRAM=FILE to program a keyboard.\n");
    return 0;
}
