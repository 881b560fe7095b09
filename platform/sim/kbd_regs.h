// The PC keyboard's side of the wire, as every simulated device and the BIOS see it:
// the standard commands, the answers, and the codes of scan code sets 2 and 1 that
// are more than a key. One place for each byte; the devices' own headers add only
// what is theirs (progkbd_regs.h the programming commands, kbc_regs.h the controller).
#pragma once

#include <cstdint>

namespace sim {
namespace kbd {

// ---- standard commands (controller to keyboard) -------------------------------------
constexpr uint8_t CMD_LED = 0xED;    // set the LEDs; the LED byte follows
constexpr uint8_t CMD_ENABLE = 0xF4; // enable scanning (on the programmable keyboard: closes every programming command)
constexpr uint8_t CMD_RESET = 0xFF;  // reset, self-test, then 0xAA

// ---- answers (keyboard to controller) ------------------------------------------------
constexpr uint8_t ANS_ACK = 0xFA;          // byte taken
constexpr uint8_t ANS_RESEND = 0xFE;       // byte refused: send it again
constexpr uint8_t ANS_SELF_TEST_OK = 0xAA; // after a reset, when the self-test passed
constexpr uint8_t ANS_OVERRUN = 0xFF;      // the keyboard's buffer overflowed (as set 1 gives it)
constexpr uint8_t ANS_OVERRUN_SET2 = 0x00; // the same, untranslated

// ---- scan code set 2 (what the keyboard sends) ----------------------------------------
constexpr uint8_t SET2_PREFIX_E0 = 0xE0; // gray keys, right Ctrl and Alt, keypad / and Enter
constexpr uint8_t SET2_PREFIX_E1 = 0xE1; // the Pause key's sequence
constexpr uint8_t SET2_BREAK = 0xF0;     // the next code is a release
// make codes of the keys the keyboards treat apart
constexpr uint8_t SET2_LSHIFT = 0x12;
constexpr uint8_t SET2_RSHIFT = 0x59;
constexpr uint8_t SET2_CTRL = 0x14;     // left; right Ctrl after 0xE0
constexpr uint8_t SET2_ALT = 0x11;      // left; right Alt after 0xE0
constexpr uint8_t SET2_CAPS = 0x58;
constexpr uint8_t SET2_NUMLOCK = 0x77;
constexpr uint8_t SET2_PRTSC = 0x7C;    // with 0xE0; keypad * without
constexpr uint8_t SET2_SYSRQ = 0x84;    // Print Screen with Alt held
constexpr uint8_t SET2_BREAKKEY = 0x7E; // Pause with Ctrl held, with 0xE0

// ---- scan code set 1 (what the controller's translation delivers) ---------------------
constexpr uint8_t SET1_PREFIX_E0 = 0xE0; // the next code is a gray key or a right-hand modifier
constexpr uint8_t SET1_PREFIX_E1 = 0xE1; // the Pause key's sequence follows
constexpr uint8_t SET1_BREAK_BIT = 0x80; // a release is the make code with bit 7

} // namespace kbd
} // namespace sim
