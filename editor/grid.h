/* The key grid: the cells of the keyboard's keys and of the key-lock positions,
 * their contents and the operations that clear, invert or colour one cell, drawn
 * with screen/. The menus, the commands and the tools use it; nothing below the
 * editor does. */
#ifndef EDITOR_GRID_H
#define EDITOR_GRID_H

#include "screen/draw.h"
#include "screen/geometry.h"

#define BLOCK_SIZE 4000     /* one saved cell image for the cell operation */
#define CURSORBLK_SIZE 2000 /* the grid cursor's saved cell image */

extern UINT8 BLOCK[BLOCK_SIZE];
extern UINT8 *BUFA;                 /* points to BLOCK */
extern UINT8 CURSORBLK[CURSORBLK_SIZE];
extern UINT8 *CURSORBUF;            /* points to CURSORBLK */

/* The grid cursor's cell origin (kept by the menus and cursor code). */
extern INT16 LLASTX, LLASTY, LASTX, LASTY;

/* The image buffers and the grid cursor's cell origin as at program start. */
void INIT_GRID(void);

void COLORIMAGE(INT16 X, INT16 Y, INT16 COLOR);
/* The whole grid. It is called with the geometry's X1, Y1, X2, Y2, XOFF and YOFF:
 * the cells' numbers, the key-lock cells and the symbols stand where the geometry
 * puts them (KEY_CELL_X/Y, LOCK_X_ON/LOCK_Y_ON). */
void MATRIX(INT16 X1, INT16 Y1, INT16 X2, INT16 Y2, INT16 BOXCOLOR, INT16 XOFF, INT16 YOFF);
void CLEAR_ALL(void);
void REDRAW(void);
void SHOW2(INT16 WHO, INT16 X1, INT16 Y1);
void SHOW2L(INT16 WHO, INT16 X1, INT16 Y1);
void SHOW_ORIGN(INT16 H);

/* The symbol of one key or key-lock cell drawn at the place SHOW_ORIGN gives it (the
 * cell origins and symbol places are the geometry's, screen/geometry.h). */
void SHOW_KEY(INT16 K);
void SHOW_LOCK(INT16 J);

/* The number N as text at (X, Y): a cell's key or key-lock number. */
void CELL_NUMBER(INT16 X, INT16 Y, INT16 N);
void REVERSE_CUR(INT16 WHO);
void REVERSE_CURL(INT16 WHO);

#endif
