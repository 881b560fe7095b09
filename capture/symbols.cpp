/* Symbols from legend codes, the default symbols and the reading of a code file with
 * the key names it completes, and the comparison of a captured key with the layout.
 *
 * A legend code (DEFINEKEY, LDEFKEY) is below 0x80 the character itself, 0xBE..0xE5
 * a name of BESTR and 0xF1..0xFC one of F1..F12. The codes between and above name
 * nothing and give the empty symbol, so that a bad legend never reads outside a
 * table.
 */
#include "capture/captured.h"
#include "capture/codetables.h"
#include "model/codefile.h"
#include "model/layout.h"

#define LEGEND_BE 0xBE   /* legend code of BESTR's first name */
#define LEGEND_F1 0xF1    /* legend code of F1 */

static void LEGEND_SYMBOL(UINT8 V) {
    SYMBOL[0] = 0;
    if (V < 0x80) {
        SYMBOL[0] = (char)V;
        SYMBOL[1] = 0;
    } else if (V > 0xEF) {
        if (V >= LEGEND_F1 && V - LEGEND_F1 < F_NAMES) SET_SYMBOL(F1STR[V - LEGEND_F1], sizeof F1STR[0]);
    } else if (V >= LEGEND_BE && V - LEGEND_BE < BESTR_NAMES) {
        SET_SYMBOL(BESTR[V - LEGEND_BE], NAME_SIZE);
    }
}

void GETSYMBOL(INT16 WHO) {
    SYMBOL[0] = 0;
    if (WHO >= 0 && WHO < MAXKEYS && KBCFG && WHO < KBCFG->KEYS) LEGEND_SYMBOL(DEFINEKEY[WHO]);
}

void GETLSYMBOL(INT16 WHO) {
    SYMBOL[0] = 0;
    if (WHO >= 0 && WHO < LOCK_POSITIONS) LEGEND_SYMBOL(LDEFKEY[WHO]);
}

void DEFAULT_SYMBOLS(void) {
    INT16 I;
    for (I = 0; I < NKEYS; I++) {
        GETSYMBOL(I);
        COPY_TEXT(SYMBL[I], SYMBOL_SIZE, SYMBOL, sizeof SYMBOL);
    }
    for (I = 0; I < LOCK_POSITIONS; I++) {
        GETLSYMBOL(I);
        COPY_TEXT(LSYMBOL[I], SYMBOL_SIZE, SYMBOL, sizeof SYMBOL);
    }
    for (I = 0; I < NKEYS; I++) KEYSTR[I][KEYSTR_INUSE] = 0;
}

INT16 READ_CODEFILE(const char *FILE) {
    SET_RIGHTARROW();
    return READ_KEY(FILE);
}

/* 1 when the text S equals the symbol SYM of SYMBOL_SIZE bytes. A symbol field with
 * no zero byte equals nothing. */
static INT16 SAME_SYMBOL(const char *S, const char *SYM) {
    INT16 I;
    for (I = 0; I < SYMBOL_SIZE; I++) {
        if (S[I] != SYM[I]) return 0;
        if (!S[I]) return 1;
    }
    return 0;
}

INT16 SEEKTBL(const char *S, UINT16 CODE, UINT16 ATRI, INT16 I) {
    if (!S || I < 0 || I >= MAXKEYS || !KBCFG || I >= KBCFG->KEYS) return -1;
    if (!SAME_SYMBOL(S, SYMBL[I])) return -1;
    if (FKYCODE[I] != (UINT8)CODE || KEYATRI[I] != (UINT8)ATRI) return -1;
    return I;
}

INT16 SEEKTBLK(const char *S, UINT16 CODE, UINT16 ATRI, INT16 I) {
    if (!S || I < 0 || I >= LOCK_POSITIONS) return -1;
    if (!SAME_SYMBOL(S, LSYMBOL[I])) return -1;
    if (LKYCODE[I] != (UINT8)CODE || LKEYATRI[I] != (UINT8)ATRI) return -1;
    return I;
}

/* Zero bytes are compared like any other character. The loop stops at the first
 * difference, so a text shorter than L is read only up to its zero byte as long as
 * the other text has no zero byte there. */
INT16 LSTRCMP(const char *S, const char *T, INT16 L) {
    INT16 I;
    for (I = 0; I < L; I++)
        if (S[I] != T[I]) return -1;
    return 0;
}
