/* The programming commands over KBDCMD. */
#include "link/kbdcmds.h"

#include "link/kbdlink.h"

#define CMD_MAX_BYTES (3 + KB_STRING_BYTES)

/* A byte goes through when KBDCMD has it acknowledged and no answer since the
 * command began answered no byte sent: after one that did, the keyboard and the
 * program may count the command's bytes differently. */
static INT16 BYTE_TAKEN(UINT8 B) { return KBDCMD(B) && !(KYBFLG & KYBFLG_STRAY); }

/* The common frame: KYBISR1 hooked, BYTES sent in order until one fails (its entry of
 * ERRORS is the result), the closing 0xF4 sent whatever happened, KYBISR1 unhooked.
 * The command holds only when its closing byte went through too: otherwise the
 * keyboard may still be inside it, and the result is CLOSE_ERROR. A stray answer
 * seen after the closing byte's makes the result CLOSE_ERROR as well; KYBFLG_STRAY
 * stays set for the caller, who decides what the keyboard may hold now. */
static INT16 RUN_COMMAND(const UINT8 *BYTES, const INT8 *ERRORS, INT16 COUNT, INT16 CLOSE_ERROR) {
    INT16 I, RESULT = 0;
    HOOK_KYBISR1();
    KYBFLG &= (UINT8)~KYBFLG_STRAY;
    for (I = 0; I < COUNT; I++) {
        if (!BYTE_TAKEN(BYTES[I])) {
            RESULT = ERRORS[I];
            break;
        }
    }
    if (!BYTE_TAKEN(KB_CMD_ENABLE) && RESULT == 0) RESULT = CLOSE_ERROR;
    UNHOOK_KYBISR1();
    if ((KYBFLG & KYBFLG_STRAY) && RESULT == 0) RESULT = CLOSE_ERROR;
    return RESULT;
}

INT16 LATE_ANSWER(void) {
    INT16 CAME;
    HOOK_KYBISR1();
    KYBFLG &= (UINT8)~(KYBFLG_ACK | KYBFLG_RESEND | KYBFLG_STRAY);
    CAME = AWAIT_KYBFLG(KYBFLG_ACK | KYBFLG_RESEND, LATE_ANSWER_POLLS);
    UNHOOK_KYBISR1();
    return CAME;
}

INT16 START_PROG(UINT8 OPTIONS) {
    static const INT8 ERRORS[2] = {-1, -2};
    UINT8 BYTES[2];
    BYTES[0] = KB_CMD_OPTIONS;
    BYTES[1] = OPTIONS;
    return RUN_COMMAND(BYTES, ERRORS, 2, START_CLOSE_ERROR);
}

INT16 PROGRAM_WHO(UINT8 MATRIX, UINT8 CODE, UINT8 ATRI) {
    static const INT8 ERRORS[5] = {-1, -2, -3, -4, -5};
    UINT8 BYTES[5];
    BYTES[0] = KB_CMD_DEFINE;
    BYTES[1] = MATRIX;
    BYTES[2] = KB_CMD_KEYCODE;
    BYTES[3] = CODE;
    BYTES[4] = ATRI;
    return RUN_COMMAND(BYTES, ERRORS, 5, WHO_CLOSE_ERROR);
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
    return RUN_COMMAND(BYTES, ERRORS, N, STR_CLOSE_ERROR);
}

INT16 LOCK_PROG(UINT8 POSITION, UINT8 CODE, UINT8 ATRI) {
    static const INT8 ERRORS[4] = {-1, -2, -3, -4};
    UINT8 BYTES[4];
    BYTES[0] = KB_CMD_LOCK;
    BYTES[1] = POSITION;
    BYTES[2] = CODE;
    BYTES[3] = ATRI;
    return RUN_COMMAND(BYTES, ERRORS, 4, LOCK_CLOSE_ERROR);
}

UINT16 READONEKEY(void) { return BIOS_KBD_READ(); }
