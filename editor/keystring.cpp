/* The key-string field; see keystring.h. */
#include "editor/keystring.h"

#include "capture/capture.h"
#include "capture/codetables.h"
#include "capture/kybisr.h"
#include "editor/input.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "platform/pc.h"
#include "screen/draw.h"

UINT8 KCODE[KS_MAXCODES];
INT16 KEYCOUNT = 0;
char KSYMBOL[KS_MAXCODES][KS_SYMBOL_SIZE];
INT16 STRCOUNT = 0;
UINT8 SHIFTKCODE[KS_HELD];
INT16 SHIFTCOUNT = 0;

#define UNDERLINE_DY 6
#define PLACES 151            /* NORMCODE entries a code is looked up in */
#define NAME_PAUSE (0xF4 - 0xC0) /* NORMALSTR entries: the build's names of Pause ... */
#define NAME_PRTSC (0xF2 - 0xC0) /* ... and of Print Screen */
#define CODE_PADSLASH 0x4A

/* The room left: codes stored plus one release for every modifier held. */
static INT16 LIMIT;
static INT16 ROOM_FOR(INT16 NEED) { return (INT16)(KEYCOUNT + SHIFTCOUNT + NEED <= LIMIT); }

/* Appends a code and the symbol shown for it. */
static void TAKE(UINT8 CODE, const char *SYM) {
    INT16 N;
    if (KEYCOUNT >= LIMIT || STRCOUNT >= KS_MAXCODES) return;
    KCODE[KEYCOUNT++] = CODE;
    N = TEXT_LEN(SYM, SYMBOL_TEXT);
    if (N > KS_SYMBOL_SIZE - 1) N = KS_SYMBOL_SIZE - 1;
    memcpy(KSYMBOL[STRCOUNT], SYM, (size_t)N);
    KSYMBOL[STRCOUNT][N] = 0;
    STRCOUNT++;
}

/* ---- held modifiers ------------------------------------------------------------------ */

static INT16 HELD_AT(UINT8 PRESS) {
    for (INT16 I = 0; I < KS_HELD; I++)
        if (SHIFTKCODE[I] == PRESS) return I;
    return -1;
}

static void HOLD(UINT8 PRESS) {
    INT16 I = HELD_AT(KS_FREE);
    if (I < 0) return;
    SHIFTKCODE[I] = PRESS;
    SHIFTCOUNT++;
}

static void LET_GO(INT16 I) {
    SHIFTKCODE[I] = KS_FREE;
    SHIFTCOUNT--;
}

/* The release code of a press code, and back; 0 for any other code. */
static const UINT8 PRESSES[4] = {KS_SHIFT, KS_CTRL, KS_LALT, KS_RALT};
static const UINT8 RELEASES[4] = {KS_SHIFT_UP, KS_CTRL_UP, KS_LALT_UP, KS_RALT_UP};

static UINT8 RELEASE_OF(UINT8 PRESS) {
    for (INT16 I = 0; I < 4; I++)
        if (PRESSES[I] == PRESS) return RELEASES[I];
    return 0;
}

static UINT8 PRESS_OF(UINT8 RELEASE) {
    for (INT16 I = 0; I < 4; I++)
        if (RELEASES[I] == RELEASE) return PRESSES[I];
    return 0;
}

/* Shift or Ctrl: the second capture while held is the release. */
static void TOGGLE(UINT8 PRESS, const char *UP_SYMBOL) {
    INT16 I = HELD_AT(PRESS);
    if (I >= 0) {
        LET_GO(I);
        TAKE(RELEASE_OF(PRESS), UP_SYMBOL);
    } else if (ROOM_FOR(2) && HELD_AT(KS_FREE) >= 0) {
        HOLD(PRESS);
        TAKE(PRESS, SYMBOL);
    }
}

/* Alt: either side held makes this the release of that side; a press is the side
 * the capture saw. */
static void TOGGLE_ALT(void) {
    for (INT16 I = 0; I < KS_HELD; I++) {
        if (SHIFTKCODE[I] != KS_LALT && SHIFTKCODE[I] != KS_RALT) continue;
        UINT8 PRESS = SHIFTKCODE[I];
        LET_GO(I);
        TAKE(RELEASE_OF(PRESS), "A^BREAK");
        return;
    }
    if (ROOM_FOR(2) && HELD_AT(KS_FREE) >= 0) {
        UINT8 PRESS = (K101 & K101_RALT) ? KS_RALT : KS_LALT;
        HOLD(PRESS);
        TAKE(PRESS, SYMBOL);
    }
}

/* Removes the last key. A modifier's press or release taken back takes its effect on
 * the held modifiers back too, so that the finished string releases exactly what it
 * pressed. */
static void DELETE_LAST(void) {
    UINT8 CODE, PRESS;
    INT16 I;
    if (KEYCOUNT <= 0) return;
    CODE = KCODE[--KEYCOUNT];
    if (STRCOUNT > 0) STRCOUNT--;
    I = HELD_AT(CODE);
    if (RELEASE_OF(CODE) != 0 && I >= 0) {
        LET_GO(I);
        return;
    }
    PRESS = PRESS_OF(CODE);
    if (PRESS != 0) HOLD(PRESS);
}

/* ---- drawing ------------------------------------------------------------------------- */

/* The symbols from the first one on after which the rest fits the field. */
static INT16 FIRST_SHOWN(void) {
    INT16 FIRST = 0, TOTAL = 0, I;
    for (I = 0; I < STRCOUNT; I++) TOTAL = (INT16)(TOTAL + TEXT_LEN(KSYMBOL[I], KS_SYMBOL_SIZE));
    while (TOTAL > KS_FIELD_CELLS && FIRST < STRCOUNT) TOTAL = (INT16)(TOTAL - TEXT_LEN(KSYMBOL[FIRST++], KS_SYMBOL_SIZE));
    return FIRST;
}

/* The field with the symbols; the number of characters drawn. */
static INT16 DRAW_FIELD(INT16 X, INT16 Y) {
    INT16 L = 0;
    GFX_SETCOLOR(15);
    CHGCOLOR(FIELD_COLOR);
    BLANK(X, Y, KS_FIELD_CELLS);
    for (INT16 I = FIRST_SHOWN(); I < STRCOUNT; I++) {
        PRINTG((INT16)(X + CHAR_W * L), Y, "%s", PROMPT_COLOR, KSYMBOL[I]);
        L = (INT16)(L + TEXT_LEN(KSYMBOL[I], KS_SYMBOL_SIZE));
    }
    return L;
}

static void UNDERLINE(INT16 X, INT16 Y, INT16 L, INT16 MODE) {
    CUR_GO((INT16)(X + CHAR_W * L), (INT16)(X + CHAR_W * (L + 1)), (INT16)(Y + UNDERLINE_DY), MODE);
}

/* "Key count : %d %s" with every code in decimal, each after a blank. */
static void SHOW_COUNT(void) {
    char LIST[KS_MAXCODES * 4 + 1];
    INT16 AT = 0;
    LIST[0] = 0;
    for (INT16 I = 0; I < KEYCOUNT; I++)
        AT = (INT16)(AT + snprintf(LIST + AT, sizeof LIST - (size_t)AT, " %d", (int)KCODE[I]));
    GFX_SETCOLOR(15);
    CHGCOLOR(FIELD_COLOR);
    BLANK(0, LOWER_LINE, LINE_CELLS);
    PRINTG(0, LOWER_LINE, "Key count : %d %s", PROMPT_COLOR, (int)KEYCOUNT, LIST);
}

static void CLEAR_FIELD(INT16 X, INT16 Y) {
    CHGCOLOR(PLAIN);
    BLANK(0, LOWER_LINE, LINE_CELLS);
    BLANK(X, Y, KS_FIELD_CELLS);
}

/* The question on the lower status line; 1 when answered Y. */
static INT16 ASKED_YES(const char *QUESTION) {
    UINT8 C;
    CHGCOLOR(PLAIN);
    BLANK(0, LOWER_LINE, LINE_CELLS);
    PRINTG(0, LOWER_LINE, "%s", PROMPT_COLOR, QUESTION);
    while (!DOS_KBHIT()) {
    }
    C = DOS_GETCH();
    if (C == CH_EXTENDED) DOS_GETCH(); /* the second byte of an extended key */
    return (INT16)(C == 'y' || C == 'Y');
}

/* ---- classification ---------------------------------------------------------------- */

static INT16 SAME(const char *S, const char *T, INT16 MAX) { return (INT16)(strncmp(S, T, (size_t)MAX) == 0); }

/* The capture as a key-string key: CODE may change and SYMBOL be shortened; the
 * character the key types (0 when none), which tells Enter, Backspace and Esc. */
static UINT8 CLASSIFY(UINT8 *CODE) {
    UINT8 CH = 0;
    INT16 I;
    /* A one-character symbol is the character, unless it is a glyph standing for a
     * key name (the 120-key builds' arrows: Left is 0x1B and must not be Esc). */
    if (TEXT_LEN(SYMBOL, SYMBOL_TEXT) == 1 && (UINT8)SYMBOL[0] >= 0x20) {
        CH = (UINT8)SYMBOL[0];
    } else if (SAME(SYMBOL, NORMALSTR[NAME_PAUSE], NAME_SIZE)) {
        *CODE = KS_PAUSE;
    } else if (SAME(SYMBOL, NORMALSTR[NAME_PRTSC], NAME_SIZE)) {
        *CODE = KS_PRTSC;
    } else {
        for (I = 0; I < REPLACE_NAMES; I++) {
            if (!SAME(SYMBOL, REPLACECSTR[I], NAME_SIZE)) continue;
            SET_SYMBOL(REPLACESTR[I], (INT16)sizeof REPLACESTR[I]);
            break;
        }
        for (I = 0; I < PLACES; I++) {
            if (NORMCODE[I] != *CODE) continue;
            CH = DOSKEY[I];
            if (CH >= 0x20 && CH <= 0x7F) {
                SYMBOL[0] = (char)CH;
                SYMBOL[1] = 0;
            }
            break;
        }
    }
    if (ATRI == ATR_E0 && *CODE == CODE_PADSLASH) {
        *CODE = KS_PADSLASH;
        ATRI = 0;
    }
    return CH;
}

/* An ordinary key, stored when there is room. */
static void TAKE_KEY(UINT8 CODE) {
    if (!ROOM_FOR(1)) return;
    if ((ATRI & ATR_E0) && CODE >= KS_GRAY_FIRST) CODE = (UINT8)(CODE + KS_GRAY_SHIFT);
    TAKE(CODE, SYMBOL);
}

/* One single key with the lock keys frozen; the keystrokes it left are dropped. */
static void CAPTURE_ONE(void) {
    ENTERKYBISR();
    NOLOCK();
    READKEY(CAPTURE_SINGLE);
    ENDKYBISR();
    CLEAR_KBUF();
}

/* ---- the field ------------------------------------------------------------------------ */

INT16 GGETSALL(INT16 X, INT16 Y, char *STR, INT16 LEN, char *A, UINT8 *B) {
    INT16 I, L;
    (void)STR;
    LIMIT = LEN < 0 ? 0 : LEN > KS_MAXCODES ? KS_MAXCODES : LEN;
    KEYCOUNT = STRCOUNT = SHIFTCOUNT = 0;
    for (I = 0; I < KS_HELD; I++) SHIFTKCODE[I] = KS_FREE;

    for (;;) {
        UINT8 CODE, CH;
        L = DRAW_FIELD(X, Y);
        UNDERLINE(X, Y, L, LINE_NORMAL);
        SHOW_COUNT();
        CAPTURE_ONE();
        UNDERLINE(X, Y, L, LINE_XOR);
        if (KEYCODE == 0) continue; /* nothing captured */
        CODE = (UINT8)KEYCODE;
        CH = CLASSIFY(&CODE);

        if (SAME(SYMBOL, "S^", 3)) { TOGGLE(KS_SHIFT, "S^BREAK"); continue; }
        if (SAME(SYMBOL, "C^", 3)) { TOGGLE(KS_CTRL, "C^BREAK"); continue; }
        if (SAME(SYMBOL, "A^", 3)) { TOGGLE_ALT(); continue; }

        if (CH == CH_ENTER) {
            if (ASKED_YES("End of key string input [Y/N] ?")) break;
        } else if (CH == CH_BACKSPACE) {
            if (ASKED_YES("Delete Last key [Y/N] ?")) {
                DELETE_LAST();
                continue;
            }
        } else if (CH == CH_ESC) {
            if (ASKED_YES("Escape Key string function [Y/N] ?")) {
                CLEAR_FIELD(X, Y);
                return -1;
            }
        }
        TAKE_KEY(CODE);
    }

    for (I = 0; I < KS_HELD; I++) {
        if (SHIFTKCODE[I] == KS_FREE) continue;
        if (KEYCOUNT < LIMIT) KCODE[KEYCOUNT++] = RELEASE_OF(SHIFTKCODE[I]);
        SHIFTKCODE[I] = KS_FREE;
    }
    SHIFTCOUNT = 0;
    SHOW_COUNT();
    CLEAR_FIELD(X, Y);

    {
        char TEXT[REALSTR_SIZE];
        INT16 AT = 0;
        TEXT[0] = 0;
        for (I = 0; I < STRCOUNT; I++) {
            INT16 N = TEXT_LEN(KSYMBOL[I], KS_SYMBOL_SIZE);
            if (N > REALSTR_SIZE - 1 - AT) N = (INT16)(REALSTR_SIZE - 1 - AT);
            memcpy(TEXT + AT, KSYMBOL[I], (size_t)N);
            AT = (INT16)(AT + N);
        }
        TEXT[AT] = 0;
        COPY_TEXT(A, REALSTR_SIZE, TEXT, REALSTR_SIZE);
    }
    memset(B, 0, KEYSTR_CODES);
    memcpy(B, KCODE, (size_t)KEYCOUNT);
    return KEYCOUNT;
}
