// The programmable keyboard's own programming commands, its memory's bounds and its
// timing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sim/kbd_regs.h"

namespace sim {
namespace progkbd {

// The answers and the standard commands (0xED, 0xF4, 0xFF) are the PC keyboard's:
// kbd_regs.h.

// ---- programming commands ----------------------------------------------------------
//   0xEC opts                           options byte
//   0xEA matrix 0xE9 code attribute     a key definition
//   0xEA number 0xE8 bytes...           a key string: up to the zero byte, at most 16
//   0xEB position code attribute        a key-lock position 1..6
// each closed by 0xF4.
constexpr uint8_t CMD_DEFINE = 0xEA;
constexpr uint8_t CMD_KEYCODE = 0xE9;
constexpr uint8_t CMD_STRING = 0xE8;
constexpr uint8_t CMD_LOCK = 0xEB;
constexpr uint8_t CMD_OPTIONS = 0xEC;

constexpr uint8_t MATRIX_CODES = 0x80;   // matrix codes 0x00..0x7F
constexpr uint8_t LOCK_FIRST = 1, LOCK_LAST = 6;
constexpr size_t STRING_BYTES = 16;      // string bytes at most
constexpr uint8_t DELAY_STRING = 0x81;   // string number of the delay record

// ---- timing --------------------------------------------------------------------------
constexpr uint64_t BYTE_NS = 1000000;        // one byte on the wire and its answer: 1 ms
constexpr uint64_t SELF_TEST_NS = 300000000; // the self-test after a reset: 300 ms

} // namespace progkbd
} // namespace sim
