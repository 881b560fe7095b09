/* The keyboard controller link: the lowest layer between the program and the
 * keyboard. Bytes go to the keyboard through the controller's data port; every byte
 * the keyboard sends comes back as IRQ 1 (vector 9), where the handler in place
 * reports acknowledgements and resend requests in KYBFLG. */
#ifndef LINK_KBDLINK_H
#define LINK_KBDLINK_H

#include "platform/pc.h"

/* Keyboard controller (8042). */
#define KBC_DATA 0x60         /* data port: bytes to and from the keyboard */
#define KBC_STATUS 0x64       /* status port (read), command port (write) */
#define KBC_STAT_IBF 0x02     /* status bit 1: input buffer full, controller busy */
#define KBC_CMD_DISABLE 0xAD  /* controller command: keyboard interface off */
#define KBC_CMD_ENABLE 0xAE   /* controller command: keyboard interface on */

/* Interrupt controller (8259) and timer (8253/8254). */
#define PIC_CMD 0x20          /* command port of the interrupt controller */
#define PIC_EOI 0x20          /* non-specific end of interrupt */
#define PIT_CH0 0x40          /* timer channel 0 count */
#define PIT_CTRL 0x43         /* timer mode/command register */
#define PIT_LATCH_CH0 0x00    /* counter latch command for channel 0 */

/* Keyboard answers and the standard commands the link sends. */
#define KB_ACK 0xFA           /* byte taken */
#define KB_RESEND 0xFE        /* send the byte again */
#define KB_SELF_TEST_OK 0xAA  /* after a reset: the self-test passed (also a left Shift
                                 release in the controller's translation) */
#define KB_CMD_ENABLE 0xF4    /* enable scanning; closes every programming command */
#define KB_CMD_RESET 0xFF     /* reset and self-test */

#define KBDCMD_ATTEMPTS 3     /* sends of one byte before KBDCMD gives up */
#define KBDCMD_POLLS 8000     /* DLY100 polls for the answer per attempt */
#define KBC_WAIT_READS 65536UL /* status reads of a full wait for the input buffer */
#define RESEND_PAUSE 2000     /* polls (DLY100's length) of KYBISR1's pause after a 0xFE */
#define RESET_ATTEMPTS 3      /* resets of RESET_CONFIRMED before it gives up */
#define SELF_TEST_POLLS 16000U /* DLY100 polls for the self-test result, about 1.3 s */
#define STOP_WAIT_POLLS 12500U /* DLY100 polls that every wait for the keyboard shares
                                  once the machine was asked to stop, about 1 s */
#define SECOND_ANSWER_POLLS 25 /* DLY100 polls after a refusal for an acknowledgement
                                  of the same byte, about 2 ms (a keyboard answers
                                  within 1 ms) */
#define REST_BYTES 16         /* 0xF4 sent before a confirmed reset: each closes a
                                 command, and 16 end any key string */

/* Flag byte shared by the keyboard interrupt handlers and the main code.
 *
 *   7   6   5   4   3   2   1   0
 *   |   |   |   |   |   +---+---+-- LED state last sent (Caps, Num, Scroll)
 *   |   |   |   |   +-------------- 0xAA came (KYBISR1)
 *   |   |   |   +------------------ 0xFA came
 *   |   |   +---------------------- 0xFE came
 *   |   +-------------------------- an LED update is in progress
 *   +------------------------------ a stray answer came (KYBISR1)
 */
extern volatile UINT8 KYBFLG;
#define KYBFLG_LEDS 0x07   /* bits 0..2: LED state last sent (Scroll, Num, Caps) */
#define KYBFLG_SELFTEST 0x08 /* the keyboard sent 0xAA: it has tested itself, or a
                                left Shift key was released (set 1); kept until the
                                program clears it */
#define KYBFLG_ACK 0x10    /* the keyboard sent 0xFA */
#define KYBFLG_RESEND 0x20 /* the keyboard sent 0xFE */
#define KYBFLG_LEDBUSY 0x40 /* an LED update is in progress */
#define KYBFLG_STRAY 0x80  /* a 0xFA or 0xFE came while the last answer was still
                              unclaimed: more answers than bytes sent; kept until
                              the program clears it */

/* Sends one byte to the keyboard and waits for its acknowledgement: 1 success,
 * 0 failure (after 3 attempts; after the first once the machine was asked to stop).
 * Once it was asked to stop (STOP_REQUESTED), every wait (AWAIT_KYBFLG, the attempts
 * of RESET_CONFIRMED) draws on one allowance of STOP_WAIT_POLLS polls, so what is
 * left of a run ends within about a second whatever the keyboard does. */
INT16 KBDCMD(UINT8 B);
/* One attempt of KBDCMD: 1 when the keyboard acknowledged B. A refusal is believed
 * only when no acknowledgement follows it within SECOND_ANSWER_POLLS: one that does
 * (a stray answer before or after the byte's own) counts as the byte's, and the two
 * leave KYBFLG_STRAY set. */
INT16 KBDCMD_ONCE(UINT8 B);
/* Waits at most POLLS polls of DLY100's length for one of BITS of KYBFLG; 1 when it
 * came. The wait ends as soon as the bit is set; with BITS 0 it is a pause. */
INT16 AWAIT_KYBFLG(UINT8 BITS, UINT16 POLLS);

DECLARE_ISR(KYBISR1);   /* interrupt 9 handler of the programming commands */
void HOOK_KYBISR1(void);   /* saves vector 9 and installs KYBISR1 */
void UNHOOK_KYBISR1(void); /* puts the saved vector back, enables interrupts */

/* KYBFLG and the saved vector as at program start. */
void INIT_LINK(void);

void RESET_KEYBOARD(void);  /* one attempt of 0xFF; the outcome is not looked at */
/* Brings the keyboard to rest and resets it, waiting for its self-test: REST_BYTES
 * 0xF4 (up to the first that fails), then up to RESET_ATTEMPTS sends of 0xFF, each
 * acknowledged one followed by up to SELF_TEST_POLLS polls for the 0xAA. 1 when the
 * keyboard acknowledged a reset and then reported its self-test, else 0: its state is
 * not known. Inside an unfinished command the keyboard takes 0xF4 and 0xFF as values
 * and acknowledges them; the 0xF4 end the command first, and only an 0xAA that comes
 * after the reset's acknowledgement counts (one before it is a stray byte or a Shift
 * release). KYBFLG_SELFTEST and KYBFLG_STRAY are clear afterwards. */
INT16 RESET_CONFIRMED(void);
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
