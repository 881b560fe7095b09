// The keyboard controller (8042): data port 0x60, status and command port 0x64,
// scan code set 2 to set 1 translation, IRQ 1. A value (Kbc) handed its neighbours'
// callbacks (KbcWiring): the keyboard device and the controller meet only there, the
// controller handing each byte the CPU writes to 0x60 to the keyboard's receive, the
// keyboard sending its bytes to the controller's deliver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sim {

// ---- the controller as a value ------------------------------------------------------
// Its neighbours, handed to it by whoever makes it: the machine wires them to the
// keyboard on the line, the interrupt controller and the machine's clock; a test can
// wire them to its own stubs and drive the controller alone.
struct KbcWiring {
    std::function<void(uint8_t)> to_keyboard;  // the attached keyboard's receive
    std::function<void(bool)> irq1;            // IRQ 1 raised (true) or lowered
    std::function<uint64_t()> now;             // machine time in ns
    std::function<void(uint64_t, std::function<void()>)> schedule; // run a step at that time
};

// What the next byte written to 0x60 is for (one state variable, set by a command).
enum class KbcDataTarget : uint8_t { Keyboard, CommandByte, OutputPort, OutputBuffer };

struct Kbc {
    static constexpr size_t QUEUE_SIZE = 256; // bytes the keyboard line can hold back

    KbcWiring wiring;

    uint8_t mode;                 // the command byte
    uint8_t outport;
    KbcDataTarget target = KbcDataTarget::Keyboard;

    uint8_t input = 0;            // input buffer
    bool input_full = false;
    bool input_is_command = false;
    bool take_scheduled = false;

    uint8_t output = 0;           // output buffer
    bool output_full = false;
    uint8_t reply = 0;            // a controller reply waiting for the output buffer
    bool reply_waiting = false;

    uint8_t queue[QUEUE_SIZE] = {};
    bool in_set1[QUEUE_SIZE] = {}; // translated already: enters as it is
    size_t head = 0, count = 0;
    uint64_t dropped = 0;
    bool break_pending = false;   // translation: 0xF0 seen, the next code is a release

    Kbc();                        // as at power-on, not wired
};

void kbc_power_on(Kbc &c);                        // state as at power-on; the wiring stays
uint8_t kbc_read(Kbc &c, uint16_t port);          // 0x60 or 0x64
void kbc_write(Kbc &c, uint16_t port, uint8_t v); // 0x60 or 0x64
// A byte from the keyboard line: IN_SET1 when a controller in front of this one
// translated it already.
void kbc_deliver(Kbc &c, uint8_t byte, bool in_set1);

// The controller's translation of one set 2 byte to set 1 (without the 0xF0 fold).
uint8_t kbc_translate_set2(uint8_t byte);

// ---- the machine's controller ----------------------------------------------------------
// The one the machine makes (devices.cpp), at ports 0x60 and 0x64, on IRQ 1 and the
// machine's clock.
Kbc &machine_kbc();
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

// Inspection, for tests and the byte log.
uint8_t kbc_command_byte();
bool kbc_keyboard_enabled();
size_t kbc_bytes_held();     // keyboard bytes waiting in the queue
uint64_t kbc_bytes_dropped(); // keyboard bytes lost to a full queue since power-on

} // namespace sim
