/* The grid's geometry; see geometry.h. */
#include "screen/geometry.h"

#include "model/config.h"
#include "screen/draw.h"

/* Per key count, colour display then Hercules display. The cells: 39 x 36 / 40 x 30
 * (128 keys), 31 x 36 / 40 x 30 (120 keys), 48 x 48 / 50 x 40 (78 keys). On Hercules
 * the key-lock column starts 2 pixels right of the grid, so its symbols and numbers
 * stand 2 pixels further left in the cell than on colour. */
static const GRIDGEOM GEOMETRIES[6] = {
    {128, 0, 39, 36, 2, 14, 2, 18, 4, 1, {12, 6, 6, 0}, AT_ORIGIN, WHOLE_LENGTH,
     SHORT_INDENT, SHORT_INDENT, 8, 0, 460, 80, 0, 10},
    {128, 1, 40, 30, 2, 14, 0, 14, 2, 1, {12, 6, 6, 0}, AT_ORIGIN, WHOLE_LENGTH,
     SHORT_INDENT, SHORT_INDENT, 8, 8, 5, 0, 10, 7},
    {120, 0, 31, 36, 2, 14, 2, 18, 4, 1, {12, 6, 2, -1}, OWN_LENGTH, WHOLE_LENGTH,
     OWN_LENGTH, SHORT_INDENT, 8, 0, 460, 80, 0, 10},
    {120, 1, 40, 30, 2, 14, 0, 14, 2, 1, {12, 6, 2, -1}, OWN_LENGTH, WHOLE_LENGTH,
     OWN_LENGTH, SHORT_INDENT, 8, 8, 5, 0, 10, 7},
    {78, 0, 48, 48, 4, 20, 4, 20, 4, 0, {16, 8, 8, 0}, OWN_LENGTH, OWN_LENGTH,
     AT_ORIGIN, AT_ORIGIN, 18, 0, 460, 80, 0, 10},
    {78, 1, 50, 40, 4, 20, 4, 10, 2, 0, {16, 8, 8, 0}, OWN_LENGTH, OWN_LENGTH,
     AT_ORIGIN, AT_ORIGIN, 10, 8, 5, 0, 10, 7},
};

const GRIDGEOM *GEOM = 0;

const GRIDGEOM *GRID_GEOMETRY(INT16 H) {
    INT16 I;
    for (I = 0; I < (INT16)(sizeof GEOMETRIES / sizeof GEOMETRIES[0]); I++)
        if (GEOMETRIES[I].KEYS == NKEYS && GEOMETRIES[I].HERC == (H == 1 ? 1 : 0)) return &GEOMETRIES[I];
    return &GEOMETRIES[H == 1 ? 5 : 4]; /* a key count of no build: the smallest grid's */
}

const GRIDGEOM *GRID(void) { return GEOM ? GEOM : GRID_GEOMETRY(CBL); }

void SET_GEOMETRY(void) {
    X1 = 0;
    Y1 = GRID_TOP;
    CBL = (INT16)(ON_HERCULES() ? 1 : 0);
    GEOM = GRID_GEOMETRY(CBL);
    XOFF = GEOM->CELL_W;
    YOFF = GEOM->CELL_H;
    X2 = (INT16)(XOFF * KBCFG->COLS);
    Y2 = (INT16)(YOFF * KBCFG->ROWS + Y1);
    XMAX = (INT16)((X2 - X1) / XOFF);
    YMAX = (INT16)((Y2 - Y1) / YOFF);
}

INT16 KEY_CELL_X(INT16 K) { return (INT16)(X1 + (K % KBCFG->COLS) * XOFF); }
INT16 KEY_CELL_Y(INT16 K) { return (INT16)(Y1 + (K / KBCFG->COLS) * YOFF); }

INT16 LOCK_X_ON(INT16 J, INT16 H) { return H == 1 ? (INT16)(X2 + 2) : (INT16)(X1 + J * XOFF); }
INT16 LOCK_Y_ON(INT16 J, INT16 H) { return H == 1 ? (INT16)(Y1 + (J - 2) * YOFF) : (INT16)(Y2 + LOCK_GAP); }

INT16 LOCK_CELL_X(INT16 J) { return LOCK_X_ON(J, CBL); }
INT16 LOCK_CELL_Y(INT16 J) { return LOCK_Y_ON(J, CBL); }

INT16 CENTRE_OFFSET(const GRIDGEOM *G, INT16 LEN) {
    if (LEN <= 1) return G->CENTRE[0];
    return LEN <= 3 ? G->CENTRE[LEN - 1] : G->CENTRE[3];
}

INT16 STATE_LABEL_X(INT16 WHO) {
    const GRIDGEOM *G = GRID();
    return (INT16)((G->HERC ? X2 : 0) + G->STATE_X + (WHO - 1) * G->STATE_DX);
}

INT16 STATE_LABEL_Y(INT16 WHO) {
    const GRIDGEOM *G = GRID();
    return (INT16)((G->HERC ? Y1 + 4 * YOFF : 0) + G->STATE_Y + (WHO - 1) * G->STATE_DY);
}
