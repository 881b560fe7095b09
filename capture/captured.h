/* The captured key: what one capture delivers to the edit commands, the key-string
 * input and the tests. */
#ifndef CAPTURE_CAPTURED_H
#define CAPTURE_CAPTURED_H

#include "platform/clib.h"

#define SYMBOL_TEXT 30

extern char SYMBOL[SYMBOL_TEXT]; /* one character or a key name */
extern UINT16 KEYCODE;           /* scan code set 2 make code, 0..0xFF */
extern UINT16 ATRI;              /* attribute byte in the low 8 bits */
extern INT16 POS;                /* PC key index, or -1 */

/* Text S (at most MAX bytes read, up to its zero byte) into SYMBOL, cut to fit. */
void SET_SYMBOL(const char *S, INT16 MAX);

#endif
