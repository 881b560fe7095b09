// The programmable keyboard on the controller's keyboard line.
//
// It answers each byte it receives 1 ms later with 0xFA, 0xFE or nothing (or a list
// of bytes, 1 ms apart), as the settings say; takes the programming commands into a memory of its own; answers a
// reset with 0xFA and, after its self-test, 0xAA; takes the LED command. Bytes its
// keys send go out through progkbd_send.
//
// Settings, read at every power-on from the environment:
//   KBPROG_SIM_KEYBOARD=ack|resend|silent   the answer to every byte (default ack)
//   KBPROG_SIM_ANSWERS=N:FE,N:-,N:FA+FE,... exceptions by the count N of bytes received
//                                           since power-on, from 1: refused, unanswered,
//                                           or these answers in turn (taken when the
//                                           first is FA; the rest are stray bytes)
//   KBPROG_SIM_LOG=FILE                     every byte on the wire with its time (wirelog.h)
//   KBPROG_SIM_MEMORY=FILE                  the memory, written at power-off
// Tests set them with setenv before sim::boot() / sim::power_on().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

void progkbd_install(); // attaches to the controller, registers the hooks (once)

// Bytes from the keyboard to the PC, queued 1 ms apart after whatever is queued.
void progkbd_send(const std::vector<uint8_t> &bytes);

// ---- the programmed memory (what came since power-on) --------------------------------
struct ProgKey {
    uint8_t code = 0, atri = 0;
    bool operator==(const ProgKey &o) const { return code == o.code && atri == o.atri; }
};
std::optional<ProgKey> progkbd_key(uint8_t matrix);   // 0x00..0x7F
std::optional<std::vector<uint8_t>> progkbd_string(uint8_t number); // bytes before the zero
std::optional<ProgKey> progkbd_lock(uint8_t position); // 1..6
std::optional<uint8_t> progkbd_options();
std::optional<uint8_t> progkbd_delay();               // first byte of string 0x81
std::optional<uint8_t> progkbd_leds();                // last LED byte
std::string progkbd_memory_text();                    // as KBPROG_SIM_MEMORY gets it: every
                                                      // byte stored, the delay record's too

// ---- the wire ---------------------------------------------------------------------------
struct WireByte {
    bool to_keyboard; // "<-" received by the keyboard, else "->" sent by it
    uint8_t byte;
    uint64_t at_ns;
};
const std::vector<WireByte> &progkbd_wire(); // since power-on, in order
std::string progkbd_wire_text();             // "<- XX" / "-> XX", a line a byte, no times
uint64_t progkbd_bytes_received();
bool progkbd_in_self_test();
// Where the command parser stands: "" at rest (between commands, or after a complete
// definition that waits for its 0xF4), else what it waits for ("the string bytes").
std::string progkbd_open_command();

} // namespace sim
