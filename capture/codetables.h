/* Code tables and key symbols, indexed by the PC key index 0..151: the key's place
 * on the PC 101/102-key keyboard (key positions 1..126 minus 1, the extra key of the
 * 102-key keyboard at 151). They join the three ways of naming a key: its scan code
 * set 1 code (what the capture sees), its set 2 code (what the programmable keyboard
 * is told) and its character or name (what the user sees). */
#ifndef CAPTURE_CODETABLES_H
#define CAPTURE_CODETABLES_H

#include "platform/clib.h"

#define PCKEYS 152
#define NAME_SIZE 11

/* Entries of the name tables. */
#define NORMAL_NAMES 54   /* NORMALSTR */
#define BESTR_NAMES 40    /* BESTR */
#define F_NAMES 12        /* F1STR */
#define ATTR_LABELS 9     /* SHIFTSTR */
#define REPLACE_NAMES 38  /* REPLACECSTR, REPLACESTR */

/* Entries of a fixed table. */
#define COUNT_OF(A) ((INT16)(sizeof(A) / sizeof((A)[0])))

extern const UINT8 SYSTEMCODE[PCKEYS]; /* set 1 make code without prefix, 0xFF none */
extern const UINT8 NORMCODE[PCKEYS];   /* set 2 make code without prefix, 0xFF none */
extern UINT8 NORMLKEY[PCKEYS];         /* normal symbol code (country-dependent) */
extern UINT8 SHIFTKEY[PCKEYS];         /* character with Shift (country-dependent) */
extern UINT8 DOSKEY[PCKEYS];           /* character the key types, for key strings */

/* The national character tables (normal, shifted). DOSKEY and these are built by
 * INIT_TABLES from the US tables and their differences; read them only. */
extern const UINT8 USNORMLKEY[PCKEYS], USSHIFTKEY[PCKEYS];
extern UINT8 UKNORMLKEY[PCKEYS], UKSHIFTKEY[PCKEYS];
extern UINT8 FRNORMLKEY[PCKEYS], FRSHIFTKEY[PCKEYS];
extern UINT8 GMNORMLKEY[PCKEYS], GMSHIFTKEY[PCKEYS];
extern UINT8 SPNORMLKEY[PCKEYS], SPSHIFTKEY[PCKEYS];
extern UINT8 ITNORMLKEY[PCKEYS], ITSHIFTKEY[PCKEYS];

extern char NORMALSTR[NORMAL_NAMES][NAME_SIZE];   /* names behind normal symbol codes 0xC0..0xF5 */
extern char BESTR[BESTR_NAMES][NAME_SIZE];     /* names behind legend codes 0xBE..0xE5 */
extern char F1STR[F_NAMES][4];     /* "F1".."F12", legend codes 0xF1..0xFC */
extern char SHIFTSTR[ATTR_LABELS][6];     /* labels of the low attribute bits */
extern char REPLACECSTR[REPLACE_NAMES][NAME_SIZE]; /* long names of keys in key strings ... */
extern char REPLACESTR[REPLACE_NAMES][10];     /* ... and their short forms */

/* US tables and the build's key names (the 120-key builds' short forms), as at
 * program start. It puts the US layout back, so a country is chosen after it. */
void INIT_TABLES(void);

/* The 120-key builds' right-arrow glyph (0x1A) in the five names that stand blank
 * for it until a code file is read. Other builds: nothing. */
void SET_RIGHTARROW(void);

/* Selects the national layout by the first characters of S: the live NORMLKEY and
 * SHIFTKEY become the country's pair and KBTYPE_STR its name. S is compared with each
 * country's word (uk, france, germany, spain, italy), all lower or all upper case,
 * over the word's length only: "uk2" selects UK, "Germany" nothing. No match: no
 * change. */
void SET_COUNTRY(const char *S);

/* The symbol of legend code DEFINEKEY[WHO] (LDEFKEY[WHO]) into SYMBOL. A code that
 * names nothing (0x80..0xBD, 0xE6..0xF0, 0xFD..0xFF) and a WHO outside the build's
 * layout give the empty symbol. */
void GETSYMBOL(INT16 WHO);
void GETLSYMBOL(INT16 WHO);

/* The symbols of the default layout, as the editor makes them when it finds no code
 * file: SYMBL from each key's legend, LSYMBOL from each key-lock position's legend;
 * every key-string slot free. Codes and attributes keep their values. */
void DEFAULT_SYMBOLS(void);

/* A code file read by the program (the batch road, the editor's start and Open):
 * SET_RIGHTARROW, also when the file cannot be read, then READ_KEY with its result.
 * The names the glyph goes into are this folder's, so the step is taken here and not
 * by the layout model's reader. */
INT16 READ_CODEFILE(const char *FILE);

/* I when SYMBL[I] equals S and FKYCODE[I], KEYATRI[I] equal CODE, ATRI (8-bit
 * compares), else -1. SEEKTBLK: the same on the key-lock arrays. An I outside the
 * layout, and a symbol field without a zero byte, match nothing. */
INT16 SEEKTBL(const char *S, UINT16 CODE, UINT16 ATRI, INT16 I);
INT16 SEEKTBLK(const char *S, UINT16 CODE, UINT16 ATRI, INT16 I);

/* Compares exactly L characters, zero bytes included: 0 equal, -1 different. */
INT16 LSTRCMP(const char *S, const char *T, INT16 L);

#endif
