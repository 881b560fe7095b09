// The interrupt controller (Intel 8259A, master only): the request, in-service and
// mask registers with their fixed priorities (IRQ 0 highest), and the ports 0x20 and
// 0x21 (end of interrupt, the mask register, reading IRR/ISR, the initialisation
// words). The machine's delivery loop (machine.cpp) asks it which request the CPU
// takes; the devices raise and lower their request lines here.
#pragma once

#include <cstdint>

namespace sim {

void pic_install(); // maps the ports and registers the reset hook (once)
void pic_clear();   // power-on: no request, nothing in service, nothing masked

// ---- request lines (the devices) -------------------------------------------------
void raise_irq(int irq);         // edge: request line goes high
void lower_irq(int irq);

// ---- the CPU's side --------------------------------------------------------------
// A request that is not masked and of a higher level than any in service.
bool pic_pending();
// INTA: the highest such request moves from the request to the in-service register;
// its level. Only when pic_pending().
int pic_acknowledge();

// ---- registers (the ports, the BIOS and tests) -----------------------------------
void pic_eoi();                  // non-specific end of interrupt (0x20 to port 0x20)
void pic_specific_eoi(int irq);  // ends the service of one level
bool irq_in_service(int irq);
void pic_set_mask(uint8_t imr);  // interrupt mask register: a set bit holds that IRQ back
uint8_t pic_mask();
uint8_t pic_requests();          // interrupt request register
uint8_t pic_in_service();        // in-service register

} // namespace sim
