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

/* The options byte of the current options. */
UINT8 OPTIONS_BYTE(void);

/* Runs once through the layout. Result: 0 when the run ended with "Program OK",
 * otherwise the failure code it showed ("Error code %d"). The editor ignores it;
 * the batch road turns it into the exit status. */
INT16 DO_PROGRAM(void);

#endif
