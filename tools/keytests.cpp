/* Key test and key-lock test; see keytests.h. */
#include "tools/keytests.h"

#include "capture/capture.h"
#include "capture/codetables.h"
#include "capture/kybisr.h"
#include "editor/grid.h"
#include "model/layout.h"
#include "platform/pc.h"
#include "screen/draw.h"

INT16 TESTF[MAXKEYS];
INT16 ESCFLAG = 0;

void DO_BEEP(void) {
    OUTPORTB(SPEAKER_PORT, SPEAKER_ON);
    OUTPORTB(SPEAKER_PORT, SPEAKER_OFF);
}

/* TEXT (with N) alone on the upper status line. */
static void STATUS(const char *TEXT, INT16 N) {
    CHGCOLOR(PLAIN);
    BLANK(0, UPPER_LINE, LINE_CELLS);
    PRINTG(0, UPPER_LINE, TEXT, PROMPT_COLOR, (int)N);
}

static INT16 ALL_SEEN(INT16 COUNT) {
    for (INT16 I = 0; I < COUNT; I++)
        if (TESTF[I] != 1) return 0;
    return 1;
}

/* Both tests end with every entry seen: the message, two bells, any key. */
static void FINISHED(const char *TEXT) {
    STATUS(TEXT, 0);
    DOS_PUTS("\x07\x07");
    READKEY(CAPTURE_TEST);
    CHGCOLOR(PLAIN);
    BLANK(0, UPPER_LINE, LINE_CELLS);
}

/* The replacement service with the lock keys cleared and frozen, the labels off. */
static void TEST_START(void) {
    SHOW_ORIGN(CBL);
    STARTKYBISR();
    CLEARPP();
    CLEARLOCK();
    NOLOCK();
    TESTFLAG = 1;
}

static void TEST_END(void) {
    TESTFLAG = 0;
    HASLOCK();
    ENDKYBISR();
}

/* A capture that placed no key matches nothing and is not an Esc. */
static INT16 CAPTURED_NOTHING(void) { return KEYCODE == 0; }

/* Every entry of COUNT whose definition the captured key equals (SEEK): a click, its
 * cell inverted (REVERSE), its flag, its number on the upper status line. All are
 * marked, so the line shows the highest. */
static void MARK_MATCHES(INT16 COUNT, INT16 (*SEEK)(const char *, UINT16, UINT16, INT16), void (*REVERSE)(INT16),
                         const char *TEXT) {
    for (INT16 I = 0; I < COUNT; I++) {
        if (SEEK(SYMBOL, KEYCODE, ATRI, I) == -1) continue;
        DO_BEEP();
        REVERSE(I);
        TESTF[I] = 1;
        CLEARLOCK();
        STATUS(TEXT, (INT16)(I + 1));
    }
}

void DO_TESTK78(void) {
    INT16 I;
    for (I = 0; I < NKEYS; I++) TESTF[I] = 0;
    ESCFLAG = 0;
    TEST_START();
    TEXT_GOTO(1, 24);
    for (;;) {
        READKEY(CAPTURE_TEST);
        if (CAPTURED_NOTHING()) continue;
        MARK_MATCHES(NKEYS, SEEKTBL, REVERSE_CUR, "Key position %d   ");
        if (KEYCODE == ESC_CODE) {
            if (ESCFLAG == 1) break;
            ESCFLAG = 1;
        } else {
            ESCFLAG = 0;
        }
        if (ALL_SEEN(NKEYS)) {
            FINISHED("Test keys finish ! , press any key ");
            break;
        }
    }
    TEST_END();
}

void DO_TESTLOCK(void) {
    INT16 J;
    TEST_START();
    for (J = 0; J < LOCK_POSITIONS; J++) TESTF[J] = 0;
    for (;;) {
        READKEY(CAPTURE_COMBINATION);
        if (CAPTURED_NOTHING()) continue;
        MARK_MATCHES(LOCK_POSITIONS, SEEKTBLK, REVERSE_CURL, "Key lock position %d   ");
        if (KEYCODE == ESC_CODE) break;
        if (ALL_SEEN(LOCK_POSITIONS)) {
            FINISHED("Test key lock finished ! , press any key ");
            break;
        }
    }
    TEST_END();
}
