/* The replacement keyboard interrupt service: while a key is captured or the keys
 * are tested, vector 9 is served by KYBISR instead of the BIOS.
 *
 * KYBISR reads each set 1 byte the controller delivers, keeps the BIOS shift bytes,
 * turns key presses into BIOS keystroke words and stores them through the BIOS
 * keyboard service. It never reboots, prints, pauses or breaks: the keys the BIOS
 * would act on are recorded in the capture flags below, which the capture reads.
 * The Break action (Ctrl+Pause, Ctrl+Scroll Lock in the normal lock mode) stores no
 * keystroke and leaves the BIOS buffer as it is; a full buffer loses a keystroke
 * without a signal. The keyboard's 0xFA and 0xFE set KYBFLG's bits for KBDCMD
 * (link/kbdlink.h), so the LED command can be sent under it. */
#ifndef CAPTURE_KYBISR_H
#define CAPTURE_KYBISR_H

#include "platform/pc.h"

/* Capture flags: set by the handler, cleared together by CLEARPP. */
extern volatile UINT8 PAUSEFL;  /* 1 Pause (or Ctrl+Num Lock), 2 Break (Ctrl+Pause) */
extern volatile UINT8 PSCRNFL;  /* 1 Print Screen, 2 Print Screen with Ctrl, 3 Alt+SysRq */
extern volatile UINT8 DELFL;    /* 1 Ctrl+Alt+Del */
extern volatile UINT8 PNUMLFL;  /* 1 Num Lock pressed while the lock keys are frozen */
extern volatile UINT8 PCAPSFL;  /* 1 Caps Lock pressed while frozen */
extern volatile UINT8 PSCRLFL;  /* 1 Scroll Lock pressed while frozen */
extern volatile UINT8 LASTSCAN; /* set 1 code of the last translated make code; 0 none */
extern volatile UINT8 NOLOCKFL; /* 1 lock keys frozen, 0 normal lock mode */

/* K101FL: prefix and right-side modifier state of the 101/102-key keyboard. After a
 * gray key the 0xE0 bit stays set until the next byte's write-back; the capture reads
 * it there for the key's ATR_E0.
 *
 *   7   6   5   4   3   2   1   0
 * +---------------+---+---+---+---+
 * |   always 0    |RAl|RCt|E0 |E1 |
 * +---------------+---+---+---+---+
 *  RAl right Alt held, RCt right Ctrl held, E0/E1 a prefix byte is pending. */
extern volatile UINT8 K101FL;
#define K101_E1 0x01
#define K101_E0 0x02
#define K101_RCTRL 0x04
#define K101_RALT 0x08

/* The vectors that were in place when STARTKYBISR installed the service. */
extern FARPTR OLDKYBVEC;  /* interrupt 9 */
extern FARPTR OLDPRNVEC;  /* interrupt 0x17, the BIOS printer service */

/* Translation tables, entry n for set 1 code n + 1 (0x01..0x58); 0xFF gives no
 * keystroke. CTRLTBL and ALTPADTBL: entry n for the keypad code 0x47 + n. */
#define XLAT_CODES 0x58
#define PAD_FIRST 0x47
#define PAD_LAST 0x53
extern const UINT8 LOWERTBL[XLAT_CODES];
extern const UINT8 UPPERTBL[XLAT_CODES];
extern const UINT8 ALTTBL[XLAT_CODES];
extern const UINT8 CTRLTBL[PAD_LAST - PAD_FIRST + 1];
extern const UINT8 ALTPADTBL[PAD_LAST - PAD_FIRST + 1];

DECLARE_ISR(KYBISR);   /* the interrupt 9 entry */
DECLARE_ISR(PRNRET);   /* the interrupt 0x17 stand-in: returns at once */

/* The service's flags, prefix byte and saved vectors as at program start. */
void INIT_KYBISR(void);
void STARTKYBISR(void); /* saves vectors 9 and 0x17, installs the service, clears the shift bytes */
void ENDKYBISR(void);   /* puts both saved vectors back, clears the shift bytes */

UINT16 READKEYCODE(void); /* LASTSCAN, then LASTSCAN = 0 */
UINT16 READPAUSE(void);   /* the flags, zero-extended; reading does not clear them */
UINT16 READPSCRN(void);
UINT16 READDELKEY(void);
UINT16 READPNUML(void);
UINT16 READPCAPS(void);
UINT16 READPSCRL(void);
void CLEARPP(void);       /* the six capture flags and all of K101FL to 0 */

/* P[0] = SHFLGS, P[1] = SHFLGS2, P[2] = K101FL. */
void GET_SHIFT(UINT16 *P);

/* Scroll, Num and Caps Lock off; unless frozen the LEDs follow. Interrupts are
 * enabled on return. */
void CLEARLOCK(void);
void NOLOCK(void);  /* freeze the lock keys and their LEDs */
void HASLOCK(void); /* normal lock mode */

/* End-of-interrupt and keyboard interface on, with interrupts disabled. */
void ACKINT(void);
/* Sends the lock states to the keyboard's LEDs when they changed; 1 when it enabled
 * the keyboard interface itself, 0 when it left that to its caller. KYBFLG's LED-busy
 * bit guards it, so the nested interrupt that brings the acknowledgement leaves the
 * LEDs alone. The new state is recorded even when the keyboard refused 0xED (0xF4 is
 * sent instead of the LED byte then). Run at the end of every byte and by CLEARLOCK. */
INT16 LEDCHG(void);

#endif
