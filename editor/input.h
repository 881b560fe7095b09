/* The text field of the editor, and the emptying of the keyboard buffer after a
 * capture. (The key-string field is in keystring.h.) */
#ifndef EDITOR_INPUT_H
#define EDITOR_INPUT_H

#include "platform/clib.h"

/* What the text field and the key-string field share. */
#define FIELD_COLOR 0x70     /* light grey */
#define CHAR_W 8             /* the width of "W" in the 8 x 8 font */
#define LINE_NORMAL 0        /* CUR_GO's modes: the underline drawn ... */
#define LINE_XOR 1           /* ... and taken away again */
#define CH_BACKSPACE 8
#define CH_ENTER 13
#define CH_ESC 27
#define CH_EXTENDED 0        /* an extended key: a second byte follows */

/* A light-grey field of LEN characters at pixel (X, Y) with an underline cursor.
 * Characters 0x20..0x7D are taken into STR (which holds LEN characters and a zero
 * byte; it is not cleared first), Backspace takes the last one back, extended keys do
 * nothing. The number of characters typed when ended with Enter, -1 with Esc. The
 * line write mode is XOR afterwards. */
INT16 GGETS(INT16 X, INT16 Y, char *STR, INT16 LEN);

/* Reads and drops every keystroke waiting in the BIOS keyboard buffer. */
void CLEAR_KBUF(void);

#endif
