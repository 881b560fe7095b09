// The programmable keyboard's protocol: the bytes it answers with, the standard
// commands it takes and its own programming commands.
#pragma once

#include <cstdint>

namespace sim {
namespace progkbd {

// ---- answers (keyboard to controller) ----------------------------------------------
constexpr uint8_t ANS_ACK = 0xFA;      // byte taken
constexpr uint8_t ANS_RESEND = 0xFE;   // byte refused: send it again
constexpr uint8_t ANS_SELF_TEST_OK = 0xAA; // after a reset, when the self-test passed

// ---- standard commands -------------------------------------------------------------
constexpr uint8_t CMD_LED = 0xED;      // set the LEDs; the LED byte follows
constexpr uint8_t CMD_ENABLE = 0xF4;   // enable scanning; closes every programming command
constexpr uint8_t CMD_RESET = 0xFF;    // reset, self-test, then 0xAA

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
