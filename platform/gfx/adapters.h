/* Registers of the display adapters: the EGA/VGA planar colour adapter and the
 * Hercules monochrome graphics card (and the plain monochrome adapter it extends).
 *
 * Plain constants, shared by the graphics library (which programs the real or the
 * simulated card through them) and by the simulated cards themselves.
 */
#ifndef PLATFORM_GFX_ADAPTERS_H
#define PLATFORM_GFX_ADAPTERS_H

/* ---- EGA/VGA ----------------------------------------------------------------- */

#define VGA_SEG 0xA000          /* display memory window, one byte = 8 pixels per plane */
#define VGA_BYTES_PER_ROW 80    /* 640 pixels */
#define VGA_PLANES 4

#define VGA_ATTR_PORT 0x3C0     /* attribute controller: index and data on one port, */
#define VGA_ATTR_READ 0x3C1     /* alternating by a flip-flop; data read back here */
#define VGA_MISC_WRITE 0x3C2    /* miscellaneous output register (write) */
#define VGA_SEQ_INDEX 0x3C4     /* sequencer */
#define VGA_SEQ_DATA 0x3C5
#define VGA_DAC_READ_INDEX 0x3C7 /* DAC: the entry the next reads of VGA_DAC_DATA come from */
#define VGA_DAC_WRITE_INDEX 0x3C8 /* DAC: the entry the next writes go to */
#define VGA_DAC_DATA 0x3C9      /* red, green, blue (6 bits each), then the next entry */
#define VGA_MISC_READ 0x3CC
#define VGA_GC_INDEX 0x3CE      /* graphics controller */
#define VGA_GC_DATA 0x3CF
#define VGA_CRTC_INDEX 0x3D4    /* CRT controller (colour addresses) */
#define VGA_CRTC_DATA 0x3D5
#define VGA_STATUS1 0x3DA       /* input status 1; reading it resets the attribute flip-flop */

/* Sequencer registers. */
#define SEQ_RESET 0x00
#define SEQ_CLOCKING 0x01
#define SEQ_MAP_MASK 0x02       /* bit p: CPU writes reach plane p */
#define SEQ_CHAR_MAP 0x03
#define SEQ_MEMORY_MODE 0x04

/* Graphics controller registers. */
#define GC_SET_RESET 0x00       /* bit p: the value written to plane p when enabled below */
#define GC_ENABLE_SET_RESET 0x01 /* bit p: plane p takes the Set/Reset value (write mode 0) */
#define GC_COLOR_COMPARE 0x02
#define GC_DATA_ROTATE 0x03     /* rotate count and function select, diagram below */
#define GC_READ_MAP 0x04        /* plane that read mode 0 returns */
#define GC_MODE 0x05            /* write mode, read mode, diagram below */
#define GC_MISC 0x06            /* bit 0 graphics, bits 2-3 memory map */
#define GC_COLOR_DONT_CARE 0x07
#define GC_BIT_MASK 0x08        /* bit i set: pixel i takes the new value, else keeps the latch */

/* GC_DATA_ROTATE:
 *   7 6 5 | 4 3      | 2 1 0
 *   -     | function | rotate count
 * function: 00 replace, 01 AND, 10 OR, 11 XOR, each with the latched byte. */
#define GC_FUNC_REPLACE 0x00
#define GC_FUNC_AND 0x08
#define GC_FUNC_OR 0x10
#define GC_FUNC_XOR 0x18
#define GC_FUNC_MASK 0x18
#define GC_ROTATE_MASK 0x07

/* GC_MODE:
 *   7 | 6 5      | 4    | 3    | 2 | 1 0
 *   - | shift    | odd/ | read | - | write mode
 *     | register | even | mode |   |
 * write mode 0: CPU byte (or Set/Reset) through function and bit mask;
 *            1: the latches written back unchanged;
 *            2: bit p of the CPU byte, repeated 8 times, to plane p;
 *            3: Set/Reset through a bit mask of the rotated CPU byte (VGA only).
 * read mode 0: the byte of plane GC_READ_MAP; 1: colour compare. */
#define GC_WRITE_MODE_MASK 0x03
#define GC_READ_MODE_1 0x08

/* Attribute controller registers (index written with bit 5 set keeps the display on). */
#define ATTR_PALETTE_0 0x00     /* 0x00..0x0F: pixel value to 6-bit colour */
#define ATTR_MODE_CONTROL 0x10  /* bit 0 graphics */
#define ATTR_OVERSCAN 0x11
#define ATTR_PLANE_ENABLE 0x12  /* bits 0-3: planes that take part in the pixel value */
#define ATTR_HPAN 0x13
#define ATTR_COLOR_SELECT 0x14
#define ATTR_REGISTERS 0x15
#define ATTR_PALETTE_SOURCE 0x20 /* index bit: palette source is the display */

/* VGA_STATUS1 bits. */
#define STATUS1_DISPLAY_OFF 0x01 /* horizontal or vertical blanking */
#define STATUS1_VRETRACE 0x08

/* ---- Hercules graphics card (and the monochrome display adapter) ------------- */

#define HERC_SEG 0xB000         /* page 0; page 1 at 0xB800 */
#define HERC_BYTES_PER_ROW 90   /* 720 pixels, one bit each, bit 7 leftmost */
#define HERC_WIDTH 720
#define HERC_HEIGHT 348
#define HERC_BANK_SIZE 0x2000   /* pixel row r lies in bank r mod 4 */
#define HERC_BANKS 4
#define HERC_PAGE_SIZE 0x8000

#define MDA_CRTC_INDEX 0x3B4    /* 6845 CRT controller */
#define MDA_CRTC_DATA 0x3B5
#define MDA_MODE_CONTROL 0x3B8  /* diagram below */
#define MDA_STATUS 0x3BA        /* diagram below */
#define HERC_CONFIG 0x3BF       /* bit 0: graphics may be selected; bit 1: page 1 may be mapped */

/* MDA_MODE_CONTROL:
 *   7      | 6 | 5     | 4 | 3       | 2 | 1        | 0
 *   page 1 | - | blink | - | video   | - | graphics | high
 *   (Herc) |   |       |   | enabled |   | (Herc)   | resolution */
#define MODE_HIRES 0x01
#define MODE_GRAPHICS 0x02
#define MODE_VIDEO_ON 0x08
#define MODE_BLINK 0x20
#define MODE_PAGE1 0x80
#define CONFIG_ALLOW_GRAPHICS 0x01
#define CONFIG_ALLOW_PAGE1 0x02

/* MDA_STATUS:
 *   7                  | 6 5 4 | 3           | 2 1 | 0
 *   0 during vertical  | -     | video dot   | -   | horizontal
 *   retrace (Hercules; |       |             |     | retrace
 *   constant on an MDA)|       |             |     | */
#define STATUS_HRETRACE 0x01
#define STATUS_VIDEO_DOT 0x08
#define STATUS_NOT_VRETRACE 0x80

/* 6845 registers the graphics and text modes set (R0..R11). */
#define CRTC_H_TOTAL 0
#define CRTC_H_DISPLAYED 1      /* characters per row; 2 bytes = 16 pixels each in graphics */
#define CRTC_H_SYNC_POS 2
#define CRTC_SYNC_WIDTH 3
#define CRTC_V_TOTAL 4
#define CRTC_V_ADJUST 5
#define CRTC_V_DISPLAYED 6      /* character rows shown */
#define CRTC_V_SYNC_POS 7
#define CRTC_INTERLACE 8
#define CRTC_MAX_SCANLINE 9     /* scan lines per character row, minus 1 */
#define CRTC_CURSOR_START 10
#define CRTC_CURSOR_END 11
#define CRTC_START_HIGH 12
#define CRTC_START_LOW 13
#define CRTC_CURSOR_HIGH 14
#define CRTC_CURSOR_LOW 15
#define CRTC_MODE_REGISTERS 12  /* R0..R11 differ between the modes */
#define CRTC_REGISTERS 18

/* ---- Video BIOS (interrupt 0x10) --------------------------------------------- */

#define VIDEO_SET_MODE 0x00     /* AH: AL = mode (bit 7: keep display memory) */
#define VIDEO_GET_MODE 0x0F     /* AH: AL = mode, AH = columns, BH = page */
#define VIDEO_FONT 0x11         /* AH; AL = 0x30: font information, BH = which font */
#define VIDEO_FONT_INFO 0x30
#define VIDEO_FONT_8X8_LOW 3    /* BH: 8 x 8 font, characters 0..127 */
#define VIDEO_FONT_8X8_HIGH 4   /* BH: 8 x 8 font, characters 128..255 */
#define VIDEO_ALT_SELECT 0x12   /* AH; BL = 0x10: EGA information (BH 0 colour, 1 mono) */
#define VIDEO_EGA_INFO 0x10
#define VIDEO_DISPLAY_COMBINATION 0x1A /* AH; AL = 0: AL = 0x1A when supported, BL = active */
#define DCC_MDA 0x01            /* display combination codes (BL) */
#define DCC_CGA 0x02
#define DCC_EGA_COLOR 0x04
#define DCC_EGA_MONO 0x05
#define DCC_VGA_MONO 0x07
#define DCC_VGA_COLOR 0x08

#define MODE_TEXT_80X25 0x03    /* colour text */
#define MODE_MONO_TEXT 0x07     /* monochrome text */
#define MODE_EGA_640X350 0x10
#define MODE_VGA_640X480 0x12

/* The system ROM's 8 x 8 font of characters 0..127 (for CGA graphics modes) and the
 * vector that points to characters 128..255. */
#define ROM_FONT_SEG 0xF000
#define ROM_FONT_OFF 0xFA6E
#define VECTOR_FONT_HIGH 0x1F

#endif
