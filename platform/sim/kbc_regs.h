// The keyboard controller (Intel 8042 with the IBM AT firmware): ports, status
// bits, the command byte, the controller commands and its replies.
#pragma once

#include <cstdint>

#include "platform/sim/kbd_regs.h"

namespace sim {
namespace kbc {

// ---- ports -----------------------------------------------------------------------
constexpr uint16_t PORT_DATA = 0x60;   // read: output buffer; write: input buffer (data)
constexpr uint16_t PORT_STATUS = 0x64; // read: status register
constexpr uint16_t PORT_COMMAND = 0x64; // write: input buffer (controller command)

// ---- status register (read 0x64) ---------------------------------------------------
//
//    7   6   5   4   3   2   1   0
//  +---+---+---+---+---+---+---+---+
//  |PE |TO |AUX|INH|A2 |SYS|IBF|OBF|
//  +---+---+---+---+---+---+---+---+
constexpr uint8_t STAT_OBF = 0x01;     // output buffer full: a byte waits at 0x60
constexpr uint8_t STAT_IBF = 0x02;     // input buffer full: the controller has not taken the last write yet
constexpr uint8_t STAT_SYSFLAG = 0x04; // system flag: set after a successful self test (command byte bit 2)
constexpr uint8_t STAT_CMD = 0x08;     // A2: the last write went to 0x64 (a command), not 0x60
constexpr uint8_t STAT_UNLOCKED = 0x10; // keyboard inhibit switch off (keyboard usable)
constexpr uint8_t STAT_AUX_OBF = 0x20; // the byte in the output buffer came from the auxiliary port (never)
constexpr uint8_t STAT_TIMEOUT = 0x40; // general time-out (never)
constexpr uint8_t STAT_PARITY = 0x80;  // parity error on the keyboard line (never)

// ---- command byte (read with 0x20, written with 0x60) -------------------------------
//
//    7   6   5   4   3   2   1   0
//  +---+---+---+---+---+---+---+---+
//  | 0 |XLT|DAX|DKB|OVR|SYS|EAI|EKI|
//  +---+---+---+---+---+---+---+---+
constexpr uint8_t MODE_KBD_INT = 0x01;     // EKI: raise IRQ 1 when a keyboard byte enters the output buffer
constexpr uint8_t MODE_AUX_INT = 0x02;     // EAI: raise IRQ 12 for auxiliary bytes (no auxiliary device)
constexpr uint8_t MODE_SYS = 0x04;         // SYS: copied to the status register's system flag
constexpr uint8_t MODE_NO_INHIBIT = 0x08;  // OVR: ignore the inhibit switch
constexpr uint8_t MODE_DISABLE_KBD = 0x10; // DKB: keyboard interface disabled (clock line held low)
constexpr uint8_t MODE_DISABLE_AUX = 0x20; // DAX: auxiliary interface disabled
constexpr uint8_t MODE_TRANSLATE = 0x40;   // XLT: translate scan code set 2 to set 1
constexpr uint8_t MODE_AT_BIOS = MODE_TRANSLATE | MODE_DISABLE_AUX | MODE_SYS | MODE_KBD_INT; // as the BIOS leaves it

// ---- controller commands (written to 0x64) -------------------------------------------
constexpr uint8_t CCMD_READ_MODE = 0x20;     // command byte to the output buffer
constexpr uint8_t CCMD_WRITE_MODE = 0x60;    // the next byte written to 0x60 is the command byte
constexpr uint8_t CCMD_AUX_DISABLE = 0xA7;   // auxiliary interface off (command byte bit 5)
constexpr uint8_t CCMD_AUX_ENABLE = 0xA8;    // auxiliary interface on
constexpr uint8_t CCMD_AUX_TEST = 0xA9;      // auxiliary interface test: 0x00 when good
constexpr uint8_t CCMD_SELF_TEST = 0xAA;     // controller self test: replies 0x55
constexpr uint8_t CCMD_KBD_TEST = 0xAB;      // keyboard interface test: replies 0x00
constexpr uint8_t CCMD_KBD_DISABLE = 0xAD;   // keyboard interface off (command byte bit 4)
constexpr uint8_t CCMD_KBD_ENABLE = 0xAE;    // keyboard interface on
constexpr uint8_t CCMD_READ_INPORT = 0xC0;   // input port to the output buffer
constexpr uint8_t CCMD_READ_OUTPORT = 0xD0;  // output port to the output buffer
constexpr uint8_t CCMD_WRITE_OUTPORT = 0xD1; // the next byte written to 0x60 is the output port
constexpr uint8_t CCMD_WRITE_OBUF = 0xD2;    // the next byte written to 0x60 comes back as if the keyboard sent it
constexpr uint8_t CCMD_PULSE_FIRST = 0xF0;   // 0xF0..0xFF: pulse output port lines (bit 0: CPU reset); ignored

// ---- controller replies ------------------------------------------------------------------
constexpr uint8_t REPLY_SELF_TEST_OK = 0x55;  // answer to 0xAA
constexpr uint8_t REPLY_INTERFACE_OK = 0x00;  // answer to 0xA9 and 0xAB

// ---- ports of the controller's own (input and output) ---------------------------------------
//
//  input port:   7   6   5   4   3   2   1   0      output port:  7   6   5   4   3   2   1   0
//             +---+---+---+---+---+---+---+---+               +---+---+---+---+---+---+---+---+
//             |INH|MDA|MFG|RAM| - | - | - | - |               |KDA|KCK|IRA|IRK| - | - |A20|RST|
//             +---+---+---+---+---+---+---+---+               +---+---+---+---+---+---+---+---+
constexpr uint8_t INPORT_NOT_INHIBITED = 0x80; // keyboard inhibit switch off
constexpr uint8_t INPORT_MONO = 0x40;        // display switch: monochrome (0: colour)
constexpr uint8_t INPORT_NO_JUMPER = 0x20;   // manufacturing jumper not installed
constexpr uint8_t INPORT_256K = 0x10;        // system board RAM 256 KiB (0: 512 KiB)
constexpr uint8_t INPORT_POWER_ON = INPORT_NOT_INHIBITED | INPORT_NO_JUMPER; // colour, 512 KiB
constexpr uint8_t OUTPORT_RESET = 0x01;      // 0 resets the CPU (never acted on)
constexpr uint8_t OUTPORT_A20 = 0x02;        // address line 20 gate
constexpr uint8_t OUTPORT_IRQ1 = 0x10;       // output buffer full with a keyboard byte
constexpr uint8_t OUTPORT_POWER_ON = 0xCF;   // clock and data lines high, A20 on, no reset

// Time the controller takes to pick a byte up from its input buffer.
constexpr uint64_t TAKE_NS = 5000;

} // namespace kbc
} // namespace sim
