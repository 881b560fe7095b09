/* The programming run: the whole layout downloaded into the keyboard, with its
 * progress and outcome on the two status lines. */
#ifndef LINK_PROGRAM_H
#define LINK_PROGRAM_H

#include "platform/clib.h"

/* Bits of the options byte, each set when its option is off. */
#define OPT_NOCLICK 0x01
#define OPT_NOREPEAT 0x02
#define OPT_NOMODEKEY 0x08
#define OPT_NOEXTKB 0x10

#define PROGRAM_RETRIES 4   /* confirmed resets and sends again of a failing part */
#define PROGRAM_SHOW_MS 1000 /* the final line stays this long */
#define PROGRAM_INTERRUPTED (-10) /* the result of a run the machine was asked to stop */

/* The options byte of the current options. */
UINT8 OPTIONS_BYTE(void);

/* Runs once through the layout, each command closed by 0xF4:
 *
 *   EC opts                         options byte (OPTIONS_BYTE)
 *   EA matrix E9 code attribute     every key, in key order
 *   EA slot E8 bytes.. 00           right after a key-string key (no 00 after 16 bytes)
 *   EA 81 E8 delay 00               the delay record (only 00 when the delay is 0)
 *   EB position code attribute      key-lock positions 1..6
 *   FF                              reset
 *
 * A part that fails is sent again, at most PROGRAM_RETRIES times, each after a
 * RESET_CONFIRMED. A part that fails for good shows its line on the lower status line
 * ("Options error", "Key error at = %d" with the key number or the key-lock position,
 * "Key string error at = %d" with its key's number, "Delay error") and its result
 * becomes the failure code; a failed key ends the key loop and a failed key-lock
 * position the lock loop, any other part goes on to the next. When the keyboard
 * confirms no reset, the run stops after the part's line ("Keyboard not reset: the
 * rest not sent"): nothing more reaches the keyboard but the final reset.
 *
 * When the keyboard may be out of step (a stray answer during a part, an answer
 * still to come after the last one, a self-test result that no reset asked for), it
 * may hold what the program never sent in any part: the pass ends there, "Keyboard
 * out of step: all sent again", and after a confirmed reset the whole layout goes
 * once more. That second pass must go through without any of these, else "Keyboard
 * out of step again" and the run fails.
 *
 * Against a keyboard that never answers the options fail and no reset is confirmed:
 * about 8 s before the final line.
 *
 * When the machine is asked to stop (STOP_REQUESTED) the run ends at the next command
 * boundary: the command in hand is finished as far as its bytes go through (no byte
 * is tried again) and closed, no more parts, retries or second pass are sent, a reset
 * is made sure of (RESET_CONFIRMED), and the final line is "Program interrupted",
 * without the final pause; the waits that are left last about a second in all
 * (kbdlink.h).
 *
 * Result: 0 when the run ended with "Program OK" (every part of its last pass held),
 * PROGRAM_INTERRUPTED when it was stopped, otherwise the last failure code, which the
 * final line shows ("Error code %d"). The editor ignores it; the batch road turns it
 * into the exit status. */
INT16 DO_PROGRAM(void);

#endif
