/* The programming commands over KBDCMD. */
#include "link/kbdcmds.h"

#include "link/kbdlink.h"

#define CMD_MAX_BYTES (3 + KB_STRING_BYTES)

/* A byte goes through when KBDCMD has it acknowledged and, since the command began,
 * the keyboard has neither answered more often than it was sent to nor reported a
 * self-test (it restarted and lost the command). */
static INT16 BYTE_TAKEN(UINT8 B) { return KBDCMD(B) && !(KYBFLG & (KYBFLG_STRAY | KYBFLG_SELFTEST)); }

/* The common frame: KYBISR1 hooked, BYTES sent in order until one fails (its entry of
 * ERRORS is the result), the closing 0xF4 sent whatever happened, KYBISR1 unhooked.
 * The command holds only when its closing byte went through too: otherwise the
 * keyboard may still be inside it, and the result is CLOSE_ERROR. So it is when one
 * more answer comes within LATE_ANSWER_POLLS after the last: the answers ran one
 * ahead of the bytes (a stray one came earlier), and a refusal may have been taken
 * for a later byte's. */
static INT16 RUN_COMMAND(const UINT8 *BYTES, const INT8 *ERRORS, INT16 COUNT, INT16 CLOSE_ERROR) {
    INT16 I, RESULT = 0;
    UINT16 POLL;
    HOOK_KYBISR1();
    KYBFLG &= (UINT8)~(KYBFLG_STRAY | KYBFLG_SELFTEST);
    for (I = 0; I < COUNT; I++) {
        if (!BYTE_TAKEN(BYTES[I])) {
            RESULT = ERRORS[I];
            break;
        }
    }
    if (!BYTE_TAKEN(KB_CMD_ENABLE) && RESULT == 0) RESULT = CLOSE_ERROR;
    for (POLL = 0; POLL < LATE_ANSWER_POLLS && RESULT == 0; POLL++) {
        DLY100();
        if (KYBFLG & (KYBFLG_STRAY | KYBFLG_SELFTEST)) RESULT = CLOSE_ERROR;
    }
    UNHOOK_KYBISR1();
    return RESULT;
}

INT16 START_PROG(UINT8 OPTIONS) {
    static const INT8 ERRORS[2] = {-1, -2};
    UINT8 BYTES[2];
    BYTES[0] = KB_CMD_OPTIONS;
    BYTES[1] = OPTIONS;
    return RUN_COMMAND(BYTES, ERRORS, 2, -3);
}

INT16 PROGRAM_WHO(UINT8 MATRIX, UINT8 CODE, UINT8 ATRI) {
    static const INT8 ERRORS[5] = {-1, -2, -3, -4, -5};
    UINT8 BYTES[5];
    BYTES[0] = KB_CMD_DEFINE;
    BYTES[1] = MATRIX;
    BYTES[2] = KB_CMD_KEYCODE;
    BYTES[3] = CODE;
    BYTES[4] = ATRI;
    return RUN_COMMAND(BYTES, ERRORS, 5, -6);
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
    return RUN_COMMAND(BYTES, ERRORS, N, -5);
}

INT16 LOCK_PROG(UINT8 POSITION, UINT8 CODE, UINT8 ATRI) {
    static const INT8 ERRORS[4] = {-1, -2, -3, -4};
    UINT8 BYTES[4];
    BYTES[0] = KB_CMD_LOCK;
    BYTES[1] = POSITION;
    BYTES[2] = CODE;
    BYTES[3] = ATRI;
    return RUN_COMMAND(BYTES, ERRORS, 4, -5);
}

UINT16 READONEKEY(void) { return BIOS_KBD_READ(); }
