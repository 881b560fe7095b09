/* The key-string field: a sequence of captured keys recorded as the code bytes the
 * keyboard will send for them, with a readable text of the sequence.
 *
 * Each capture is a single key (modifiers included) with the lock keys frozen. Shift,
 * Ctrl and Alt become a press the first time and a release the second; Enter,
 * Backspace and Esc ask first whether they end the string, delete the last key or
 * give up, and are stored as keys when the answer is not Y (an answer that is an
 * extended key is read whole, both bytes). Modifiers still held at the end get their
 * release codes: the codes stored plus one release for every modifier held never
 * exceed the room, so those always fit.
 *
 *  - The field shows the last symbols that fit its KS_FIELD_CELLS characters.
 *  - A capture that places no key adds nothing: no zero code can cut a string short.
 *  - Delete removes the last key and only that one; a modifier's press or release
 *    taken back takes its effect on the held modifiers back too, so the finished
 *    string releases exactly the modifiers it pressed and its text matches its codes.
 *  - A one-character symbol below 0x20 (the 120-key builds' arrow glyphs; Left is
 *    0x1B) is not taken for the character it codes, so Left does not ask the Esc
 *    question. */
#ifndef EDITOR_KEYSTRING_H
#define EDITOR_KEYSTRING_H

#include "platform/clib.h"

#define KS_MAXCODES 16        /* code bytes of a key string */
#define KS_SYMBOL_SIZE 15     /* the text shown for one key: 14 characters and a zero */
#define KS_HELD 5             /* modifiers pressed and not yet released */
#define KS_FREE 0xFF          /* a free entry of SHIFTKCODE */
#define KS_FIELD_CELLS 60     /* the field's width in characters */

/* Code bytes of a key string besides the captured set 2 make codes. */
#define KS_SHIFT 0x12         /* Shift pressed */
#define KS_CTRL 0x14          /* Ctrl pressed */
#define KS_LALT 0x11          /* left Alt pressed */
#define KS_RALT 0xA0          /* right Alt pressed */
#define KS_SHIFT_UP 0x99      /* Shift released */
#define KS_CTRL_UP 0x9A       /* Ctrl released */
#define KS_LALT_UP 0x9B       /* left Alt released */
#define KS_RALT_UP 0xA1       /* right Alt released */
#define KS_PADSLASH 0x9C      /* keypad / (set 2 0x4A with the 0xE0 prefix) */
#define KS_PRTSC 0x9D         /* Print Screen */
#define KS_PAUSE 0x9E         /* Pause */
#define KS_GRAY_FIRST 0x69    /* gray keys (0xE0 prefix) from this code up ... */
#define KS_GRAY_SHIFT 0x1B    /* ... are stored this much higher: 0x84..0x98 */

/* The state of the input in progress (each call starts afresh). */
extern UINT8 KCODE[KS_MAXCODES];
extern INT16 KEYCOUNT;
extern char KSYMBOL[KS_MAXCODES][KS_SYMBOL_SIZE];
extern INT16 STRCOUNT;
extern UINT8 SHIFTKCODE[KS_HELD];
extern INT16 SHIFTCOUNT;

/* Records a key string in the field at pixel (X, Y), its codes and their count on the
 * lower status line. At most LEN codes (16 at most), release codes of the modifiers
 * still held at the end included. STR is not used. On success A (REALSTR_SIZE bytes)
 * gets the symbols run together (cut to 79 characters, zero-filled) and B (the 17 code
 * bytes of a key-string slot) the codes, a zero byte and zeros; the result is the
 * number of codes. -1 when the user gave up with Esc: A and B are untouched. The line
 * write mode is XOR afterwards. */
INT16 GGETSALL(INT16 X, INT16 Y, char *STR, INT16 LEN, char *A, UINT8 *B);

#endif
