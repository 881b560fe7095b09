/* The code file: sections 1 (a KEYSTRU per key), 2 (a KEYSTRU per key-lock position)
 * and 3 (per key: bytes 0..17 of its key-string slot, then its display text).
 *
 * Saving never puts the only good copy at risk: the layout goes into a work file in
 * the same directory, and the old file is replaced only once every byte is written,
 * committed and the work file closed; where a new file cannot stand in for the old
 * one, the old bytes are copied first and the file is written in place behind a mark
 * (codefile.h). Reading first makes sure the file is a code file of this build and
 * can be read to its end, so a file that is not leaves the layout as it was. */
#include "model/codefile.h"

#include "model/layout.h"
#include "platform/pc.h"

#define SECTION3_ENTRY (CODEFILE_SLOT + REALSTR_SIZE)

/* ---- replacing a file safely ----------------------------------------------------- */

#define WORK_NAMES 100   /* KBPROG00 .. KBPROG99 */
#define NO_ROOM (-1)     /* NEW_WORK: nothing can be made in the folder */
#define ALL_TAKEN (-2)   /* NEW_WORK: every work name is taken (or none fits) */
#define COPY_CHUNK 512

/* Length of the directory part of FILE, up to and including its last '/', '\' or ':'. */
static INT16 DIR_LENGTH(const char *FILE) {
    INT16 I, N = 0;
    for (I = 0; FILE[I] != 0 && I < 0x7FFF; I++)
        if (FILE[I] == '/' || FILE[I] == '\\' || FILE[I] == ':') N = I + 1;
    return N;
}

/* NAME's letters equal WORD's, ignoring case. */
static INT16 SAME_NAME(const char *NAME, const char *WORD) {
    INT16 I;
    for (I = 0; WORD[I] != 0; I++)
        if (toupper((UINT8)NAME[I]) != toupper((UINT8)WORD[I])) return 0;
    return NAME[I] == 0;
}

/* Work name number N with extension EXT beside FILE: 0; 1 when it is FILE's own
 * name; -1 when it does not fit. */
static INT16 WORK_NAME(char *OUT, const char *FILE, const char *EXT, INT16 N) {
    INT16 DIR = DIR_LENGTH(FILE);
    if (DIR + 13 > WORKNAME_SIZE) return -1;
    memcpy(OUT, FILE, (size_t)DIR);
    snprintf(OUT + DIR, (size_t)(WORKNAME_SIZE - DIR), "KBPROG%02d.%s", N, EXT);
    return SAME_NAME(FILE + DIR, OUT + DIR) ? 1 : 0;
}

/* A file made new under the first free work name with extension EXT beside FILE,
 * its name into WORK: the handle, NO_ROOM or ALL_TAKEN. */
static INT16 NEW_WORK(const char *FILE, const char *EXT, char *WORK) {
    INT16 N, H, R;
    for (N = 0; N < WORK_NAMES; N++) {
        R = WORK_NAME(WORK, FILE, EXT, N);
        if (R < 0) break;
        if (R > 0) continue;
        H = DOS_CREATE_NEW(WORK);
        if (H >= 0) return H;
        if (DOS_GETATTR(WORK) < 0) return NO_ROOM; /* the name was free: nothing can be made there */
    }
    WORK[0] = 0;
    return ALL_TAKEN;
}

/* 1 when NAME can be opened as a file in MODE. */
static INT16 CAN_OPEN(const char *NAME, UINT8 MODE) {
    INT16 H = DOS_OPEN(NAME, MODE);
    if (H < 0) return 0;
    DOS_CLOSE(H);
    return 1;
}

INT16 MAY_REPLACE(const char *FILE) {
    INT16 ATTR = DOS_GETATTR(FILE);
    if (ATTR < 0) return 1;
    if (ATTR & (DOS_ATTR_READONLY | DOS_ATTR_DIRECTORY | DOS_ATTR_DEVICE)) return 0;
    return CAN_OPEN(FILE, DOS_OPEN_READWRITE);
}

/* Writes N bytes; 0 when all of them went out. */
static INT16 PUT(INT16 H, const void *BUF, UINT16 N) { return DOS_WRITE(H, BUF, N) == (INT16)N ? 0 : -1; }

/* Everything from FROM's position to its end goes to TO's position, TO is cut
 * there and committed: 0, or -1. */
static INT16 COPY_REST(INT16 FROM, INT16 TO) {
    UINT8 BUF[COPY_CHUNK];
    INT16 N;
    while ((N = DOS_READ(FROM, BUF, COPY_CHUNK)) > 0)
        if (PUT(TO, BUF, (UINT16)N) != 0) return -1;
    if (N < 0 || DOS_WRITE(TO, BUF, 0) != 0) return -1;
    return DOS_COMMIT(TO);
}

/* A copy of FILE's bytes under a free KBPROGnn.$$B beside it, its name into COPY;
 * "" when none can be made. */
static void KEEP_COPY(const char *FILE, char *COPY) {
    INT16 FROM, TO = NEW_WORK(FILE, "$$B", COPY), GOOD;
    if (TO < 0) {
        COPY[0] = 0;
        return;
    }
    FROM = DOS_OPEN(FILE, DOS_OPEN_READ);
    GOOD = FROM >= 0 && COPY_REST(FROM, TO) == 0;
    if (FROM >= 0) DOS_CLOSE(FROM);
    if (DOS_CLOSE(TO) != 0) GOOD = 0;
    if (!GOOD) {
        DOS_DELETE(COPY);
        COPY[0] = 0;
    }
}

/* The old bytes back into the file from its copy: 0, or -1. */
static INT16 PUT_BACK(SAFE_FILE *S) {
    INT16 FROM = DOS_OPEN(S->WORK, DOS_OPEN_READ), R = -1;
    if (FROM < 0) return -1;
    if (DOS_SEEK(S->H, 0, DOS_SEEK_SET) == 0) R = COPY_REST(FROM, S->H);
    DOS_CLOSE(FROM);
    return R;
}

/* The write in place of S->FILE: its copy, the mark after its end, H at its start. */
static INT16 OPEN_IN_PLACE(SAFE_FILE *S) {
    static const UINT8 MARK = 0; /* no code file ends in it: its end is padding or nothing */
    INT32 END;
    KEEP_COPY(S->FILE, S->WORK);
    S->H = DOS_OPEN(S->FILE, DOS_OPEN_READWRITE);
    if (S->H >= 0) {
        END = DOS_SEEK(S->H, 0, DOS_SEEK_END);
        if (END >= 0 && PUT(S->H, &MARK, 1) == 0 && DOS_COMMIT(S->H) == 0 && DOS_SEEK(S->H, 0, DOS_SEEK_SET) == 0) {
            S->IN_PLACE = 1;
            return S->H;
        }
        /* Nothing of the old bytes is changed yet: the mark is cut again. */
        if (END >= 0 && DOS_SEEK(S->H, END, DOS_SEEK_SET) == END) DOS_WRITE(S->H, &MARK, 0);
        DOS_CLOSE(S->H);
    }
    if (S->WORK[0]) DOS_DELETE(S->WORK);
    return -1;
}

INT16 WORK_CREATE(const char *FILE, SAFE_FILE *S, INT16 HOW) {
    INT16 H, EXISTS;
    S->IN_PLACE = 0;
    S->WORK[0] = 0;
    if (!MAY_REPLACE(FILE)) return -1;
    if (HOW == SAFE_NEW) {
        COPY_TEXT(S->FILE, WORKNAME_SIZE, FILE, 0x7FFF);
        H = NEW_WORK(S->FILE, "$$$", S->WORK);
        return S->H = H < 0 ? -1 : H;
    }
    if (DOS_FOLLOW_LINK(FILE, S->FILE, WORKNAME_SIZE) != 0) return -1;
    EXISTS = DOS_GETATTR(S->FILE) >= 0;
    H = NEW_WORK(S->FILE, "$$$", S->WORK);
    if (H >= 0) {
        if (DOS_TAKE_OVER(H, S->FILE) == 0) return S->H = H;
        /* A new file would not be this one (other names, another owner). */
        DOS_CLOSE(H);
        DOS_DELETE(S->WORK);
    } else if (H == ALL_TAKEN || !EXISTS) {
        return -1; /* (a folder with a hundred work files in it is looked at by its user first) */
    }
    return OPEN_IN_PLACE(S);
}

/* Puts the complete work file WORK in FILE's place. An old FILE is moved aside to a
 * free name first (a rename never replaces a name that exists) and brought back when
 * the new one cannot take its name. */
static INT16 REPLACE(const char *WORK, const char *FILE) {
    char OLD[WORKNAME_SIZE];
    INT16 HAD_FILE = DOS_GETATTR(FILE) >= 0, N, R;
    if (HAD_FILE) {
        for (N = 0;; N++) {
            if (N == WORK_NAMES) return -1;
            R = WORK_NAME(OLD, FILE, "$$B", N);
            if (R < 0) return -1;
            if (R > 0) continue;
            if (DOS_RENAME(FILE, OLD) == 0) break;
            if (DOS_GETATTR(OLD) < 0) return -1; /* the name was free: FILE cannot be moved */
        }
    }
    if (DOS_RENAME(WORK, FILE) != 0) {
        if (HAD_FILE) DOS_RENAME(OLD, FILE);
        return -1;
    }
    if (HAD_FILE) DOS_DELETE(OLD);
    return 0;
}

INT16 WORK_FINISH(SAFE_FILE *S, INT16 GOOD) {
    if (S->IN_PLACE) {
        /* The end cut where the new bytes end, the mark and any older rest with it. */
        if (GOOD && (DOS_WRITE(S->H, S->FILE, 0) != 0 || DOS_COMMIT(S->H) != 0)) GOOD = 0;
        if (!GOOD && S->WORK[0] && PUT_BACK(S) != 0) S->WORK[0] = 0; /* the copy stays: the old bytes are there */
        if (DOS_CLOSE(S->H) != 0) GOOD = 0;
        if (S->WORK[0]) DOS_DELETE(S->WORK);
        return GOOD ? 0 : -1;
    }
    if (DOS_COMMIT(S->H) != 0) GOOD = 0;
    if (DOS_CLOSE(S->H) != 0) GOOD = 0;
    if (GOOD && REPLACE(S->WORK, S->FILE) == 0) return 0;
    DOS_DELETE(S->WORK);
    return -1;
}

/* ---- saving ----------------------------------------------------------------- */

/* A KEYSTRU of symbol S, code and attribute; the bytes after the symbol zero. */
static INT16 PUT_RECORD(INT16 H, const char *S, UINT8 CODE, UINT8 ATTR) {
    UINT8 REC[CODEFILE_RECORD];
    COPY_TEXT((char *)REC, SYMBOL_SIZE, S, SYMBOL_SIZE);
    REC[13] = CODE;
    REC[14] = ATTR;
    return PUT(H, REC, CODEFILE_RECORD);
}

/* The section 3 entry of key index I: the string and its zero byte, zeros after it,
 * the in-use byte, the display text and zeros after it. */
static INT16 PUT_SLOT(INT16 H, INT16 I) {
    UINT8 ENTRY[SECTION3_ENTRY];
    COPY_TEXT((char *)ENTRY, KEYSTR_CODES, (const char *)KEYSTR[I], KEYSTR_CODES);
    ENTRY[KEYSTR_INUSE] = KEYSTR[I][KEYSTR_INUSE];
    COPY_TEXT((char *)ENTRY + CODEFILE_SLOT, REALSTR_SIZE, KREALSTR[I], REALSTR_SIZE);
    return PUT(H, ENTRY, SECTION3_ENTRY);
}

/* The three sections into the open file H: 0, or -1 at the first short write. */
static INT16 PUT_LAYOUT(INT16 H) {
    INT16 I;
    for (I = 0; I < NKEYS; I++)
        if (PUT_RECORD(H, SYMBL[I], FKYCODE[I], KEYATRI[I]) != 0) return -1;
    for (I = 0; I < LOCK_POSITIONS; I++)
        if (PUT_RECORD(H, LSYMBOL[I], LKYCODE[I], LKEYATRI[I]) != 0) return -1;
    for (I = 0; I < NKEYS; I++)
        if (PUT_SLOT(H, I) != 0) return -1;
    return 0;
}

INT16 WRITE_KEY(const char *FILE) {
    SAFE_FILE S;
    if (WORK_CREATE(FILE, &S, SAFE_KEEP) < 0) return -1;
    return WORK_FINISH(&S, PUT_LAYOUT(S.H) == 0);
}

/* ---- reading ---------------------------------------------------------------- */

/* Reads exactly N bytes; 0, or -1 when the file ended (or failed) first. */
static INT16 GET(INT16 H, void *BUF, UINT16 N) { return DOS_READ(H, BUF, N) == (INT16)N ? 0 : -1; }

/* One KEYSTRU into symbol S, code and attribute; nothing changed when the file ends
 * inside it. */
static INT16 GET_RECORD(INT16 H, char *S, UINT8 *CODE, UINT8 *ATTR) {
    UINT8 REC[CODEFILE_RECORD];
    if (GET(H, REC, CODEFILE_RECORD) != 0) return -1;
    COPY_TEXT(S, SYMBOL_SIZE, (const char *)REC, SYMBOL_SIZE);
    *CODE = REC[13];
    *ATTR = REC[14];
    return 0;
}

/* The section 3 entry of key index I: the 18 slot bytes, then the display text; a
 * string or text without its zero byte is cut to what the model holds (16 codes, 79
 * characters). Nothing changed when the file ends inside the entry. */
static INT16 GET_SLOT(INT16 H, INT16 I) {
    UINT8 ENTRY[SECTION3_ENTRY];
    if (GET(H, ENTRY, SECTION3_ENTRY) != 0) return -1;
    COPY_TEXT((char *)KEYSTR[I], KEYSTR_CODES, (const char *)ENTRY, KEYSTR_CODES);
    KEYSTR[I][KEYSTR_INUSE] = ENTRY[KEYSTR_INUSE];
    COPY_TEXT(KREALSTR[I], REALSTR_SIZE, (const char *)ENTRY + CODEFILE_SLOT, REALSTR_SIZE);
    return 0;
}

/* The three sections from the open file H: 0, or -1 when it ended first. */
static INT16 GET_LAYOUT(INT16 H) {
    INT16 I;
    for (I = 0; I < NKEYS; I++)
        if (GET_RECORD(H, SYMBL[I], &FKYCODE[I], &KEYATRI[I]) != 0) return -1;
    for (I = 0; I < LOCK_POSITIONS; I++)
        if (GET_RECORD(H, LSYMBOL[I], &LKYCODE[I], &LKEYATRI[I]) != 0) return -1;
    for (I = 0; I < NKEYS; I++)
        if (GET_SLOT(H, I) != 0) return -1;
    return 0;
}

/* 0 when the open file H holds this build's layout, followed by nothing or by
 * padding only, and all of the layout can be read (H is at its start again);
 * CODEFILE_WRONG_SIZE when it does not, CODEFILE_UNREADABLE when a seek or read
 * fails. */
static INT16 CHECK_CODEFILE(INT16 H) {
    UINT8 BUF[COPY_CHUNK];
    INT32 END = DOS_SEEK(H, 0, DOS_SEEK_END), EXTRA = END - CODEFILE_SIZE(NKEYS), LEFT = CODEFILE_SIZE(NKEYS);
    INT16 I, N;
    if (END < 0) return CODEFILE_UNREADABLE;
    if (EXTRA < 0 || EXTRA > CODEFILE_PAD_MAX) return CODEFILE_WRONG_SIZE;
    if (DOS_SEEK(H, CODEFILE_SIZE(NKEYS), DOS_SEEK_SET) < 0) return CODEFILE_UNREADABLE;
    while (EXTRA > 0) {
        N = (INT16)(EXTRA < (INT32)sizeof BUF ? EXTRA : (INT32)sizeof BUF);
        if (DOS_READ(H, BUF, (UINT16)N) != N) return CODEFILE_UNREADABLE;
        for (I = 0; I < N; I++)
            if (BUF[I] != CODEFILE_PAD) return CODEFILE_WRONG_SIZE;
        EXTRA -= N;
    }
    /* The layout's bytes are read once, so that a read that fails finds the model
     * untouched. */
    if (DOS_SEEK(H, 0, DOS_SEEK_SET) != 0) return CODEFILE_UNREADABLE;
    while (LEFT > 0) {
        N = (INT16)(LEFT < COPY_CHUNK ? LEFT : COPY_CHUNK);
        if (GET(H, BUF, (UINT16)N) != 0) return CODEFILE_UNREADABLE;
        LEFT -= N;
    }
    return DOS_SEEK(H, 0, DOS_SEEK_SET) == 0 ? 0 : CODEFILE_UNREADABLE;
}

INT16 READ_KEY(const char *FILE) {
    INT16 H, RESULT;
    H = DOS_OPEN(FILE, DOS_OPEN_READ);
    if (H < 0) return CODEFILE_NOT_FOUND;
    RESULT = CHECK_CODEFILE(H);
    if (RESULT == 0 && GET_LAYOUT(H) != 0) RESULT = CODEFILE_TORN;
    DOS_CLOSE(H);
    return RESULT;
}

/* ---- after a save cut short --------------------------------------------------- */

/* 1 when NAME is a whole code file of this build. */
static INT16 WHOLE_CODEFILE(const char *NAME) {
    INT16 H = DOS_OPEN(NAME, DOS_OPEN_READ), R;
    if (H < 0) return 0;
    R = CHECK_CODEFILE(H) == 0;
    DOS_CLOSE(H);
    return R;
}

INT16 FIND_LEFT_BEHIND(const char *FILE, char *OUT, INT16 SIZE) {
    static const char *const EXTS[2] = {"$$$", "$$B"};
    char REAL[WORKNAME_SIZE], WORK[WORKNAME_SIZE];
    INT16 E, N;
    if (DOS_FOLLOW_LINK(FILE, REAL, WORKNAME_SIZE) != 0) return 0;
    for (E = 0; E < 2; E++)
        for (N = 0; N < WORK_NAMES; N++)
            if (WORK_NAME(WORK, REAL, EXTS[E], N) == 0 && WHOLE_CODEFILE(WORK)) {
                COPY_TEXT(OUT, SIZE, WORK, WORKNAME_SIZE);
                return 1;
            }
    return 0;
}
