/* Key capture: one key press on the PC keyboard, with the modifier and lock state
 * around it, becomes a captured key (SYMBOL, KEYCODE, ATRI, POS; captured.h).
 *
 * It runs on the replacement keyboard service (kybisr.h), which the caller installs
 * first: ENTERKYBISR, optionally empty the BIOS buffer, NOLOCK or HASLOCK, READKEY;
 * afterwards ENDKYBISR and CLEAR_STATE. While it waits it shows which modifier and
 * lock states are active, as labels below the grid (or beside it on Hercules). */
#ifndef CAPTURE_CAPTURE_H
#define CAPTURE_CAPTURE_H

#include "capture/captured.h"
#include "platform/clib.h"

/* Attribute byte of a captured key (ATRI, KEYATRI, LKEYATRI). */
#define ATR_CTRL 0x01
#define ATR_SHIFT 0x02
#define ATR_ALT 0x04     /* Alt held, either side; removed when ATR_RALT is set */
#define ATR_RALT 0x08    /* right Alt; also Caps Lock with a key whose character is no capital */
#define ATR_CAPS 0x10    /* Caps Lock with a capital letter A..Z */
#define ATR_PRTSC 0x20   /* Print Screen */
#define ATR_PAUSE 0x40   /* the Pause key and the Break key */
#define ATR_E0 0x80      /* sent with the 0xE0 prefix */

/* Capture modes (READKEY's JOB). */
#define CAPTURE_COMBINATION 0 /* modifiers and lock keys become attributes */
#define CAPTURE_SINGLE 1      /* a modifier alone is the key */
#define CAPTURE_TEST 2        /* the key test: also ends when every held key is let go */

extern UINT16 KEY;      /* keystroke word read from the BIOS, 0 when none waited */
extern UINT16 KEY1;     /* the set 1 code the handler remembered (LASTSCAN) */
extern UINT16 IAA[3];   /* SHFLGS, SHFLGS2, K101FL (GET_SHIFT) */
extern INT16 K101;      /* IAA[2]: bit 1 an 0xE0 prefix pending, bit 3 right Alt */

/* State flags, 0 or 1 (PAUSE, PSCRN, DELKEY 0..3), kept while a capture runs. */
extern INT16 CAPS, NUM, SCROLL;
extern INT16 ALT, LALT, RALT;
extern INT16 CTRL, LCTRL, RCTRL;
extern INT16 SHIFT, LSHIFT, RSHIFT;
extern INT16 PAUSE, PSCRN, DELKEY;

/* 1 while a key test runs: the labels are neither drawn nor erased. */
extern INT16 TESTFLAG;

/* The state labels: shift status masks and their texts, in the same order. */
#define HOLD_LABELS 7
extern const UINT16 KEYHOLD[HOLD_LABELS];
extern const char HOLDSTR[HOLD_LABELS][10];
/* Set 1 codes of the keypad: index 0 the decimal point, index d + 1 the digit d. */
extern const UINT8 NUMCODE[11];

/* The capture as at program start: the code tables (INIT_TABLES), the replacement
 * service's flags (INIT_KYBISR), the captured key and the state flags. */
void INIT_CAPTURE(void);

void ENTERKYBISR(void);          /* installs the replacement keyboard service */
/* READKEY: a capture that cannot place its key (POS -1: in practice Ctrl+Alt+Del in
 * mode 0, or a position without a set 2 code) is empty: SYMBOL "", KEYCODE 0, ATRI 0,
 * so no caller stores what an earlier capture left. The fixed results of modes 1 and
 * 2 (a lock key or a modifier alone) set POS to that key's position. A national
 * table's 0xFF (no character) gives the empty symbol. The 120-key builds name the
 * keys the capture names itself "Paus", "Prn Scrn", "Shft (L)", "Shft (R)" and
 * "CR (R)". */
void READKEY(INT16 JOB);         /* one capture, then shift bytes and flags cleared */
void READKEYAA(INT16 JOB);       /* the capture itself */
UINT16 KEYSTATUS(void);          /* extended shift status AND 0x07FF */
UINT16 READONEKEY1(void);        /* the next keystroke word from the BIOS */
INT16 HASKEY(void);              /* -1 when a handler flag is set or a keystroke waits */
/* The first index of WHICH holding C; the gray cursor block's first match is passed
 * over once unless KEY (a keystroke's low byte) is 0xE0. -1 when none. */
INT16 SEARCH(UINT8 C, const UINT8 *WHICH, UINT8 KEY);
/* The attribute byte of keystroke KEY; CODE is the position's US symbol code (below
 * 0xC0 a character, which Caps Lock marks). */
UINT16 CREATE_ATRI(UINT16 KEY, UINT16 CODE);
void DO_NUMBER(UINT16 KEY);
void SHOW_STATE(UINT16 STATE, INT16 JOB);
void CLEAR_STATE(void);
void SHOW(INT16 WHO, UINT16 STATE);
void CLEAR(INT16 WHO);

#endif
