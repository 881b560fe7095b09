// The programmable interval timer (8254) on ports 0x40..0x43 and the speaker gate on
// port 0x61. Counter 0 raises IRQ 0 at every rising edge of its OUT pin; counter 2
// is only counted; the speaker makes no sound, its clicks are counted.
#pragma once

#include <cstdint>

namespace sim {

void pit_install(); // maps the ports and registers the reset hook (once)

uint64_t pit_clocks(uint64_t ns);   // timer input clocks from power-on to machine time ns
uint64_t pit_clock_time(uint64_t clocks); // the machine time of a clock edge (rounded up)
uint16_t pit_count(int channel);    // the counter's value now, as a latch would give it
uint32_t speaker_clicks();          // times the speaker data bit was switched on since power-on

} // namespace sim
