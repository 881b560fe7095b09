/* The layout model: the one in-memory layout every part of the program reads and
 * writes directly, and the options that come from the command line.
 *
 * Key number 1..N is the grid position the user sees, row by row; the key index is
 * the key number - 1 and indexes every per-key array. A key is one of three kinds:
 *   code key        FKYCODE != 0, KEYATRI = attribute byte
 *   key-string key  FKYCODE == 0, KEYATRI = key index + 1 (its slot number)
 *   null key        FKYCODE == 0, KEYATRI = NULLKEY_ATRI
 */
#ifndef MODEL_LAYOUT_H
#define MODEL_LAYOUT_H

#include "model/config.h"

#define SYMBOL_SIZE 13    /* a symbol: at most 12 characters and a zero byte */
#define KEYSTR_SIZE 21    /* a key-string slot */
#define KEYSTR_CODES 17   /* bytes 0..16: up to 16 code bytes and a zero byte */
#define KEYSTR_INUSE 17   /* byte 17: 1 when the slot holds a key string */
#define REALSTR_SIZE 80   /* display text of a key string */
#define LOCK_ENTRIES 8    /* key-lock arrays; entries 0..5 are positions 1..6 */
#define LOCK_POSITIONS 6
#define NULLKEY_ATRI 129  /* KEYATRI of a null key */

/* Per-key arrays, indexed by key index (the first N entries are used). */
extern char SYMBL[MAXKEYS][SYMBOL_SIZE];
extern UINT8 FKYCODE[MAXKEYS];
extern UINT8 KEYATRI[MAXKEYS];
extern UINT8 DEFINEKEY[MAXKEYS];
extern UINT8 KEYSTR[MAXKEYS][KEYSTR_SIZE];
extern char KREALSTR[MAXKEYS][REALSTR_SIZE];

/* Key-lock arrays. */
extern char LSYMBOL[LOCK_ENTRIES][SYMBOL_SIZE];
extern UINT8 LKYCODE[LOCK_ENTRIES];
extern UINT8 LKEYATRI[LOCK_ENTRIES];
extern UINT8 LDEFKEY[LOCK_ENTRIES];

/* The record of a key and of a key-lock position in the code file. */
typedef struct KEYSTRU {
    char SYMB[SYMBOL_SIZE];
    UINT8 KEYCODE;
    UINT8 ATRI;
} KEYSTRU;

/* Options, set only from the command line. */
extern INT16 REPEAT;  /* initially 0 */
extern INT16 CLICK;   /* initially 1 */
extern INT16 EXTKB;   /* initially 1 */
extern INT16 MODEKEY; /* initially 0 */
extern INT16 KDELAY;  /* initially 1 */

#define FILENAME_SIZE 80
extern char FILENAME[FILENAME_SIZE]; /* the code file: the build's DEFFILE at start */
#define LISTING_FILE "aaa"       /* the layout listing, in the current directory */
extern char KBTYPE_STR[100];
extern INT16 HAS_EDIT;
extern INT16 NOW_TEXT;
extern char KLOCK[LOCK_ENTRIES][5];
extern char KEYSTRS[30];

/* Matrix code of key index WHICH from the active build's table (no range check).
 * One lookup for every build; K120KNO and K78KNO are its names in the 120-key and
 * 78-key builds. */
INT16 K128KNO(INT16 WHICH);
#define K120KNO K128KNO
#define K78KNO K128KNO

/* Every array, option and field of this header to its program-start value for the
 * active configuration (KBTYPE_STR stays empty: MAIN sets it to "US"); no changes in
 * the history (model/history.h). */
void INIT_LAYOUT(void);

/* Only the layout's definitions to their program-start values: every key's and
 * key-lock position's code and attribute, no symbols, no key strings. The options,
 * FILENAME, HAS_EDIT and the history stay. */
void DEFAULT_LAYOUT(void);

/* Text S (at most SSIZE bytes read, up to its zero byte) into the DSIZE-byte field D:
 * cut to DSIZE - 1 characters, every byte after its zero byte zero. */
void COPY_TEXT(char *D, INT16 DSIZE, const char *S, INT16 SSIZE);

/* Length of text S, looking at no more than MAX bytes (a field may lack its zero). */
INT16 TEXT_LEN(const char *S, INT16 MAX);

/* Kind of key index I. */
INT16 IS_KEYSTR_KEY(INT16 I); /* FKYCODE 0 and KEYATRI 1..N */
INT16 IS_NULL_KEY(INT16 I);   /* FKYCODE 0 and KEYATRI 129 */

#endif
