/* The programming run. */
#include "link/program.h"

#include "editor/draw.h"
#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "model/layout.h"

typedef INT16 (*DEFINE_FN)(UINT8 WHERE, UINT8 CODE, UINT8 ATRI);

UINT8 OPTIONS_BYTE(void) {
    UINT8 B = 0;
    if (CLICK == 0) B |= OPT_NOCLICK;
    if (REPEAT == 0) B |= OPT_NOREPEAT;
    if (MODEKEY == 0) B |= OPT_NOMODEKEY;
    if (EXTKB == 0) B |= OPT_NOEXTKB;
    return B;
}

/* Matrix code of key index I, from the lookup of the build's key count. */
static UINT8 MATRIX_OF(INT16 I) {
    INT16 M;
    if (NKEYS == 128) M = K128KNO(I);
    else if (NKEYS == 120) M = K120KNO(I);
    else M = K78KNO(I);
    return (UINT8)M;
}

/* Clearing a status line paints a bar in the background colour (the plain block
 * colour); in text mode it shows nothing, so nothing is written (the bar would land
 * off the text screen's memory anyway). */
static void CLEAR_STATUS(INT16 Y) {
    if (NOW_TEXT) return;
    CHGCOLOR(PLAIN);
    BLANK(0, Y, LINE_CELLS);
}

/* One key or key-lock position: sent, and after a failure reset and sent again, at
 * most PROGRAM_RETRIES times. The last result. */
static INT16 SEND_RETRYING(DEFINE_FN SEND, UINT8 WHERE, UINT8 CODE, UINT8 ATRI) {
    INT16 RETRY;
    INT16 R = SEND(WHERE, CODE, ATRI);
    for (RETRY = 0; R != 0 && RETRY < PROGRAM_RETRIES; RETRY++) {
        RESET_KEYBOARD();
        R = SEND(WHERE, CODE, ATRI);
    }
    return R;
}

INT16 DO_PROGRAM(void) {
    INT16 I, P, R;
    INT16 FAILURE = 0;
    UINT8 DELAY[2];

    CLEAR_STATUS(UPPER_LINE);
    CLEAR_STATUS(LOWER_LINE);
    PRINTG(0, UPPER_LINE, "Program .....      ", PROMPT_COLOR);

    START_PROG(OPTIONS_BYTE());

    for (I = 0; I < NKEYS; I++) {
        R = SEND_RETRYING(PROGRAM_WHO, MATRIX_OF(I), FKYCODE[I], KEYATRI[I]);
        if (R != 0) {
            PRINTG(0, LOWER_LINE, "Key error at = %d", PROMPT_COLOR, I + 1);
            FAILURE = R;
            break;
        }
        PRINTG(0, LOWER_LINE, "Key = %d", PROMPT_COLOR, I + 1);
        /* A code-0 key whose attribute names no slot (only a foreign file makes one)
         * sends no key string. */
        if (IS_KEYSTR_KEY(I)) PROGRAM_STR(KEYATRI[I], KEYSTR[KEYATRI[I] - 1]);
    }

    DELAY[0] = (UINT8)KDELAY;
    DELAY[1] = 0;
    PROGRAM_STR(KB_DELAY_STRING, DELAY);

    for (P = 1; P <= LOCK_POSITIONS; P++) {
        R = SEND_RETRYING(LOCK_PROG, (UINT8)P, LKYCODE[P - 1], LKEYATRI[P - 1]);
        if (R != 0) {
            PRINTG(0, LOWER_LINE, "Key error at = %d", PROMPT_COLOR, P);
            FAILURE = R;
            break;
        }
        PRINTG(0, LOWER_LINE, "Lock key = %d", PROMPT_COLOR, P);
    }

    RESET_KEYBOARD();

    if (FAILURE != 0) PRINTG(0, LOWER_LINE, "Error code %d", PROMPT_COLOR, FAILURE);
    else PRINTG(0, LOWER_LINE, "Program OK      ", PROMPT_COLOR);
    PAUSE_MS(PROGRAM_SHOW_MS);

    CLEAR_STATUS(UPPER_LINE);
    CLEAR_STATUS(LOWER_LINE);
    CLEAR_SHIFT();
    return FAILURE;
}
