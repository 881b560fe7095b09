// pc.h on the simulated PC: the CPU, memory, vector and time procedures. Each costs
// one platform call of machine time (CLI, STI and the I/O delay less); the BIOS and DOS services live in their devices.
#include "platform/pc.h"

#include "platform/sim/machine.h"

UINT8 INPORTB(UINT16 PORT) {
    sim::spend_call();
    return sim::port_in(PORT);
}

void OUTPORTB(UINT16 PORT, UINT8 VALUE) {
    sim::spend_call();
    sim::port_out(PORT, VALUE);
}

void DISABLE(void) {
    sim::set_interrupt_flag(false);
    sim::spend_short(sim::CPU_COST);
}

void ENABLE(void) {
    sim::set_interrupt_flag(true);
    sim::spend_short(sim::CPU_COST);
}

void IO_DELAY(void) { sim::spend_short(sim::IO_DELAY_COST); }

UINT8 PEEKB(UINT16 SEG, UINT16 OFF) {
    sim::spend_call();
    return sim::mem_read(sim::linear(SEG, OFF));
}

void POKEB(UINT16 SEG, UINT16 OFF, UINT8 VALUE) {
    sim::spend_call();
    sim::mem_write(sim::linear(SEG, OFF), VALUE);
}

UINT16 PEEKW(UINT16 SEG, UINT16 OFF) {
    sim::spend_call();
    return UINT16(sim::mem_read(sim::linear(SEG, OFF)) | sim::mem_read(sim::linear(SEG, UINT16(OFF + 1))) << 8);
}

void POKEW(UINT16 SEG, UINT16 OFF, UINT16 VALUE) {
    sim::spend_call();
    sim::mem_write(sim::linear(SEG, OFF), UINT8(VALUE));
    sim::mem_write(sim::linear(SEG, UINT16(OFF + 1)), UINT8(VALUE >> 8));
}

FARPTR GETVECT(UINT8 N) {
    sim::spend_call();
    return sim::vector(N);
}

void SETVECT(UINT8 N, FARPTR VALUE) {
    sim::spend_call();
    sim::set_vector(N, VALUE);
}

FARPTR SIM_ISR_VECTOR(void (*HANDLER)(void), const char *NAME) { return sim::register_handler(HANDLER, NAME); }

void PAUSE_MS(UINT16 MS) { sim::spend(uint64_t(MS) * sim::MS); }
