/* The history of changes to the layout; see history.h. */
#include "model/history.h"

static HISTREC RING[HISTORY_DEPTH];
static HISTREC NOTED;            /* the definition noted, not yet kept */
static INT16 FIRST = 0;          /* ring index of the oldest change */
static INT16 COUNT = 0;
/* The number of changes at which the layout is the one in its file; -1 when no such
 * point is left. */
static INT16 SAVED_AT = 0;

void HISTORY_NOTE_KEY(INT16 WHAT, INT16 K, INT16 SLOT) {
    memset(&NOTED, 0, sizeof NOTED);
    if (K < 0 || K >= NKEYS) K = 0;
    NOTED.WHAT = (UINT8)WHAT;
    NOTED.INDEX = (UINT8)K;
    NOTED.CODE = FKYCODE[K];
    NOTED.ATRI = KEYATRI[K];
    memcpy(NOTED.SYMB, SYMBL[K], SYMBOL_SIZE);
    NOTED.SLOT = HISTORY_NO_SLOT;
    if (SLOT >= 0 && SLOT < NKEYS) {
        NOTED.SLOT = (UINT8)SLOT;
        memcpy(NOTED.SLOTBYTES, KEYSTR[SLOT], KEYSTR_SIZE);
        memcpy(NOTED.REAL, KREALSTR[SLOT], REALSTR_SIZE);
    }
}

void HISTORY_NOTE_LOCK(INT16 WHAT, INT16 J) {
    memset(&NOTED, 0, sizeof NOTED);
    if (J < 0 || J >= LOCK_POSITIONS) J = 0;
    NOTED.WHAT = (UINT8)WHAT;
    NOTED.LOCK = 1;
    NOTED.INDEX = (UINT8)J;
    NOTED.CODE = LKYCODE[J];
    NOTED.ATRI = LKEYATRI[J];
    memcpy(NOTED.SYMB, LSYMBOL[J], SYMBOL_SIZE);
    NOTED.SLOT = HISTORY_NO_SLOT;
}

void HISTORY_KEEP(void) {
    /* A save point among changes taken back is gone with them. */
    if (SAVED_AT > COUNT) SAVED_AT = -1;
    if (COUNT == HISTORY_DEPTH) {
        FIRST = (INT16)((FIRST + 1) % HISTORY_DEPTH);
        COUNT--;
        if (SAVED_AT >= 0) SAVED_AT--; /* -1 when it was the point before the oldest */
    }
    RING[(FIRST + COUNT) % HISTORY_DEPTH] = NOTED;
    COUNT++;
}

const HISTREC *HISTORY_TAKE_BACK(void) {
    const HISTREC *R;
    if (COUNT == 0) return 0;
    COUNT--;
    R = &RING[(FIRST + COUNT) % HISTORY_DEPTH];
    if (R->LOCK) {
        LKYCODE[R->INDEX] = R->CODE;
        LKEYATRI[R->INDEX] = R->ATRI;
        memcpy(LSYMBOL[R->INDEX], R->SYMB, SYMBOL_SIZE);
    } else {
        FKYCODE[R->INDEX] = R->CODE;
        KEYATRI[R->INDEX] = R->ATRI;
        memcpy(SYMBL[R->INDEX], R->SYMB, SYMBOL_SIZE);
        if (R->SLOT != HISTORY_NO_SLOT) {
            memcpy(KEYSTR[R->SLOT], R->SLOTBYTES, KEYSTR_SIZE);
            memcpy(KREALSTR[R->SLOT], R->REAL, REALSTR_SIZE);
        }
    }
    HAS_EDIT = COUNT != SAVED_AT;
    return R;
}

INT16 HISTORY_COUNT(void) { return COUNT; }

void HISTORY_SAVED(void) { SAVED_AT = COUNT; }

void HISTORY_CLEAR(void) {
    FIRST = 0;
    COUNT = 0;
    SAVED_AT = HAS_EDIT ? -1 : 0;
}
