// The interrupt controller's ports 0x20 and 0x21 (the delivery itself is in
// machine.cpp): end of interrupt, the mask register, reading IRR/ISR.
#pragma once

namespace sim {
void pic_install(); // maps the ports and registers the reset hook (once)
} // namespace sim
