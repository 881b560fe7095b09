// The keyboard controller (8042): data port 0x60, status and command port 0x64,
// scan code set 2 to set 1 translation, IRQ 1. The keyboard device and the
// controller meet only here: the controller hands each byte the CPU writes to 0x60
// to the attached keyboard, and the keyboard sends its bytes with kbc_from_keyboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sim {

void kbc_install(); // maps the ports and registers the reset hook (once)

// The keyboard on the controller's keyboard line: receive is called with each byte
// the controller passes on (when it takes the byte from its input buffer). Returns
// the keyboard it replaces, so that a line taken over can be given back.
std::function<void(uint8_t)> kbc_attach_keyboard(std::function<void(uint8_t)> receive);

// A byte the keyboard sends. It waits in the line's queue while the keyboard
// interface is disabled or the output buffer is full, then enters the output buffer
// (translated to set 1 when the command byte says so) and raises IRQ 1.
void kbc_from_keyboard(uint8_t byte);

// A byte that a controller in front of this one translated to set 1 already (a real
// keyboard behind the host's controller, realkbd.h): it waits in the same queue and
// enters the output buffer as it is, whatever the command byte says.
void kbc_from_keyboard_translated(uint8_t byte);

// The controller's translation of one set 2 byte to set 1 (without the 0xF0 fold).
uint8_t kbc_translate_set2(uint8_t byte);

// Inspection, for tests and the byte log.
uint8_t kbc_command_byte();
bool kbc_keyboard_enabled();
size_t kbc_bytes_held();     // keyboard bytes waiting in the queue
uint64_t kbc_bytes_dropped(); // keyboard bytes lost to a full queue since power-on

} // namespace sim
