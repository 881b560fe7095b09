// The programmable interval timer (Intel 8254) and system control port B (0x61,
// timer 2 gate and speaker): ports, the control word and the port B bits.
#pragma once

#include <cstdint>

namespace sim {
namespace pit {

// ---- ports -----------------------------------------------------------------------
constexpr uint16_t PORT_CHANNEL0 = 0x40; // counter 0: the system timer, IRQ 0
constexpr uint16_t PORT_CHANNEL1 = 0x41; // counter 1: memory refresh
constexpr uint16_t PORT_CHANNEL2 = 0x42; // counter 2: the speaker tone
constexpr uint16_t PORT_CONTROL = 0x43;  // write: control word; read: nothing (0xFF)
constexpr uint16_t PORT_SYSCTRL = 0x61;  // system control port B

constexpr uint64_t INPUT_HZ = 1193182;   // the counters' clock: 14.31818 MHz / 12

// ---- control word (write 0x43) -------------------------------------------------------
//
//    7   6   5   4   3   2   1   0
//  +---+---+---+---+---+---+---+---+
//  |  SC   |  RW   |    MODE   |BCD|
//  +---+---+---+---+---+---+---+---+
constexpr uint8_t CW_SELECT_SHIFT = 6;   // SC: counter 0..2, 3 = read-back command
constexpr uint8_t CW_SELECT_READBACK = 3;
constexpr uint8_t CW_ACCESS_SHIFT = 4;   // RW: how the counter's bytes go over the port
constexpr uint8_t CW_ACCESS_MASK = 0x30;
constexpr uint8_t ACCESS_LATCH = 0;      // RW = 00: latch the count (counter latch command)
constexpr uint8_t ACCESS_LOW = 1;        // RW = 01: low byte only
constexpr uint8_t ACCESS_HIGH = 2;       // RW = 10: high byte only
constexpr uint8_t ACCESS_WORD = 3;       // RW = 11: low byte, then high byte
constexpr uint8_t CW_MODE_SHIFT = 1;     // MODE: 0..5 (6 and 7 are 2 and 3)
constexpr uint8_t CW_MODE_MASK = 0x0E;
constexpr uint8_t CW_BCD = 0x01;         // count in BCD (kept, not counted in BCD)
constexpr uint8_t MODE_TERMINAL_COUNT = 0; // mode 0: OUT goes high when the count reaches 0
constexpr uint8_t MODE_RATE = 2;           // mode 2: one-clock low pulse every N clocks
constexpr uint8_t MODE_SQUARE = 3;         // mode 3: square wave, the count drops by 2 per clock

// ---- read-back command (SC = 11) --------------------------------------------------------
//
//    7   6   5   4   3   2   1   0
//  +---+---+---+---+---+---+---+---+
//  | 1 | 1 |/CN|/ST|C2 |C1 |C0 | 0 |
//  +---+---+---+---+---+---+---+---+
constexpr uint8_t RB_NO_COUNT = 0x20;    // 0: latch the count of each selected counter
constexpr uint8_t RB_NO_STATUS = 0x10;   // 0: latch the status of each selected counter
constexpr uint8_t RB_COUNTER0 = 0x02;    // counter 0 selected (counter n: bit n + 1)
constexpr uint8_t STATUS_OUT = 0x80;     // status byte: the OUT pin (bits 5..0 are the control word's)

// ---- system control port B (0x61) ---------------------------------------------------------
//
//    7   6   5   4   3   2   1   0
//  +---+---+---+---+---+---+---+---+
//  |PCK|CHK|T2O|RFD|ENI|ENP|SPK|T2G|
//  +---+---+---+---+---+---+---+---+
constexpr uint8_t SYSCTRL_T2_GATE = 0x01;  // timer 2 gate: counter 2 runs
constexpr uint8_t SYSCTRL_SPEAKER = 0x02;  // speaker data: the speaker follows timer 2's OUT (or this bit)
constexpr uint8_t SYSCTRL_WRITABLE = 0x0F; // bits 0..3 read back as written (2, 3: parity/channel checks off)
constexpr uint8_t SYSCTRL_REFRESH = 0x10;  // read: toggles with every memory refresh (counter 1's OUT)
constexpr uint8_t SYSCTRL_T2_OUT = 0x20;   // read: timer 2's OUT pin

// What the BIOS programs at power-on.
constexpr uint32_t BIOS_TIMER_RELOAD = 65536; // counter 0: 0 in the count register, about 18.2 Hz
constexpr uint32_t BIOS_REFRESH_RELOAD = 18;  // counter 1: a refresh every 15 us
constexpr uint32_t BIOS_BEEP_RELOAD = 0x533;  // counter 2: the beep tone, about 896 Hz

} // namespace pit
} // namespace sim
