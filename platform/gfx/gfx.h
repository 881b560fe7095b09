/* The raster graphics library the editor draws with.
 *
 * Written over the adapter's ports, display memory and the video BIOS only (pc.h),
 * so that it runs unchanged on the real adapters and on the simulated ones. Two
 * kinds of adapter: EGA/VGA colour (four bit planes, 16 colours) and the Hercules
 * monochrome graphics card (one bit per pixel, four interleaved banks).
 *
 * Coordinates are pixels, (0, 0) top left; everything is clipped to the screen.
 * Text is the video BIOS's 8 x 8 font, drawn transparently (only the glyph's pixels).
 *
 * The colour adapter's Set/Reset and Enable Set/Reset registers belong to the
 * caller: the editor sets them for its block colour, and image writes, which go in
 * write mode 0, let the adapter substitute that colour on every enabled plane.
 * Lines, text and clearing use write mode 2, which ignores those two registers, and
 * every call leaves write mode 0, function "replace", bit mask 0xFF, all planes
 * writable and read plane 0 behind.
 */
#ifndef PLATFORM_GFX_GFX_H
#define PLATFORM_GFX_GFX_H

#include "platform/pc.h"

/* Adapters (GFX_INIT's DRIVER). */
#define GFX_DETECT 0            /* ask for detection */
#define GFX_EGA 3               /* EGA colour */
#define GFX_HERCMONO 7          /* Hercules monochrome graphics */
#define GFX_VGA 9               /* VGA colour */

/* Modes (GFX_INIT's MODE), the highest resolution of each adapter. */
#define GFX_EGAHI 1             /* 640 x 350, 16 colours */
#define GFX_VGAHI 2             /* 640 x 480, 16 colours */
#define GFX_HERCMONOHI 0        /* 720 x 348, monochrome */

/* Result codes. */
#define GFX_OK 0
#define GFX_NO_INIT -1          /* the library was not started */
#define GFX_NOT_DETECTED -2     /* no graphics adapter found */
#define GFX_INVALID_DRIVER -4   /* an adapter the library does not drive */
#define GFX_INVALID_MODE -10    /* a mode the adapter does not have */
#define GFX_NO_FONT -8          /* the video BIOS gave no font */
#define GFX_BUFFER_SMALL -12    /* an image does not fit the caller's buffer */

/* Line write modes. */
#define GFX_COPY 0
#define GFX_XOR 1

/* Image write-back operations. */
#define GFX_COPY_PUT 0          /* the saved pixels */
#define GFX_XOR_PUT 1           /* saved pixels XOR screen */
#define GFX_NOT_PUT 4           /* the saved pixels inverted */

#define GFX_IMAGE_HEADER 4      /* width - 1, height - 1, little-endian 16-bit words */

/* Starts the adapter DRIVER (GFX_DETECT: the one found) in MODE (with detection:
 * the adapter's highest resolution) and fills both in. The outcome is GFX_RESULT. */
void GFX_INIT(INT16 *DRIVER, INT16 *MODE);
INT16 GFX_RESULT(void);                /* the last result code; resets it to GFX_OK */
const char *GFX_ERRORMSG(INT16 CODE);  /* the message text of a result code */
void GFX_CLOSE(void);                  /* back to text mode; nothing when not started */

INT16 GFX_MAXX(void);                  /* the last column and row of the screen */
INT16 GFX_MAXY(void);

void GFX_SETCOLOR(INT16 COLOR);        /* drawing colour 0..15 (monochrome: 0 or lit) */
INT16 GFX_GETCOLOR(void);
void GFX_SETBKCOLOR(INT16 COLOR);      /* background: reprograms palette entry 0 */
INT16 GFX_GETBKCOLOR(void);
void GFX_SETWRITEMODE(INT16 MODE);     /* GFX_COPY or GFX_XOR, for lines and rectangles */
INT16 GFX_GETWRITEMODE(void);

void GFX_LINE(INT16 X1, INT16 Y1, INT16 X2, INT16 Y2);
void GFX_RECTANGLE(INT16 LEFT, INT16 TOP, INT16 RIGHT, INT16 BOTTOM);
void GFX_OUTTEXTXY(INT16 X, INT16 Y, const char *TEXT); /* 8 x 8, drawing colour */
void GFX_CLEARDEVICE(void);            /* every pixel to 0, the background */

/* Images: a rectangle with both corners included. The bytes GFX_GETIMAGE stores
 * for it (0 when the rectangle is empty); it stores nothing when SIZE is smaller
 * and sets GFX_BUFFER_SMALL. */
UINT16 GFX_IMAGESIZE(INT16 LEFT, INT16 TOP, INT16 RIGHT, INT16 BOTTOM);
void GFX_GETIMAGE(INT16 LEFT, INT16 TOP, INT16 RIGHT, INT16 BOTTOM, UINT8 *BUF, UINT16 SIZE);
void GFX_PUTIMAGE(INT16 LEFT, INT16 TOP, const UINT8 *BUF, INT16 OP);

/* An area of the screen kept in the adapter's own memory, beyond the picture it
 * shows, and put back later pixel for pixel; no buffer of the caller's. EGA/VGA: the
 * bytes of each plane after the screen's (VGA 640 x 480: 27136 of its 65536), copied
 * through the latches, all four planes with one read and one write. Hercules:
 * display page 1 (32768 bytes), which the library maps in graphics mode only when no
 * colour adapter answers beside the card (a CRT controller at 0x3D4: B8000 is then
 * that adapter's text memory); with one there is no spare memory (GFX_SPAREBYTES 0)
 * and nothing can be kept. The area is whole display bytes: LEFT and RIGHT widen to
 * the bytes that hold them; it is clipped to the screen.
 * GFX_KEEPAREA: 0, or -1 (GFX_BUFFER_SMALL, nothing kept) when the area has more
 * bytes than GFX_SPAREBYTES. GFX_PUTBACKAREA: the area kept last, back in its place
 * (nothing when none is kept). The spare memory holds one area at a time. */
UINT16 GFX_SPAREBYTES(void);           /* bytes per plane beyond the picture; 0 when not started or none */
INT16 GFX_KEEPAREA(INT16 LEFT, INT16 TOP, INT16 RIGHT, INT16 BOTTOM);
void GFX_PUTBACKAREA(void);

#endif
