// The simulated EGA/VGA colour adapter: four bit planes behind the 0xA000 window,
// the sequencer's map mask, the graphics controller (Set/Reset, Enable Set/Reset,
// data rotate and function select, read map, write and read modes, bit mask), the
// attribute controller's palette and the DAC. Registers are in
// platform/gfx/adapters.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sim/screen.h"

namespace sim {

void vga_install();             // ports 0x3C0..0x3DA and the A0000..AFFFF window
void vga_reset(bool present);   // power-on: registers cleared; absent: the card answers nothing
bool vga_present();

// What the video BIOS's mode set programs (the register tables of the mode).
void vga_set_mode(uint8_t mode, bool clear_memory);
uint8_t vga_mode();             // the mode last set
bool vga_graphics();            // a graphics mode is on

Screen vga_screen();            // the displayed picture (640 x 480 in mode 0x12)
uint8_t vga_pixel(int x, int y); // pixel value 0..15 from the four planes
uint64_t vga_generation();      // changes whenever display memory or a register does
// The register values, for tests of the drawing library.
uint8_t vga_gc(uint8_t index);
uint8_t vga_seq(uint8_t index);
uint8_t vga_attr(uint8_t index);

} // namespace sim
