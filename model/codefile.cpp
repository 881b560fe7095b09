/* The code file: sections 1 (a KEYSTRU per key), 2 (a KEYSTRU per key-lock position)
 * and 3 (per key: bytes 0..17 of its key-string slot, then its display text).
 *
 * Saving never puts the only good copy at risk: the layout goes into a work file in
 * the same directory, and the old file is replaced only once every byte is written
 * and the work file closed. */
#include "model/codefile.h"

#include "capture/codetables.h"
#include "model/layout.h"
#include "platform/pc.h"

#define SECTION3_ENTRY (CODEFILE_SLOT + REALSTR_SIZE)

/* Room for a directory part of FILENAME's size and a work name. */
#define WORKNAME_SIZE 96

/* ---- saving ----------------------------------------------------------------- */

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

/* Work file EXT ("$$$" the new layout, "$$B" the old file meanwhile) beside FILE, an
 * 8.3 name that is not FILE's own: 0, or -1 when the name does not fit. */
static INT16 WORK_NAME(char *OUT, const char *FILE, const char *EXT) {
    static const char *const STEMS[2] = {"KBPROG", "KBPROG2"};
    INT16 DIR = DIR_LENGTH(FILE);
    INT16 S;
    for (S = 0; S < 2; S++) {
        if (DIR + 16 > WORKNAME_SIZE) return -1;
        memcpy(OUT, FILE, (size_t)DIR);
        snprintf(OUT + DIR, (size_t)(WORKNAME_SIZE - DIR), "%s.%s", STEMS[S], EXT);
        if (!SAME_NAME(FILE + DIR, OUT + DIR)) return 0;
    }
    return -1;
}

/* Writes N bytes; 0 when all of them went out. */
static INT16 PUT(INT16 H, const void *BUF, UINT16 N) { return DOS_WRITE(H, BUF, N) == (INT16)N ? 0 : -1; }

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

/* 1 when NAME can be opened as a file in MODE. */
static INT16 CAN_OPEN(const char *NAME, UINT8 MODE) {
    INT16 H = DOS_OPEN(NAME, MODE);
    if (H < 0) return 0;
    DOS_CLOSE(H);
    return 1;
}

/* Puts the complete work file TEMP in FILE's place. The old FILE is moved aside to
 * OLD first and brought back when the new one cannot take its name. */
static INT16 REPLACE(const char *TEMP, const char *OLD, const char *FILE) {
    INT16 HAD_FILE = CAN_OPEN(FILE, DOS_OPEN_READ);
    if (HAD_FILE) {
        DOS_DELETE(OLD); /* left over from an interrupted save */
        if (DOS_RENAME(FILE, OLD) != 0) return -1;
    }
    if (DOS_RENAME(TEMP, FILE) != 0) {
        if (HAD_FILE) DOS_RENAME(OLD, FILE);
        return -1;
    }
    if (HAD_FILE) DOS_DELETE(OLD);
    return 0;
}

INT16 WRITE_KEY(const char *FILE) {
    char TEMP[WORKNAME_SIZE], OLD[WORKNAME_SIZE];
    INT16 H, OK;
    if (WORK_NAME(TEMP, FILE, "$$$") != 0 || WORK_NAME(OLD, FILE, "$$B") != 0) return -1;
    /* A file that may not be written is not replaced either. */
    if (CAN_OPEN(FILE, DOS_OPEN_READ) && !CAN_OPEN(FILE, DOS_OPEN_READWRITE)) return -1;
    H = DOS_CREATE(TEMP);
    if (H < 0) return -1;
    OK = PUT_LAYOUT(H) == 0;
    if (DOS_CLOSE(H) != 0) OK = 0;
    if (OK && REPLACE(TEMP, OLD, FILE) == 0) return 0;
    DOS_DELETE(TEMP);
    return -1;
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

/* The three sections from the open file H, as far as it goes. */
static void GET_LAYOUT(INT16 H) {
    INT16 I;
    for (I = 0; I < NKEYS; I++)
        if (GET_RECORD(H, SYMBL[I], &FKYCODE[I], &KEYATRI[I]) != 0) return;
    for (I = 0; I < LOCK_POSITIONS; I++)
        if (GET_RECORD(H, LSYMBOL[I], &LKYCODE[I], &LKEYATRI[I]) != 0) return;
    for (I = 0; I < NKEYS; I++)
        if (GET_SLOT(H, I) != 0) return;
}

INT16 READ_KEY(const char *FILE) {
    INT16 H;
    SET_RIGHTARROW(); /* the 120-key builds' right-arrow names, also when the open fails */
    H = DOS_OPEN(FILE, DOS_OPEN_READ);
    if (H < 0) return -1;
    GET_LAYOUT(H);
    DOS_CLOSE(H);
    return 0;
}
