/* Key names, attribute labels and the short forms of keys in key strings.
 *
 * The live tables are filled from the standard names by INIT_KEYNAMES. The 120-key
 * builds' narrower grid cells take shorter names, given below as the entries that
 * differ; there the right arrow stands blank until SET_RIGHTARROW puts the arrow
 * glyph in (a code file is read). 0x18, 0x19, 0x1A and 0x1B are the up, down, right
 * and left arrow glyphs of the PC character set, 0xC4 its horizontal box line.
 */
#include "capture/codetables.h"
#include "capture/keynames.h"
#include "model/config.h"

char NORMALSTR[NORMAL_NAMES][NAME_SIZE];
char BESTR[BESTR_NAMES][NAME_SIZE];
char F1STR[F_NAMES][4];
char SHIFTSTR[ATTR_LABELS][6];
char REPLACECSTR[REPLACE_NAMES][NAME_SIZE];
char REPLACESTR[REPLACE_NAMES][10];

/* The names behind the normal symbol codes 0xC0..0xF5. */
static const char NORMALSTR_STD[NORMAL_NAMES][NAME_SIZE] = {
    "Back Space", "Tab", "Caps Lock", "Enter (L)", "Shift (L)", "Shift (R)",   /* C0 */
    "Ctrl (L)", "Alt (L)", "Space Bar", "Alt (R)", "Ctrl (R)", "Ins",          /* C6 */
    "Del", "Left", "Home", "End", "Up", "Down",                                /* CC */
    "Page Up", "Page Down", "Right", "Num Lock", "7 Home", "4 Left",            /* D2 */
    "1 End", "/", "8 Up", "5", "2 Down", "0 Ins",                              /* D8 */
    "9 PgUp", "6 Right", "3 PgDn", ". Del", "-", "+",                          /* DE */
    "Enter (R)", "Esc", "F1", "F2", "F3", "F4",                                /* E4 */
    "F5", "F6", "F7", "F8", "F9", "F10",                                       /* EA */
    "F11", "F12", "Print Scrn", "Scrl Lock", "Pause", " ",                     /* F0 */
};

/* The names behind the legend codes 0xBE..0xE5. */
static const char BESTR_STD[BESTR_NAMES][NAME_SIZE] = {
    "Mode key", "Esc", "Num Lock", "Tab", "Back Space", "7 Home",              /* BE */
    "8 Up", "9 PgUp", "Ctrl (L)", "Caps Lock", "4 Left", "5",                  /* C4 */
    "6 Right", "Print Scrn", "Shift (L)", "Scrl Lock", "1 End", "2 Down",      /* CA */
    "3 PgDn", "Pause", "Alt (L)", "0 Ins", "Space Bar", ". Del",               /* D0 */
    "Enter (L)", "Enter (R)", "Ctrl (R)", "Alt (R)", "Shift (R)", "Ins",       /* D6 */
    "Home", "Page Up", "Del", "End", "Page Down", "Up",                        /* DC */
    "Down", "Left", "Right", "NULL",                                           /* E2 */
};

/* The names behind the legend codes 0xF1..0xFC. */
static const char F1STR_STD[F_NAMES][4] = {
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};

/* Labels of the low attribute bits: Ctrl 1, Shift 2, Alt 4, right Alt 8. */
static const char SHIFTSTR_STD[ATTR_LABELS][6] = {
    "     ", "ctrl", "shift", "c s", "alt", "c a", "s a", "c a s", "ralt",
};

/* A captured key whose symbol is entry i of REPLACECSTR is shown in a key string as
 * entry i of REPLACESTR. */
static const char REPLACECSTR_STD[REPLACE_NAMES][NAME_SIZE] = {
    "Caps Lock", "Shift (L)", "Shift (R)", "Ctrl (L)", "Alt (L)", "Alt (R)",   /*  0 */
    "Ctrl (R)", "7 Home", "4 Left", "1 End", "/", "8 Up",                      /*  6 */
    "5", "2 Down", "0 Ins", "9 PgUp", "6 Right", "3 PgDn",                     /* 12 */
    ". Del", "-", "+", "F1", "F2", "F3",                                       /* 18 */
    "F4", "F5", "F6", "F7", "F8", "F9",                                        /* 24 */
    "F10", "F11", "F12", "Esc", "Tab", "Back Space",                           /* 30 */
    "Enter (R)", "Enter (L)",                                                  /* 36 */
};

static const char REPLACESTR_STD[REPLACE_NAMES][10] = {
    "S^", "S^", "S^", "C^", "A^", "A^",                                        /*  0 */
    "C^", "7", "4", "1", "/", "8",                                             /*  6 */
    "5", "2", "0", "9", "6", "3",                                              /* 12 */
    ".", "-", "+", "F1", "F2", "F3",                                           /* 18 */
    "F4", "F5", "F6", "F7", "F8", "F9",                                        /* 24 */
    "F10", "F11", "F12", "Esc", "Tab", "\x1B",                                 /* 30 */
    "Enter", "Enter",                                                          /* 36 */
};

/* One entry of a name table replaced. */
typedef struct NAMEPATCH {
    UINT8 ENTRY;
    char TEXT[NAME_SIZE];
} NAMEPATCH;

/* Entries of NORMALSTR and BESTR by the code they name. */
#define SYMCODE(V) ((V) - 0xC0)
#define LEGEND(V) ((V) - 0xBE)

/* The 120-key builds' short names. */
static const NAMEPATCH NORMALSTR_120[] = {
    {SYMCODE(0xC0), "<\xC4\xC4"}, {SYMCODE(0xC3), "CR (L)"}, {SYMCODE(0xC4), "Shft (L)"},
    {SYMCODE(0xC5), "Shft (R)"}, {SYMCODE(0xC8), "Sp Bar"}, {SYMCODE(0xCD), "\x1B"},
    {SYMCODE(0xD0), "\x18"}, {SYMCODE(0xD1), "\x19"}, {SYMCODE(0xD4), " "},
    {SYMCODE(0xD7), "4 \x1B"}, {SYMCODE(0xDA), "8 \x18"}, {SYMCODE(0xDC), "2 \x19"},
    {SYMCODE(0xDF), "6  "}, {SYMCODE(0xE4), "CR (R)"}, {SYMCODE(0xF2), "Prn Scrn"},
    {SYMCODE(0xF4), "Paus"},
};

static const NAMEPATCH BESTR_120[] = {
    {LEGEND(0xC2), "<\xC4\xC4"}, {LEGEND(0xC4), "8 \x18"}, {LEGEND(0xC8), "4 \x1B"},
    {LEGEND(0xCA), "6  "}, {LEGEND(0xCB), "Prn Scrn"}, {LEGEND(0xCC), "Shft (L)"},
    {LEGEND(0xCF), "2 \x19"}, {LEGEND(0xD1), "Paus"}, {LEGEND(0xD4), "Sp Bar"},
    {LEGEND(0xD6), "CR (L)"}, {LEGEND(0xD7), "CR (R)"}, {LEGEND(0xDA), "Shft (R)"},
    {LEGEND(0xE1), "\x18"}, {LEGEND(0xE2), "\x19"}, {LEGEND(0xE3), "\x1B"},
    {LEGEND(0xE4), " "},
};

static const NAMEPATCH REPLACECSTR_120[] = {
    {1, "Shft (L)"}, {2, "Shft (R)"}, {8, "4 \x1B"},     {11, "8 \x18"}, {13, "2 \x19"},
    {16, "6  "},     {35, "<\xC4\xC4"}, {36, "CR (R)"}, {37, "CR (L)"},
};

static const NAMEPATCH SHIFTSTR_120[] = {
    {2, "shft"}, {7, "cas"},
};

/* The right arrow of the 120-key builds: "Right" and "6 Right" in the other builds. */
static const NAMEPATCH NORMALSTR_ARROW[] = {{SYMCODE(0xD4), "\x1A"}, {SYMCODE(0xDF), "6 \x1A"}};
static const NAMEPATCH BESTR_ARROW[] = {{LEGEND(0xE4), "\x1A"}, {LEGEND(0xCA), "6 \x1A"}};
static const NAMEPATCH REPLACECSTR_ARROW[] = {{16, "6 \x1A"}};

/* Writes the patches into TABLE (COUNT entries of WIDTH bytes), each text cut to fit
 * and zero-terminated; an entry outside the table is skipped. */
static void APPLY_NAMES(char *TABLE, INT16 WIDTH, INT16 COUNT, const NAMEPATCH *P, INT16 NP) {
    INT16 I;
    for (I = 0; I < NP; I++)
        if (P[I].ENTRY < COUNT) snprintf(TABLE + P[I].ENTRY * WIDTH, (size_t)WIDTH, "%s", P[I].TEXT);
}

#define APPLY(TABLE, PATCHES) \
    APPLY_NAMES(&TABLE[0][0], (INT16)sizeof TABLE[0], COUNT_OF(TABLE), PATCHES, COUNT_OF(PATCHES))

static INT16 SHORT_NAMES(void) { return KBCFG && KBCFG->SHORT_NAMES; }

void INIT_KEYNAMES(void) {
    memcpy(NORMALSTR, NORMALSTR_STD, sizeof NORMALSTR);
    memcpy(BESTR, BESTR_STD, sizeof BESTR);
    memcpy(F1STR, F1STR_STD, sizeof F1STR);
    memcpy(SHIFTSTR, SHIFTSTR_STD, sizeof SHIFTSTR);
    memcpy(REPLACECSTR, REPLACECSTR_STD, sizeof REPLACECSTR);
    memcpy(REPLACESTR, REPLACESTR_STD, sizeof REPLACESTR);
    if (!SHORT_NAMES()) return;
    APPLY(NORMALSTR, NORMALSTR_120);
    APPLY(BESTR, BESTR_120);
    APPLY(REPLACECSTR, REPLACECSTR_120);
    APPLY(SHIFTSTR, SHIFTSTR_120);
}

void SET_RIGHTARROW(void) {
    if (!SHORT_NAMES()) return;
    APPLY(NORMALSTR, NORMALSTR_ARROW);
    APPLY(BESTR, BESTR_ARROW);
    APPLY(REPLACECSTR, REPLACECSTR_ARROW);
}
