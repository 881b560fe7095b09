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

#define PRINT_OVER_CODEFILE (-2) /* the listing would replace the code file */

/* Writes the listing of the layout to "aaa" in the current directory, lines ending
 * in CR LF, like a code file (WORK_CREATE, WORK_FINISH): 0; -1 when it could not be
 * written completely (an old "aaa" is then as it was; a read-only one, or one that is
 * no plain file, is never replaced); PRINT_OVER_CODEFILE when "aaa" is the code file
 * FILENAME names (the same file under any name). It shows no message: the caller
 * does. */
INT16 DO_PRINT(void);
/* The listing into NAME: 0 or -1, as DO_PRINT. */
INT16 DO_PRINT_TO(const char *NAME);
/* The same, refused with PRINT_OVER_CODEFILE when NAME is the code file CODEFILE. */
INT16 DO_PRINT_OF(const char *CODEFILE, const char *NAME);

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
