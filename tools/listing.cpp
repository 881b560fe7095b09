/* The layout listing. Every table line is built in DOT, every cell's text in CC;
 * both are bounded to LISTING_LINE bytes. Symbols and display texts come from code
 * files that may hold anything, so their lengths are always taken within their
 * arrays. */
#include "tools/listing.h"

#include "capture/codetables.h"
#include "model/codefile.h"
#include "model/config.h"
#include "model/layout.h"
#include "platform/pc.h"

/* Frame characters of code page 437. */
int NW = 0xDA;       /* top left corner */
int NEAST = 0xBF;    /* top right corner */
int SW = 0xC0;       /* bottom left corner */
int SE = 0xD9;       /* bottom right corner */
int HUP = 0xC4;      /* line in the top border */
int HDOWN = 0xC4;    /* line in the bottom border and separators */
int VLEFT = 0xB3;    /* cell wall */
int CENTER = 0xC5;   /* crossing in a separator */
int BARDOWN = 0xC2;  /* wall joint in the top border */
int BARUP = 0xC1;    /* wall joint in the bottom border */
int BARLEFT = 0xC3;  /* left end of a separator */
int BARRIGHT = 0xB4; /* right end of a separator */

char DOT[LISTING_LINE];
char CC[LISTING_LINE];

#define LOCK_CELLS 6
#define TEXT_MAX (LISTING_LINE - 1) /* characters a line or cell buffer holds */

static INT16 LIST_HANDLE;  /* the open listing file */
static INT16 LIST_FAILED;  /* 1 once a write went wrong */

/* Cell width of the listing: the 78-key grid has wider cells. */
static INT16 CELL_WIDTH(void) { return KBCFG->LIST_CELL; }

/* ---- building DOT ---- */

static INT16 DOT_LEN; /* characters in DOT */

static void DOT_CLEAR(void) {
    DOT_LEN = 0;
    DOT[0] = 0;
}

static void DOT_CHAR(int C) {
    if (DOT_LEN >= TEXT_MAX) return;
    DOT[DOT_LEN++] = (char)C;
    DOT[DOT_LEN] = 0;
}

static void DOT_TEXT(const char *S) {
    INT16 I;
    for (I = 0; I < TEXT_MAX && S[I] != 0; I++) DOT_CHAR(S[I]);
}

/* LEFT, then NUM cells of OFFSET times LINE each closed by JOINT; the last joint
 * becomes RIGHT. */
static void FRAME(int LEFT, int LINE, int JOINT, int RIGHT, INT16 NUM, INT16 OFFSET) {
    INT16 I, J;
    DOT_CLEAR();
    DOT_CHAR(LEFT);
    for (I = 0; I < NUM; I++) {
        for (J = 0; J < OFFSET; J++) DOT_CHAR(LINE);
        DOT_CHAR(JOINT);
    }
    if (NUM > 0) DOT[DOT_LEN - 1] = (char)RIGHT;
    else DOT_CHAR(RIGHT);
}

void HEAD(INT16 NUM, INT16 OFFSET) { FRAME(NW, HUP, BARDOWN, NEAST, NUM, OFFSET); }

void TAIL(INT16 NUM, INT16 OFFSET) { FRAME(SW, HDOWN, BARUP, SE, NUM, OFFSET); }

static void SEPARATOR(INT16 NUM, INT16 OFFSET) { FRAME(BARLEFT, HDOWN, CENTER, BARRIGHT, NUM, OFFSET); }

/* The text in CC fitted to OFFSET characters, then a wall, appended to DOT. */
static void DOT_CELL(INT16 OFFSET) {
    MAKE5(CC, OFFSET);
    DOT_TEXT(CC);
    DOT_CHAR(VLEFT);
}

void GETMIDDLE(INT16 COUNT, INT16 NUM, INT16 OFFSET) {
    INT16 I;
    DOT_CLEAR();
    DOT_CHAR(VLEFT);
    for (I = 0; I < NUM; I++) {
        snprintf(CC, LISTING_LINE, "%d", COUNT + I);
        DOT_CELL(OFFSET);
    }
}

/* ---- text routines ---- */

INT16 MAKE5(char *S, INT16 OFFSET) {
    INT16 OLD = TEXT_LEN(S, TEXT_MAX);
    INT16 N;
    if (OFFSET > TEXT_MAX) OFFSET = TEXT_MAX;
    if (OFFSET < 0) OFFSET = 0;
    for (N = OLD; N < OFFSET; N++) S[N] = ' ';
    S[OFFSET] = 0;
    return OLD;
}

void GETFIRST(char *T, const char *S) {
    INT16 L = TEXT_LEN(S, SYMBOL_SIZE - 1);
    INT16 N = 0, I;
    if (L == 1) {
        T[0] = ' ';
        T[1] = ' ';
        T[2] = S[0];
        T[3] = ' ';
        T[4] = ' ';
        T[5] = 0;
        return;
    }
    if (L == 2) {
        T[N++] = ' ';
        T[N++] = ' ';
    } else if (L == 3) {
        T[N++] = ' ';
    }
    for (I = 0; I < L && S[I] != ' '; I++) T[N++] = S[I];
    T[N] = 0;
}

void GETSECOND(char *T, const char *S) {
    INT16 L = TEXT_LEN(S, SYMBOL_SIZE - 1);
    INT16 I = 0, N = 0;
    while (I < L && S[I] != ' ') I++;
    if (I == L) {
        T[0] = ' ';
        T[1] = 0;
        return;
    }
    for (I++; I < L; I++) T[N++] = S[I];
    T[N] = 0;
}

/* ---- table lines ---- */

/* A symbol's first-word (WORD 0) or second-word (WORD 1) cell appended to DOT. */
static void SYMBOL_CELL(const char *SYM, INT16 WORD, INT16 OFFSET) {
    if (WORD == 0) GETFIRST(CC, SYM);
    else GETSECOND(CC, SYM);
    DOT_CELL(OFFSET);
}

/* The shift-state label of attribute ATRI into CC. */
static void SHIFT_LABEL(UINT8 ATRI) { COPY_TEXT(CC, LISTING_LINE, SHIFTSTR[ATRI & 7], sizeof SHIFTSTR[0]); }

/* The attribute cell of key index I into CC. */
static void KEY_ATTRIBUTE(INT16 I) {
    if (FKYCODE[I] != 0) SHIFT_LABEL(KEYATRI[I]);
    else if (KEYATRI[I] != NULLKEY_ATRI) snprintf(CC, LISTING_LINE, "%d", KEYATRI[I]);
    else CC[0] = 0;
}

/* 1 when the symbol SYM is the key-string symbol KEYSTRS. */
static INT16 IS_KEYSTRS(const char *SYM) {
    INT16 L = TEXT_LEN(SYM, SYMBOL_SIZE - 1);
    return L == TEXT_LEN(KEYSTRS, sizeof KEYSTRS) && memcmp(SYM, KEYSTRS, L) == 0;
}

/* The attribute cell of key-lock index J into CC. */
static void LOCK_ATTRIBUTE(INT16 J) {
    if (IS_KEYSTRS(LSYMBOL[J])) snprintf(CC, LISTING_LINE, "%d", LKEYATRI[J]);
    else SHIFT_LABEL(LKEYATRI[J]);
}

/* ---- the file ---- */

static void PUT(const char *S, INT16 N) {
    if (LIST_FAILED || N <= 0) return;
    if (DOS_WRITE(LIST_HANDLE, S, (UINT16)N) != N) LIST_FAILED = 1;
}

/* DOT and a line end. */
static void PUT_DOT_LINE(void) {
    PUT(DOT, TEXT_LEN(DOT, TEXT_MAX));
    PUT("\r\n", 2);
}

/* DOT as it is, no line end. */
static void PUT_DOT(void) { PUT(DOT, TEXT_LEN(DOT, TEXT_MAX)); }

static void PUT_RAW_DUMP(void) {
    INT16 I;
    for (I = 0; I < NKEYS; I++) {
        snprintf(DOT, LISTING_LINE, "%d %2x %2x", I, FKYCODE[I], KEYATRI[I]);
        PUT_DOT_LINE();
    }
}

static void PUT_KEY_TABLE(INT16 NC, INT16 NR, INT16 W) {
    INT16 R, C, I, WORD;
    HEAD(NC, W);
    PUT_DOT_LINE();
    for (R = 0; R < NR; R++) {
        GETMIDDLE(R * NC + 1, NC, W);
        PUT_DOT_LINE();
        for (WORD = 0; WORD < 2; WORD++) {
            DOT_CLEAR();
            DOT_CHAR(VLEFT);
            for (C = 0; C < NC; C++) {
                I = R * NC + C;
                SYMBOL_CELL(I < NKEYS ? SYMBL[I] : "", WORD, W);
            }
            PUT_DOT_LINE();
        }
        DOT_CLEAR();
        DOT_CHAR(VLEFT);
        for (C = 0; C < NC; C++) {
            I = R * NC + C;
            if (I < NKEYS) KEY_ATTRIBUTE(I);
            else CC[0] = 0;
            DOT_CELL(W);
        }
        PUT_DOT_LINE();
        if (R < NR - 1) {
            SEPARATOR(NC, W);
            PUT_DOT_LINE();
        }
    }
    TAIL(NC, W);
    PUT_DOT_LINE();
}

/* One line per key-string slot in use: its text, its first 16 bytes, and the code and
 * attribute of its key (in the 120-key builds also the key's matrix code + 1). Written
 * in three pieces, so that a long text is never cut. */
static void PUT_KEY_STRINGS(void) {
    INT16 A, B;
    for (A = 0; A < NKEYS; A++) {
        if (KEYSTR[A][KEYSTR_INUSE] == 0) continue;
        COPY_TEXT(CC, LISTING_LINE, KREALSTR[A], REALSTR_SIZE - 1);
        snprintf(DOT, LISTING_LINE, "Key string %d :%.79s%c", A + 1, CC, 9);
        PUT_DOT();
        DOT_CLEAR();
        for (B = 0; B < 16; B++) {
            snprintf(CC, LISTING_LINE, "%2x ", KEYSTR[A][B]);
            DOT_TEXT(CC);
        }
        PUT_DOT();
        if (KBCFG->LIST_MATRIX)
            snprintf(DOT, LISTING_LINE, "%4x %2x %2x", FKYCODE[A], KEYATRI[A], K120KNO(A) + 1);
        else
            snprintf(DOT, LISTING_LINE, "%4x %2x", FKYCODE[A], KEYATRI[A]);
        PUT_DOT_LINE();
    }
}

static void PUT_LOCK_TABLE(INT16 W) {
    INT16 J, WORD;
    HEAD(LOCK_CELLS, W);
    PUT_DOT_LINE();
    GETMIDDLE(1, LOCK_CELLS, W);
    PUT_DOT_LINE();
    for (WORD = 0; WORD < 2; WORD++) {
        DOT_CLEAR();
        DOT_CHAR(VLEFT);
        for (J = 0; J < LOCK_CELLS; J++) SYMBOL_CELL(LSYMBOL[J], WORD, W);
        PUT_DOT_LINE();
    }
    DOT_CLEAR();
    DOT_CHAR(VLEFT);
    for (J = 0; J < LOCK_CELLS; J++) {
        LOCK_ATTRIBUTE(J);
        DOT_CELL(W);
    }
    PUT_DOT_LINE();
    TAIL(LOCK_CELLS, W);
    PUT_DOT_LINE();
}

/* The listing goes into a work file and replaces NAME only when it is complete: a
 * failed run leaves the old listing as it was. */
INT16 DO_PRINT_TO(const char *NAME) {
    SAFE_FILE S;
    INT16 W = CELL_WIDTH();
    LIST_HANDLE = WORK_CREATE(NAME, &S, SAFE_NEW);
    if (LIST_HANDLE < 0) return -1;
    LIST_FAILED = 0;

    PUT_RAW_DUMP();
    snprintf(DOT, LISTING_LINE, "%d keys define ", NKEYS);
    PUT_DOT_LINE();
    PUT_KEY_TABLE(KBCFG->COLS, KBCFG->ROWS, W);
    PUT_KEY_STRINGS();
    snprintf(DOT, LISTING_LINE, "Key lock define");
    PUT_DOT_LINE();
    PUT_LOCK_TABLE(W);

    return WORK_FINISH(&S, !LIST_FAILED);
}

INT16 DO_PRINT_OF(const char *CODEFILE, const char *NAME) {
    if (DOS_SAME_FILE(CODEFILE, NAME)) return PRINT_OVER_CODEFILE;
    return DO_PRINT_TO(NAME);
}

INT16 DO_PRINT(void) { return DO_PRINT_OF(FILENAME, LISTING_FILE); }
