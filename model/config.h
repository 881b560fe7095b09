/* Build configuration: the one parameter set that tells the five deliverables apart.
 *
 * Each deliverable links exactly one configuration and selects it at start-up
 * (USE_CONFIG); the host's kbtool links all five and selects one by name. Everything
 * the builds do differently, data and rules, is read from the active configuration,
 * KBCFG: no code outside the configurations asks for a key count.
 */
#ifndef MODEL_CONFIG_H
#define MODEL_CONFIG_H

#include "platform/clib.h"

#define MAXKEYS 128 /* the largest key count; per-key arrays have this many entries */

typedef struct KBCONFIG {
    const char *NAME;        /* "k128c", "k120m", "k120c", "k78m", "k78c" */
    const char *PROGRAM;     /* the deliverable: "kbprog128c" ... "kbprog78c" */
    INT16 KEYS;              /* N: 128, 120 or 78 */
    INT16 COLS, ROWS;        /* grid columns x rows */
    char VARIANT;            /* matrix variant, 'C' or 'M' */
    const INT16 *MATRIXTBL;  /* K128TBL / K120TBL / K78TBL: matrix code per key index */
    const char *DEFFILE;     /* default code file name */
    const char *TITLE;       /* title line of the start screen */
    const UINT8 *DEFINEKEY;  /* default layout, N entries each */
    const UINT8 *FKYCODE;
    const UINT8 *KEYATRI;
    const UINT8 *LDEFKEY;    /* default key-lock definitions, 8 entries each */
    const UINT8 *LKYCODE;
    const UINT8 *LKEYATRI;
    const char (*KLOCK)[5];  /* 8 key-lock labels */
    const char *KEYSTRS;     /* symbol of a key-string key */
    /* What the builds do differently besides their data: */
    INT16 SHORT_NAMES;       /* 1: shorter key names and capture texts, and the right arrow
                                put into five names when a code file is read (120 keys) */
    INT16 DELAY_LIMIT;       /* when the editor starts, a delay option whose low byte is
                                above this becomes DELAY_CUT; 0: no limit (78 keys) */
    INT16 DELAY_CUT;
    INT16 LIST_CELL;         /* the listing's characters per key cell: 4, or 5 (78 keys) */
    INT16 LIST_MATRIX;       /* 1: the listing's key-string lines also give the key's
                                matrix code + 1 (120 keys) */
} KBCONFIG;

#define DELAY78_LIMIT 10  /* 78-key builds: a delay whose low byte is above this ... */
#define DELAY78_DEFAULT 4 /* ... becomes this when the editor starts */

extern const KBCONFIG CONFIG_K128C, CONFIG_K120M, CONFIG_K120C, CONFIG_K78M, CONFIG_K78C;

extern const KBCONFIG *KBCFG; /* the active configuration */

#define NKEYS (KBCFG->KEYS)

/* Makes CFG the active configuration and puts the layout model into its
 * program-start state for it (INIT_LAYOUT). The rest of the program's start state
 * (the code tables among it) is INIT_PROGRAM's, in app/. */
void USE_CONFIG(const KBCONFIG *CFG);

/* The configuration called NAME ("k128c" ...), or 0. */
const KBCONFIG *FIND_CONFIG(const char *NAME);

/* The I-th configuration (0 the 128-key build, then k120m, k120c, k78m, k78c), or 0
 * past the last. */
const KBCONFIG *CONFIG_AT(INT16 I);

#endif
