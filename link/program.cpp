/* The programming run. */
#include "link/program.h"

#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "model/layout.h"
#include "screen/draw.h"

/* One part of a run (the options, a key, a key string, the delay record, a key-lock
 * position), sent by its command; WHICH is its key index or position. */
typedef INT16 (*PART_FN)(INT16 WHICH);

static UINT8 DELAY[2];  /* the delay record of the run */
static INT16 FAILURE;   /* the failure code the final line shows, 0: none */
static INT16 STOPPED;   /* no reset could be confirmed: nothing more is sent */
static INT16 ASTRAY;    /* the keyboard may hold what the program did not send */

static const char NOT_RESET[] = "Keyboard not reset: the rest not sent";

UINT8 OPTIONS_BYTE(void) {
    UINT8 B = 0;
    if (CLICK == 0) B |= OPT_NOCLICK;
    if (REPEAT == 0) B |= OPT_NOREPEAT;
    if (MODEKEY == 0) B |= OPT_NOMODEKEY;
    if (EXTKB == 0) B |= OPT_NOEXTKB;
    return B;
}

/* Matrix code of key index I: the low byte of the build's lookup. */
static UINT8 MATRIX_OF(INT16 I) { return (UINT8)K128KNO(I); }

/* Clearing a status line paints a bar in the background colour (the plain block
 * colour); in text mode it shows nothing, so nothing is written (the bar would land
 * off the text screen's memory anyway). */
static void CLEAR_STATUS(INT16 Y) {
    if (NOW_TEXT) return;
    CHGCOLOR(PLAIN);
    BLANK(0, Y, LINE_CELLS);
}

static INT16 SEND_OPTIONS(INT16 WHICH) {
    (void)WHICH;
    return START_PROG(OPTIONS_BYTE());
}

static INT16 SEND_KEY(INT16 I) { return PROGRAM_WHO(MATRIX_OF(I), FKYCODE[I], KEYATRI[I]); }

static INT16 SEND_KEYSTR(INT16 I) { return PROGRAM_STR(KEYATRI[I], KEYSTR[KEYATRI[I] - 1]); }

static INT16 SEND_DELAY(INT16 WHICH) {
    (void)WHICH;
    return PROGRAM_STR(KB_DELAY_STRING, DELAY);
}

static INT16 SEND_LOCK(INT16 P) { return LOCK_PROG((UINT8)P, LKYCODE[P - 1], LKEYATRI[P - 1]); }

/* The pass goes on only while the keyboard is known to be where the program thinks. */
static INT16 PASS_OVER(void) { return STOPPED || ASTRAY; }

/* One part: sent, and after a failure sent again, at most PROGRAM_RETRIES times, each
 * time after a reset that the keyboard confirmed; a retry into a keyboard whose state
 * is not known could be taken as the rest of the abandoned command. When no reset
 * can be confirmed the run stops there. A stray answer ends the part at once: the
 * keyboard may have taken its bytes otherwise than counted, and stored them in
 * another part. On a final failure the line TEXT (with NUMBER) goes on the lower
 * status line and the result becomes the run's failure code. The last result. */
static INT16 SEND_PART(PART_FN SEND, INT16 WHICH, const char *TEXT, INT16 NUMBER) {
    INT16 RETRY = 0;
    INT16 R;
    if (STOP_REQUESTED()) return PROGRAM_INTERRUPTED;
    for (;;) {
        R = SEND(WHICH);
        if (STOP_REQUESTED()) return PROGRAM_INTERRUPTED; /* the part in hand is closed; no line */
        if (KYBFLG & KYBFLG_STRAY) {
            ASTRAY = 1;
            FAILURE = R;
            return R;
        }
        if (R == 0 || RETRY == PROGRAM_RETRIES) break;
        if (!RESET_CONFIRMED()) {
            STOPPED = 1;
            break;
        }
        RETRY++;
    }
    if (STOP_REQUESTED()) return PROGRAM_INTERRUPTED; /* asked during a reset: no line */
    if (R != 0) {
        PRINTG(0, LOWER_LINE, TEXT, PROMPT_COLOR, NUMBER);
        FAILURE = R;
        if (STOPPED) PRINTG(0, LOWER_LINE, NOT_RESET, PROMPT_COLOR);
    }
    return R;
}

/* One pass through the whole layout. */
static void SEND_LAYOUT(void) {
    INT16 I, P;
    FAILURE = 0;
    ASTRAY = 0;
    KYBFLG &= (UINT8)~(KYBFLG_STRAY | KYBFLG_SELFTEST);

    SEND_PART(SEND_OPTIONS, 0, "Options error", 0);

    for (I = 0; I < NKEYS && !PASS_OVER(); I++) {
        if (SEND_PART(SEND_KEY, I, "Key error at = %d", I + 1) != 0 || PASS_OVER()) break;
        PRINTG(0, LOWER_LINE, "Key = %d", PROMPT_COLOR, I + 1);
        /* A code-0 key whose attribute names no slot (only a foreign file makes one)
         * sends no key string. */
        if (IS_KEYSTR_KEY(I)) SEND_PART(SEND_KEYSTR, I, "Key string error at = %d", I + 1);
    }

    DELAY[0] = (UINT8)KDELAY;
    DELAY[1] = 0;
    if (!PASS_OVER()) SEND_PART(SEND_DELAY, 0, "Delay error", 0);

    for (P = 1; P <= LOCK_POSITIONS && !PASS_OVER(); P++) {
        if (SEND_PART(SEND_LOCK, P, "Key error at = %d", P) != 0 || PASS_OVER()) break;
        PRINTG(0, LOWER_LINE, "Lock key = %d", PROMPT_COLOR, P);
    }

    if (PASS_OVER() || STOP_REQUESTED()) return;
    /* An answer still to come: the answers ran ahead of the bytes since some stray
     * one. A self-test result that no reset asked for: the keyboard may have started
     * afresh inside a command (or a left Shift key was released). */
    if (LATE_ANSWER() || (KYBFLG & KYBFLG_SELFTEST)) {
        ASTRAY = 1;
        if (FAILURE == 0) FAILURE = LOCK_CLOSE_ERROR;
    }
}

INT16 DO_PROGRAM(void) {
    STOPPED = 0;

    CLEAR_STATUS(UPPER_LINE);
    CLEAR_STATUS(LOWER_LINE);
    PRINTG(0, UPPER_LINE, "Program .....      ", PROMPT_COLOR);

    SEND_LAYOUT();
    /* Out of step: after a confirmed reset the whole layout once more, which must go
     * through without a stray answer. */
    if (ASTRAY && !STOP_REQUESTED()) {
        PRINTG(0, LOWER_LINE, "Keyboard out of step: all sent again", PROMPT_COLOR);
        if (RESET_CONFIRMED()) SEND_LAYOUT();
        else {
            STOPPED = 1;
            PRINTG(0, LOWER_LINE, NOT_RESET, PROMPT_COLOR);
        }
        if (ASTRAY) PRINTG(0, LOWER_LINE, "Keyboard out of step again", PROMPT_COLOR);
    }

    if (STOP_REQUESTED()) {
        /* Asked to stop: the keyboard is left at rest, between commands. */
        RESET_CONFIRMED();
        PRINTG(0, LOWER_LINE, "Program interrupted", PROMPT_COLOR);
        CLEAR_SHIFT();
        return PROGRAM_INTERRUPTED;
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
