// The simulated monochrome adapter: a Hercules graphics card, or (without its
// graphics) a plain monochrome display adapter. The 6845 CRT controller, the mode
// control register, the configuration switch, the status port with its retrace bits,
// display page 0 at B0000..B7FFF and page 1 at B8000..BFFFF (there only while the
// configuration switch maps it; the picture shown is page 0's).
// Registers are in platform/gfx/adapters.h.
#pragma once

#include <cstdint>

#include "platform/sim/screen.h"

namespace sim {

enum class Mono { Absent, Mda, Hercules };

void hercules_install();        // ports 0x3B4..0x3BF and the page 0 window
void hercules_reset(Mono kind); // power-on: text mode, memory cleared
bool hercules_graphics();       // graphics selected and the display on
void hercules_set_text_mode();  // what the BIOS's mode 7 set programs
Screen hercules_screen();       // the displayed picture (720 x 348 in graphics)
bool hercules_pixel(int x, int y); // a lit pixel of page 0, graphics layout
uint8_t hercules_crtc(uint8_t index);
uint64_t hercules_generation(); // changes whenever display memory or a register does

} // namespace sim
