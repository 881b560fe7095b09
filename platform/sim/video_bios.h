// The simulated video BIOS (interrupt 0x10) and the choice of display adapter.
//
//   KBPROG_SIM_DISPLAY=vga|hercules|none   read at every power-on (default vga)
//     vga       an EGA/VGA colour adapter with its BIOS: modes 0x03 and 0x12 (and
//               EGA's 0x10), EGA information (12h/10h), display combination (1A00h),
//               the 8 x 8 font (1130h, BH = 3 and 4) in its ROM at C000
//   every card: cursor, scroll and teletype (02h, 03h, 06h, 0Eh) on the text screen
//     hercules  a Hercules graphics card: a monochrome adapter to the BIOS (mode 7
//               only, none of the EGA/VGA functions), found through its ports
//     none      a plain monochrome display adapter: no graphics at all
// The system ROM holds the 8 x 8 font as well, characters 0..127 at F000:FA6E and
// 128..255 where vector 0x1F points, for cards whose BIOS has no font service.
#pragma once

#include <cstdint>

#include "platform/sim/screen.h"

namespace sim {

void video_install();          // the adapters, the interrupt 0x10 service, the reset hook (once)

constexpr uint16_t VIDEO_ROM_SEG = 0xC000;
constexpr uint16_t VIDEO_FONT_LOW_OFF = 0x3000;  // 8 x 8 characters 0..127
constexpr uint16_t VIDEO_FONT_HIGH_OFF = 0x3400; // 8 x 8 characters 128..255
constexpr uint16_t SYSTEM_FONT_HIGH_OFF = 0xF600; // in segment 0xF000, behind vector 0x1F

} // namespace sim
