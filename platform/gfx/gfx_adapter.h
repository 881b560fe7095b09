/* Inside the graphics library: what each adapter's part provides to the common
 * part (gfx.cpp), and the state they share. Not for callers of the library. */
#ifndef PLATFORM_GFX_GFX_ADAPTER_H
#define PLATFORM_GFX_GFX_ADAPTER_H

#include "platform/gfx/gfx.h"

#define GFX_FONT_BYTES (256 * 8)

extern UINT8 GFX_FONTDATA[GFX_FONT_BYTES]; /* 8 bytes per character, top row first */
extern INT16 GFX_ADAPTER;                  /* GFX_VGA, GFX_EGA, GFX_HERCMONO; 0 when not started */
extern INT16 GFX_WIDTH, GFX_HEIGHT;
extern INT16 GFX_BYTES_PER_ROW;
extern INT16 GFX_PLANES;                   /* bit planes of an image: 4 colour, 1 monochrome */

/* Floor division by 8 and the pixel's bit within its byte, for negative x too. */
INT16 GFX_BYTE_OF(INT16 X);

/* A drawing pass: lines (OP GFX_COPY or GFX_XOR) or text (GFX_COPY) in COLOR.
 * Between BEGIN and END only HLINE, VLINE, PIXEL and GLYPH; all take clipped,
 * on-screen coordinates. */
void PLANAR_BEGIN(INT16 COLOR, INT16 OP);
void PLANAR_END(void);
void PLANAR_HLINE(INT16 X1, INT16 X2, INT16 Y);
void PLANAR_VLINE(INT16 X, INT16 Y1, INT16 Y2);
void PLANAR_MASKED(INT16 COLUMN, INT16 Y, UINT8 MASK); /* the pixels of MASK in one byte */
void PLANAR_CLEAR(void);
void PLANAR_SETBK(INT16 COLOR);
void PLANAR_READ_PLANE(INT16 PLANE);      /* read mode 0 from PLANE */
void PLANAR_WRITE_PLANE(INT16 PLANE, INT16 OP); /* CPU writes to PLANE only, OP of images */
void PLANAR_WRITE_BYTE(UINT16 OFF, UINT8 VALUE, UINT8 MASK);
void PLANAR_IMAGE_END(void);
void PLANAR_LATCH_COPY(void);             /* write mode 1, all planes: each write stores the latches */

void HERC_BEGIN(INT16 COLOR, INT16 OP);
void HERC_HLINE(INT16 X1, INT16 X2, INT16 Y);
void HERC_VLINE(INT16 X, INT16 Y1, INT16 Y2);
void HERC_MASKED(INT16 COLUMN, INT16 Y, UINT8 MASK);
void HERC_CLEAR(void);
void HERC_WRITE_OP(INT16 OP);             /* OP of the image bytes that follow */
void HERC_WRITE_BYTE(UINT16 OFF, UINT8 VALUE, UINT8 MASK);
UINT16 HERC_OFFSET(INT16 COLUMN, INT16 Y); /* display memory offset of a byte */

INT16 PLANAR_START(INT16 MODE);           /* GFX_OK or a result code */
void PLANAR_STOP(void);
INT16 HERC_START(void);
/* 1 when HERC_START mapped page 1 (no colour adapter beside the card). */
extern INT16 HERC_PAGE1;
/* 1 when a CRT controller answers at the index port INDEX (0x3B4, 0x3D4). */
INT16 CRTC_PRESENT(UINT16 INDEX);
void HERC_STOP(void);

#endif
