/* Fields of the BIOS data area (segment 0x40) that the program reads and writes. */
#ifndef PLATFORM_ROMDAT_H
#define PLATFORM_ROMDAT_H

#define BIOSDATA_SEG 0x0040
#define SHFLGS 0x0017   /* shift state: 0 RShift 1 LShift 2 Ctrl 3 Alt 4 Scroll 5 Num 6 Caps 7 Ins */
#define SHFLGS2 0x0018  /* 0 LCtrl 1 LAlt 2 SysRq 3 hold 4 Scroll key 5 Num key 6 Caps key 7 Ins key */
#define ALTDATA 0x0019  /* value typed with Alt and the numeric keypad */
#define TICKCOUNT 0x006C /* timer tick count, low word (about 18.2 per second) */

#endif
