/* The layout listing: a text file "aaa" with a raw dump of the key codes, a drawn
 * table of the grid, the key strings and a table of the key-lock positions. */
#ifndef TOOLS_LISTING_H
#define TOOLS_LISTING_H

#include "platform/clib.h"

#define LISTING_FILE "aaa"
#define LISTING_LINE 120

/* Frame characters of code page 437, one byte used each. */
extern int NW, NEAST, SW, SE, HUP, HDOWN, VLEFT, CENTER, BARDOWN, BARUP, BARLEFT, BARRIGHT;

extern char DOT[LISTING_LINE]; /* the table line being built */
extern char CC[LISTING_LINE];  /* one cell's text */

/* Writes the listing of the layout to "aaa": 0, or -1 when the file could not be
 * created or written (then nothing was left behind under that name). */
INT16 DO_PRINT(void);
/* The same into NAME. */
INT16 DO_PRINT_TO(const char *NAME);

void HEAD(INT16 NUM, INT16 OFFSET);                  /* top border into DOT */
void TAIL(INT16 NUM, INT16 OFFSET);                  /* bottom border into DOT */
void GETMIDDLE(INT16 COUNT, INT16 NUM, INT16 OFFSET); /* line of numbers into DOT */
/* GETFIRST and GETSECOND read at most the 12 characters of a symbol (S needs no zero
 * byte in its 13) and write at most 13 bytes to T. */
void GETFIRST(char *T, const char *S);   /* first word of symbol S, padded for centring */
void GETSECOND(char *T, const char *S);  /* rest of S after its first blank */
/* S: a buffer of LISTING_LINE bytes; OFFSET is kept below LISTING_LINE. */
INT16 MAKE5(char *S, INT16 OFFSET);      /* fits S to OFFSET characters; old length */

#endif
