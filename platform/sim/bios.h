// The simulated BIOS: the data area at power-on, the timer and keyboard interrupt
// handlers (vectors 8 and 9), the keyboard buffer with its service (interrupt 0x16),
// the system service hooks (0x15) and a printer service without a printer (0x17).
//
// The services take their arguments in sim::regs(), as INT would in the registers;
// pc.h's BIOS_KBD_* and BIOS_* calls load the registers and call the vector, so a
// program that hooks a vector sees the calls as on the real machine.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/sim/bios_data.h"
#include "platform/sim/machine.h"

namespace sim {

// The BIOS's own reads and writes of its data area (they cost no machine time).
inline uint8_t bda_byte(uint16_t off) { return mem_read(linear(bda::SEG, off)); }
inline void set_bda_byte(uint16_t off, uint8_t v) { mem_write(linear(bda::SEG, off), v); }
inline uint16_t bda_word(uint16_t off) { return uint16_t(bda_byte(off) | bda_byte(uint16_t(off + 1)) << 8); }
inline void set_bda_word(uint16_t off, uint16_t v) {
    set_bda_byte(off, uint8_t(v));
    set_bda_byte(uint16_t(off + 1), uint8_t(v >> 8));
}

// A BIOS handler's port accesses: each costs one bus access of machine time.
inline uint8_t bios_in(uint16_t port) {
    spend_call();
    return port_in(port);
}
inline void bios_out(uint16_t port, uint8_t v) {
    spend_call();
    port_out(port, v);
}

// An interrupt handler keeps the interrupted code's registers.
struct SavedRegs {
    Regs saved = regs();
    ~SavedRegs() { regs() = saved; }
};

void bios_install(); // registers the handlers and the reset hook (once)

// ---- keyboard buffer (0040:001A..003D, pointers as the data area says) ----------
bool kbd_buffer_store(uint16_t word);  // false when the buffer is full
bool kbd_buffer_peek(uint16_t *word);  // the next keystroke, left in the buffer
bool kbd_buffer_take(uint16_t *word);  // the next keystroke, taken out
int kbd_buffer_count();
void kbd_buffer_flush();

// ---- the keyboard asked -----------------------------------------------------------
// Every service that asks for a key or whether one is waiting (BIOS 10h/11h, DOS
// 0Bh/07h) calls input_asked() first; while a blocking read waits, it calls it again
// every INPUT_ASK_INTERVAL of machine time. Listeners (the input script, the window)
// feed keys then, and only then. Listeners stay registered across power-on.
constexpr uint64_t INPUT_ASK_INTERVAL = 10000000; // 10 ms
int add_input_listener(std::function<void()> listener); // returns an id for remove
void remove_input_listener(int id);
void input_asked();

// Waits, interrupts enabled, until the keyboard buffer holds a keystroke. With no
// listener and no key for the wait limit (60 s of machine time unless changed) the
// run ends: a message on stderr, the power-off hooks, exit status 4.
void wait_for_keystroke();
void set_input_wait_limit(uint64_t ns);
constexpr uint64_t DEFAULT_INPUT_WAIT_LIMIT = 60000000000ull;
constexpr int EXIT_NO_INPUT = 4;

// ---- handlers (bios_keyboard.cpp) -----------------------------------------------------
void bios_keyboard_interrupt(); // the default vector 9 handler (its state is in the data area)

// The BIOS's extended shift status (interrupt 0x16, AH = 12h): AL = 0040:0017, AH
// the keys held, from 0040:0018 and the right-hand Ctrl and Alt bits of 0040:0096.
uint16_t bios_extended_shift();

} // namespace sim
