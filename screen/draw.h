/* Drawing primitives, status lines and screen geometry: the bottom layer of the
 * editor, which the programming run and the capture use too. */
#ifndef SCREEN_DRAW_H
#define SCREEN_DRAW_H

#include "platform/clib.h"

/* Display state. */
extern int GRAPHDEVICE;      /* adapter found by the graphics start-up */
extern int GRAPHMODE;
extern INT16 CBL;            /* 1 on a Hercules display */
#define HERCMONO 7           /* GRAPHDEVICE of the Hercules monochrome adapter */
INT16 ON_HERCULES(void);     /* 1 when the adapter found is the Hercules one */

/* Screen lines: the top edge of the key grid and the three lines above it. */
extern INT16 Y1;             /* 0 at program start, 106 once the editor starts */
#define TITLE_LINE (Y1 - 26)
#define UPPER_LINE (Y1 - 18)
#define LOWER_LINE (Y1 - 10)
/* A status line is cleared over the widest text that can stand there: a whole
 * REALSTR (79 characters and its zero), "Key String = " with a long key string. On
 * Hercules the key-lock column starts right of it. */
#define LINE_CELLS 80

#define PLAIN 0x1F           /* the plain block colour: white on the blue background */
#define INVERT 0xF0          /* the highlight of a cell */
#define PROMPT_COLOR 7       /* PRINTG's light-grey bar of prompts and status texts */

/* Grid geometry (set once by the editor's start-up). */
extern INT16 X1, X2, Y2, XOFF, YOFF, XMAX, YMAX;

extern char REALSTR[80];     /* result of PRINTATR */

/* Display state, screen lines and geometry as at program start (no graphics yet). */
void INIT_SCREEN(void);

INT16 INIT_GRAPH(void);      /* 0, or -1 after "Graphics error : %s \n" */
void CLOSE_GRAPH(void);      /* back to text mode */
void CHGCOLOR(INT16 COLOR);  /* the block colour */
void BLANK(INT16 X, INT16 Y, INT16 LEN);
void REVERSEB(INT16 X, INT16 Y, INT16 LEN);
void ERASE(INT16 X1, INT16 Y1);
/* The program's own formatter: %c %d %s %x, up to four arguments (16-bit values
 * passed as int, or text pointers for %s). */
char *PRINTATR(const char *A, ...);
char *VPRINTATR(const char *A, va_list AP);
/* Text in white on a bar of colour COLOR; in text mode (NOW_TEXT) a text line.
 * COLOR is an int: the last named argument before the variable ones must be of a
 * type that is passed unchanged. */
void PRINTG(INT16 X, INT16 Y, const char *S, int COLOR, ...);
void COND(INT16 A, char *B);
void CONDX(INT16 A, char *B);
INT16 MODULE(INT16 A, INT16 B);
void D_RECT(INT16 X1, INT16 X2, INT16 Y2);
void CUR_GO(INT16 X1, INT16 X2, INT16 Y2, INT16 MODE);
void DRAW_WINDOW(INT16 X1, INT16 Y1, INT16 X2, INT16 Y2, INT16 BOXCOLOR);

/* The graphics road of PRINTG: TEXT (already formatted) on its bar. */
void PRINTG_GRAPH(INT16 X, INT16 Y, const char *TEXT, INT16 COLOR);

/* Text screen (batch road and before the graphics screen starts). */
void TEXT_CLEAR(void);                 /* clears the text screen, cursor to the top */
void TEXT_GOTO(INT16 COL, INT16 ROW);  /* 1-based, as gotoxy */

#endif
