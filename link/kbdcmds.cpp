/* The programming commands over KBDCMD. */
#include "link/kbdcmds.h"

#include "link/kbdlink.h"

#define CMD_MAX_BYTES (3 + KB_STRING_BYTES)

/* The common frame: KYBISR1 hooked, BYTES sent in order until one fails (its entry of
 * ERRORS is the result), the closing 0xF4 sent whatever happened, KYBISR1 unhooked. */
static INT16 RUN_COMMAND(const UINT8 *BYTES, const INT8 *ERRORS, INT16 COUNT) {
    INT16 I, RESULT = 0;
    HOOK_KYBISR1();
    for (I = 0; I < COUNT; I++) {
        if (!KBDCMD(BYTES[I])) {
            RESULT = ERRORS[I];
            break;
        }
    }
    KBDCMD(KB_CMD_ENABLE);
    UNHOOK_KYBISR1();
    return RESULT;
}

INT16 START_PROG(UINT8 OPTIONS) {
    static const INT8 ERRORS[2] = {-1, -2};
    UINT8 BYTES[2];
    BYTES[0] = KB_CMD_OPTIONS;
    BYTES[1] = OPTIONS;
    return RUN_COMMAND(BYTES, ERRORS, 2);
}

INT16 PROGRAM_WHO(UINT8 MATRIX, UINT8 CODE, UINT8 ATRI) {
    static const INT8 ERRORS[5] = {-1, -2, -3, -4, -5};
    UINT8 BYTES[5];
    BYTES[0] = KB_CMD_DEFINE;
    BYTES[1] = MATRIX;
    BYTES[2] = KB_CMD_KEYCODE;
    BYTES[3] = CODE;
    BYTES[4] = ATRI;
    return RUN_COMMAND(BYTES, ERRORS, 5);
}

INT16 PROGRAM_STR(UINT8 NUMBER, const UINT8 *STR) {
    UINT8 BYTES[CMD_MAX_BYTES];
    INT8 ERRORS[CMD_MAX_BYTES];
    INT16 N = 0, I;
    BYTES[N] = KB_CMD_DEFINE; ERRORS[N++] = -1;
    BYTES[N] = NUMBER;        ERRORS[N++] = -1;
    BYTES[N] = KB_CMD_STRING; ERRORS[N++] = -1;
    for (I = 0; I < KB_STRING_BYTES; I++) {
        BYTES[N] = STR[I];
        ERRORS[N++] = -4;
        if (STR[I] == 0) break;
    }
    return RUN_COMMAND(BYTES, ERRORS, N);
}

INT16 LOCK_PROG(UINT8 POSITION, UINT8 CODE, UINT8 ATRI) {
    static const INT8 ERRORS[4] = {-1, -2, -3, -4};
    UINT8 BYTES[4];
    BYTES[0] = KB_CMD_LOCK;
    BYTES[1] = POSITION;
    BYTES[2] = CODE;
    BYTES[3] = ATRI;
    return RUN_COMMAND(BYTES, ERRORS, 4);
}

UINT16 READONEKEY(void) { return BIOS_KBD_READ(); }
