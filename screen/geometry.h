/* The grid's geometry: one row per key count and kind of display, read by the key
 * grid, the edit commands, the capture's state labels and the tests. SET_GEOMETRY
 * makes the row of the active build on the display found the current one (GEOM) and
 * sets X1 .. YMAX from it (screen/draw.h).
 *
 *   cell origin of key index K    (X1 + (K mod columns) * XOFF, Y1 + (K div columns) * YOFF)
 *   key-lock cell J, colour       (X1 + J * XOFF, Y2 + 12), a row under the grid
 *   key-lock cell J, Hercules     (X2 + 2, Y1 + (J - 2) * YOFF), a column beside it
 */
#ifndef SCREEN_GEOMETRY_H
#define SCREEN_GEOMETRY_H

#include "platform/clib.h"

/* Where a second line or a label goes in a cell (the centring rules). */
#define AT_ORIGIN 0      /* at the symbol origin's x */
#define OWN_LENGTH 1     /* centred by its own length with the row's CENTRE */
#define WHOLE_LENGTH 2   /* (a key-lock symbol's second line) where the first line went */
#define SHORT_INDENT 3   /* (a label) 6 pixels in when it is shorter than 5 characters */

typedef struct GRIDGEOM {
    UINT8 KEYS;          /* the build's key count */
    UINT8 HERC;          /* 1: the Hercules arrangement (CBL), the key-lock cells in a column */
    UINT8 CELL_W, CELL_H;          /* XOFF, YOFF */
    INT8 KEY_SYMBOL_X, KEY_SYMBOL_Y;   /* a key's symbol from its cell origin */
    INT8 LOCK_SYMBOL_X, LOCK_SYMBOL_Y; /* a key-lock position's symbol from its cell origin */
    INT8 LOCK_NUMBER_X;  /* the grid's key-lock number from the cell origin (3 below its top) */
    UINT8 LOCK_LABELS;   /* 1: the KLOCK label 10 pixels right of each key-lock number */
    INT8 CENTRE[4];      /* x offset of a text of 1, 2, 3 and more characters */
    UINT8 KEY_SECOND;    /* a key symbol's second line: AT_ORIGIN or OWN_LENGTH */
    UINT8 LOCK_SECOND;   /* a key-lock symbol's second line (its first is centred by the
                            whole symbol's length): WHOLE_LENGTH, under the first, or OWN_LENGTH */
    UINT8 KEY_LABEL;     /* a key's shift label: SHORT_INDENT, OWN_LENGTH or AT_ORIGIN */
    UINT8 LOCK_LABEL;    /* a key-lock position's label: the same choices */
    INT8 LABEL_Y;        /* the label's line below the symbol origin */
    INT8 STATE_X;        /* the capture's first state label: from (X2, Y1 + 4 * YOFF) when */
    INT16 STATE_Y;       /* HERC, else from (0, 0); then each next one this far on: */
    UINT8 STATE_DX, STATE_DY;
    UINT8 STATE_CELLS;   /* characters a state label is erased over */
} GRIDGEOM;

/* The row in use (0 before SET_GEOMETRY), and the row of the active build for either
 * arrangement (H 1 Hercules, 0 colour). GRID() is the row in use, or before
 * SET_GEOMETRY the row of CBL. */
extern const GRIDGEOM *GEOM;
const GRIDGEOM *GRID_GEOMETRY(INT16 H);
const GRIDGEOM *GRID(void);

#define GRID_TOP 106         /* Y1 once the editor starts */
#define LOCK_GAP 12          /* from the grid's bottom edge to the key-lock row (colour) */

/* X1, Y1 = 0, 106; the cell size of the build and display; CBL; X2, Y2, XMAX, YMAX. */
void SET_GEOMETRY(void);

/* Cell origins of key index K and of key-lock index J (by CBL; LOCK_X_ON and
 * LOCK_Y_ON for either arrangement). */
INT16 KEY_CELL_X(INT16 K);
INT16 KEY_CELL_Y(INT16 K);
INT16 LOCK_X_ON(INT16 J, INT16 H);
INT16 LOCK_Y_ON(INT16 J, INT16 H);
INT16 LOCK_CELL_X(INT16 J);
INT16 LOCK_CELL_Y(INT16 J);

/* The x offset that centres a text of LEN characters in a cell of row G. */
INT16 CENTRE_OFFSET(const GRIDGEOM *G, INT16 LEN);

/* The place of the capture's state label WHO (1..6) on the current display. */
INT16 STATE_LABEL_X(INT16 WHO);
INT16 STATE_LABEL_Y(INT16 WHO);

#endif
