/* The key test and the key-lock test of a programmed keyboard, and the speaker click
 * they give for every key that sends what the layout defines for it.
 *
 * Both run on the replacement keyboard service and compare every captured key with
 * the layout (SEEKTBL, SEEKTBLK); a match inverts the cell of the key or key-lock
 * position and shows its number on the upper status line. The marks stay until the
 * caller redraws the grid. TESTFLAG (the capture's) is 1 while a test runs.
 *
 * Both run with the lock keys cleared and frozen. A match also clicks and sets the
 * flag in TESTF; a definition several keys share marks them all with one press, and
 * a key pressed again is inverted back. A capture that placed no key matches nothing
 * and counts as no Esc; a key-string key or a null key never matches, so a layout
 * with one ends only by Esc. The key test ends with two Esc in a row, the key-lock
 * test with one; when every flag is set, the finish message, two bells and any key.
 * Every end puts TESTFLAG, the normal lock mode and the BIOS vectors back. The click
 * is two writes to port B; nothing waits. */
#ifndef TOOLS_KEYTESTS_H
#define TOOLS_KEYTESTS_H

#include "model/config.h"

#define ESC_CODE 0x76       /* set 2 code of Esc: twice in a row ends the key test */
#define SPEAKER_PORT 0x61   /* system control port B */
#define SPEAKER_ON 0x03     /* timer 2 gate and speaker data */
#define SPEAKER_OFF 0x00

/* 1 for every key (key-lock position) seen in the running test. */
extern INT16 TESTF[MAXKEYS];
/* Key test: 1 when the previous captured key was Esc. */
extern INT16 ESCFLAG;

void DO_TESTK78(void);   /* the key test: every key of the grid */
void DO_TESTLOCK(void);  /* the key-lock test: the six positions */
void DO_BEEP(void);      /* a click: speaker on, at once off again */

#endif
