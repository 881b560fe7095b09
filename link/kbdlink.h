/* The keyboard controller link: the lowest layer between the program and the
 * keyboard. */
#ifndef LINK_KBDLINK_H
#define LINK_KBDLINK_H

#include "platform/pc.h"

/* Flag byte shared by the keyboard interrupt handlers and the main code. */
extern volatile UINT8 KYBFLG;
#define KYBFLG_LEDS 0x07   /* bits 0..2: LED state last sent (Scroll, Num, Caps) */
#define KYBFLG_ACK 0x10    /* the keyboard sent 0xFA */
#define KYBFLG_RESEND 0x20 /* the keyboard sent 0xFE */
#define KYBFLG_LEDBUSY 0x40 /* an LED update is in progress */

/* Sends one byte to the keyboard and waits for its acknowledgement: 1 success,
 * 0 failure (after 3 attempts). */
INT16 KBDCMD(UINT8 B);

DECLARE_ISR(KYBISR1);   /* interrupt 9 handler of the programming commands */
void HOOK_KYBISR1(void);   /* saves vector 9 and installs KYBISR1 */
void UNHOOK_KYBISR1(void); /* puts the saved vector back, enables interrupts */

void RESET_KEYBOARD(void);
void CLEAR_SHIFT(void);   /* BIOS shift-state bytes 0040:0017..0019 to 0 */

/* Keyboard-controller routines. */
INT16 VWFIBE_I(UINT32 *COUNT); /* polls until the input buffer is empty, at most *COUNT
                                  reads (0 = 65536), leaving the rest in *COUNT; 1 when empty */
INT16 VWFIBE(UINT32 *COUNT);   /* the same with interrupts disabled first */
void DSBKYB(void);             /* controller command 0xAD: keyboard interface off */
void ENBKYB(void);             /* controller command 0xAE: keyboard interface on */
UINT16 GETTICKETTE(void);      /* timer channel 0 count / 2 */
void DLY100(void);             /* about 79 us on the timer count */

#endif
