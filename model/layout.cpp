/* The layout model's arrays and fields, their program-start values, the matrix code
 * lookup and the active configuration. */
#include "model/layout.h"

#include "model/history.h"

// Holds the one layout in memory and fills it from the active configuration. USE_CONFIG sets
// KBCFG, then INIT_LAYOUT has DEFAULT_LAYOUT load the definitions before it resets options, file
// name and history. KBCFG is null until then and is read unchecked, so USE_CONFIG must come first.
const KBCONFIG *KBCFG = 0;

char SYMBL[MAXKEYS][SYMBOL_SIZE];
UINT8 FKYCODE[MAXKEYS];
UINT8 KEYATRI[MAXKEYS];
UINT8 DEFINEKEY[MAXKEYS];
UINT8 KEYSTR[MAXKEYS][KEYSTR_SIZE];
char KREALSTR[MAXKEYS][REALSTR_SIZE];

char LSYMBOL[LOCK_ENTRIES][SYMBOL_SIZE];
UINT8 LKYCODE[LOCK_ENTRIES];
UINT8 LKEYATRI[LOCK_ENTRIES];
UINT8 LDEFKEY[LOCK_ENTRIES];

INT16 REPEAT = 0;
INT16 CLICK = 1;
INT16 EXTKB = 1;
INT16 MODEKEY = 0;
INT16 KDELAY = 1;

char FILENAME[FILENAME_SIZE];
char KBTYPE_STR[100];
INT16 HAS_EDIT = 0;
INT16 NOW_TEXT = 0;
char KLOCK[LOCK_ENTRIES][5];
char KEYSTRS[30];

void COPY_TEXT(char *D, INT16 DSIZE, const char *S, INT16 SSIZE) {
    INT16 N = 0;
    if (DSIZE <= 0) return;
    while (N < DSIZE - 1 && N < SSIZE && S[N] != 0) {
        D[N] = S[N];
        N++;
    }
    // N is at most DSIZE - 1 here, so at least one zero is written: "abcdef" into 5 bytes gives
    // "abcd" and a zero.
    memset(D + N, 0, (size_t)(DSIZE - N));
}

INT16 TEXT_LEN(const char *S, INT16 MAX) {
    INT16 N = 0;
    while (N < MAX && S[N] != 0) N++;
    return N;
}

/* Largest text a C string constant of the configuration may give (its own zero). */
#define CONST_TEXT 0x7FFF

void DEFAULT_LAYOUT(void) {
    INT16 I;
    INT16 N = NKEYS;

    // The configuration's tables have only N entries, so the whole arrays are cleared first: with
    // 78 keys, entries 78..127 end up zero.
    memset(DEFINEKEY, 0, sizeof DEFINEKEY);
    memset(FKYCODE, 0, sizeof FKYCODE);
    memset(KEYATRI, 0, sizeof KEYATRI);
    memcpy(DEFINEKEY, KBCFG->DEFINEKEY, (size_t)N);
    memcpy(FKYCODE, KBCFG->FKYCODE, (size_t)N);
    memcpy(KEYATRI, KBCFG->KEYATRI, (size_t)N);
    memset(SYMBL, 0, sizeof SYMBL);
    memset(KEYSTR, 0, sizeof KEYSTR);
    memset(KREALSTR, 0, sizeof KREALSTR);

    memcpy(LDEFKEY, KBCFG->LDEFKEY, LOCK_ENTRIES);
    memcpy(LKYCODE, KBCFG->LKYCODE, LOCK_ENTRIES);
    memcpy(LKEYATRI, KBCFG->LKEYATRI, LOCK_ENTRIES);
    memset(LSYMBOL, 0, sizeof LSYMBOL);
    for (I = 0; I < LOCK_ENTRIES; I++)
        COPY_TEXT(KLOCK[I], sizeof KLOCK[I], KBCFG->KLOCK[I], sizeof KBCFG->KLOCK[I]);
    COPY_TEXT(KEYSTRS, sizeof KEYSTRS, KBCFG->KEYSTRS, CONST_TEXT);
}

void INIT_LAYOUT(void) {
    DEFAULT_LAYOUT();
    REPEAT = 0;
    CLICK = 1;
    EXTKB = 1;
    MODEKEY = 0;
    KDELAY = 1;

    COPY_TEXT(FILENAME, sizeof FILENAME, KBCFG->DEFFILE, CONST_TEXT);
    memset(KBTYPE_STR, 0, sizeof KBTYPE_STR);
    HAS_EDIT = 0;
    NOW_TEXT = 0;
    // Must follow HAS_EDIT = 0: HISTORY_CLEAR reads it to decide whether the empty history counts
    // as saved.
    HISTORY_CLEAR();
}

void USE_CONFIG(const KBCONFIG *CFG) {
    KBCFG = CFG;
    INIT_LAYOUT();
}

INT16 K128KNO(INT16 WHICH) { return KBCFG->MATRIXTBL[WHICH]; }

// NULLKEY_ATRI (129) lies above the largest N (128), so no null key passes as a key string.
INT16 IS_KEYSTR_KEY(INT16 I) { return FKYCODE[I] == 0 && KEYATRI[I] >= 1 && KEYATRI[I] <= NKEYS; }

INT16 IS_NULL_KEY(INT16 I) { return FKYCODE[I] == 0 && KEYATRI[I] == NULLKEY_ATRI; }
