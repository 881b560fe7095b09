// The simulated PC's backbone: virtual clock, events, memory, I/O ports, the CPU's
// interrupt flag, interrupt delivery and the vector registry.
//
// Every platform call of pc.h costs a little machine time (sim::spend). Spending time
// runs the events that have come due and then delivers a pending interrupt when the
// CPU's interrupt flag is set and the interrupt controller lets it through: IRQ 1 by
// calling whatever vector 9 holds, IRQ 0 likewise through vector 8. A handler that
// sends its end-of-interrupt early and enables interrupts can be interrupted again,
// as on the real machine (the delivery is a nested call).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sim {

// ---- clock ---------------------------------------------------------------------
constexpr uint64_t US = 1000;          // nanoseconds
constexpr uint64_t MS = 1000 * US;
constexpr uint64_t CALL_COST = 1 * US; // one platform call, about one ISA bus access

uint64_t now();                  // machine time in ns since power-on
void spend(uint64_t ns);         // let ns pass: run due events, deliver interrupts
constexpr uint64_t CPU_COST = 200;       // an instruction that stays in the processor (CLI, STI)
constexpr uint64_t IO_DELAY_COST = 500;  // the short jump pair between two port accesses
void spend_call();               // spend(CALL_COST)
void spend_short(uint64_t ns);   // spend a few hundred ns at most: the per-call fast path
// Lets machine time pass until pred() holds or limit ns have passed (events and
// interrupts run meanwhile); returns pred(). Used by waiting BIOS/DOS services.
bool wait_until(const std::function<bool()> &pred, uint64_t limit_ns);

// ---- events ----------------------------------------------------------------------
using EventId = uint64_t;
EventId schedule(uint64_t at_ns, std::function<void()> fn); // run fn at machine time at_ns
void cancel(EventId id);

// ---- memory (1 MiB, real mode) ---------------------------------------------------
uint32_t linear(uint16_t seg, uint16_t off);
uint8_t mem_read(uint32_t addr);
void mem_write(uint32_t addr, uint8_t v);
uint8_t *ram();                  // plain RAM (not the mapped device windows)
struct MemHandler {
    std::function<uint8_t(uint32_t)> read;
    std::function<void(uint32_t, uint8_t)> write;
};
void map_memory(uint32_t first, uint32_t last, MemHandler h); // a device window

// ---- ports -----------------------------------------------------------------------
struct PortHandler {
    std::function<uint8_t(uint16_t)> in;
    std::function<void(uint16_t, uint8_t)> out;
};
void map_ports(uint16_t first, uint16_t last, PortHandler h);
uint8_t port_in(uint16_t port);  // unmapped ports read 0xFF
void port_out(uint16_t port, uint8_t v);

// ---- CPU -------------------------------------------------------------------------
bool interrupt_flag();
void set_interrupt_flag(bool on);

// The interrupt controller (request, in-service and mask registers, priorities) is
// in pic.h; the delivery loop here asks it for the request to take.

// ---- registers -----------------------------------------------------------------
// What a software interrupt passes to a BIOS service and gets back: the general
// registers and the two flags the services report in.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, bp = 0;
    bool carry = false, zero = false;
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | v << 8); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
};
Regs &regs();

// ---- vectors ---------------------------------------------------------------------
// A handler is either a program function (registered under a fake far address in
// segment HANDLER_SEG) or one of the simulated BIOS's own services (segment BIOS_SEG).
constexpr uint16_t HANDLER_SEG = 0x1000;
constexpr uint16_t BIOS_SEG = 0xF000;
uint32_t register_handler(void (*fn)(), const std::string &name);
uint32_t register_bios_handler(std::function<void()> fn, const std::string &name);
uint32_t vector(uint8_t n);
void set_vector(uint8_t n, uint32_t far);
// Software interrupt: calls whatever vector n holds, as INT n would (flags saved,
// interrupt flag cleared for the handler, restored on return).
void software_interrupt(uint8_t n);
std::string handler_name(uint32_t far); // "" for an unknown address

// ---- power -----------------------------------------------------------------------
// Resets the whole machine to power-on: clock 0, memory clear, devices reset
// (every device registers a reset hook), vectors of the BIOS installed.
void power_on();
void on_reset(std::function<void()> fn); // called by power_on, in registration order
void on_power_off(std::function<void()> fn);
void power_off();                        // runs the power-off hooks (dumps, logs)

} // namespace sim
