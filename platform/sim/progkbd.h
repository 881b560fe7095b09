// The programmable keyboard on the controller's keyboard line.
//
// It answers each byte it receives 1 ms later with 0xFA, 0xFE or nothing (or a list
// of bytes, 1 ms apart), as its answers say; takes the programming commands into a
// memory of its own; answers a reset with 0xFA and, after its self-test, 0xAA; takes
// the LED command. Bytes its keys send go out through progkbd_send.
//
// A value (ProgKbd) handed its neighbours' callbacks (ProgKbdWiring): the controller's
// deliver, the clock, and a watcher of the wire. The machine makes one
// (progkbd_machine.cpp), gives it its answers from the settings at every power-on
// (settings.h: KBPROG_SIM_KEYBOARD, KBPROG_SIM_ANSWERS) and writes the wire log
// (KBPROG_SIM_LOG) and the memory dump (KBPROG_SIM_MEMORY) from what it exposes; a
// test can make one of its own and drive it alone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/kbd_regs.h"

namespace sim {

struct ProgKey {
    uint8_t code = 0, atri = 0;
    bool operator==(const ProgKey &o) const { return code == o.code && atri == o.atri; }
};

struct WireByte {
    bool to_keyboard; // "<-" received by the keyboard, else "->" sent by it
    uint8_t byte;
    uint64_t at_ns;
};

// What the keyboard sends back for one byte, in order; none: no answer. The byte is
// taken when the first answer is 0xFA.
using ProgKbdAnswer = std::vector<uint8_t>;
struct ProgKbdAnswers {
    ProgKbdAnswer answer{kbd::ANS_ACK};          // to every byte
    std::map<uint64_t, ProgKbdAnswer> exceptions; // by the count N of bytes received, from 1
};
// KIND "ack", "resend", "silent" or "" (ack) and LIST "N:FE,N:-,N:FA+FE,...": a
// malformed KIND or entry is reported on stderr and left out.
ProgKbdAnswers progkbd_parse_answers(const std::string &kind, const std::string &list);

struct ProgKbdWiring {
    std::function<void(uint8_t)> deliver; // the controller's receive of a keyboard byte
    std::function<uint64_t()> now;        // machine time in ns
    std::function<void(uint64_t, std::function<void()>)> schedule; // run a step at that time
    std::function<void(const WireByte &)> on_wire; // every byte on the wire, as it happens (may be empty)
};

enum class ProgKbdState : uint8_t {
    Idle,        // between commands
    Options,     // after 0xEC: the options byte
    Target,      // after 0xEA: a matrix code or a string number
    Marker,      // after 0xEA x: 0xE9 (a key) or 0xE8 (a key string)
    KeyCode,     // after 0xE9: the code byte
    KeyAtri,     // the attribute byte
    StringBytes, // after 0xE8: bytes up to the zero, at most 16
    LockPos,     // after 0xEB: the position
    LockCode,
    LockAtri,
    Led,         // after 0xED: the LED byte
    Stored,      // a command complete, waiting for its 0xF4
};

struct ProgKbd {
    ProgKbdWiring wiring;
    ProgKbdAnswers answers;

    // the wire
    uint64_t received = 0;
    uint64_t send_queue_end = 0; // machine time of the last byte queued to send
    uint64_t self_test_end = 0;  // bytes are not taken before this time
    std::vector<WireByte> wire;  // since power-on, in order

    // the parser
    ProgKbdState state = ProgKbdState::Idle;
    std::optional<uint8_t> awaited_retry; // first byte refused since the last one taken
    uint8_t target = 0, code = 0;
    std::vector<uint8_t> string;

    // the memory
    std::optional<uint8_t> options, leds;
    std::map<uint8_t, ProgKey> keys, locks;
    std::map<uint8_t, std::vector<uint8_t>> strings;
};

void progkbd_power_on(ProgKbd &k, ProgKbdAnswers answers); // all as at power-on but the wiring
void progkbd_receive(ProgKbd &k, uint8_t byte);            // a byte from the controller
void progkbd_send(ProgKbd &k, const std::vector<uint8_t> &bytes); // 1 ms apart after those queued
std::optional<ProgKey> progkbd_key(const ProgKbd &k, uint8_t matrix);
std::optional<std::vector<uint8_t>> progkbd_string(const ProgKbd &k, uint8_t number);
std::optional<ProgKey> progkbd_lock(const ProgKbd &k, uint8_t position);
std::string progkbd_memory_text(const ProgKbd &k);
std::string progkbd_open_command(const ProgKbd &k);

// ---- the machine's programmable keyboard ------------------------------------------------
ProgKbd &machine_progkbd(); // made by the machine (devices.cpp)
void progkbd_install();     // wires it to the controller and the clock, registers the hooks (once)

// Bytes from the keyboard to the PC, queued 1 ms apart after whatever is queued.
void progkbd_send(const std::vector<uint8_t> &bytes);

// The programmed memory (what came since power-on).
std::optional<ProgKey> progkbd_key(uint8_t matrix);   // 0x00..0x7F
std::optional<std::vector<uint8_t>> progkbd_string(uint8_t number); // bytes before the zero
std::optional<ProgKey> progkbd_lock(uint8_t position); // 1..6
std::optional<uint8_t> progkbd_options();
std::optional<uint8_t> progkbd_delay();               // first byte of string 0x81
std::optional<uint8_t> progkbd_leds();                // last LED byte
std::string progkbd_memory_text();                    // as KBPROG_SIM_MEMORY gets it: every
                                                      // byte stored, the delay record's too

// The wire.
const std::vector<WireByte> &progkbd_wire(); // since power-on, in order
std::string progkbd_wire_text();             // "<- XX" / "-> XX", a line a byte, no times
uint64_t progkbd_bytes_received();
bool progkbd_in_self_test();
// Where the command parser stands: "" at rest (between commands, or after a complete
// definition that waits for its 0xF4), else what it waits for ("the string bytes").
std::string progkbd_open_command();

} // namespace sim
