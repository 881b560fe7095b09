/* The text field of the editor, and the emptying of the keyboard buffer after a
 * capture. (The key-string field is in keystring.h.) */
#ifndef EDITOR_INPUT_H
#define EDITOR_INPUT_H

#include "platform/clib.h"

/* A light-grey field of LEN characters at pixel (X, Y) with an underline cursor.
 * Characters 0x20..0x7D are taken into STR (which holds LEN characters and a zero
 * byte; it is not cleared first), Backspace takes the last one back, extended keys do
 * nothing. The number of characters typed when ended with Enter, -1 with Esc. The
 * line write mode is XOR afterwards. */
INT16 GGETS(INT16 X, INT16 Y, char *STR, INT16 LEN);

/* Reads and drops every keystroke waiting in the BIOS keyboard buffer. */
void CLEAR_KBUF(void);

#endif
