// The BIOS data area (segment 0x40): the fields the simulated BIOS keeps, their
// bits, and the BIOS's own constants (vectors, tick rate, keyboard commands).
#pragma once

#include <cstdint>

#include "platform/sim/kbd_regs.h"

namespace sim {
namespace bda {

constexpr uint16_t SEG = 0x0040;

// ---- fields (offsets in segment 0x40) ------------------------------------------------
constexpr uint16_t LPT1_PORT = 0x08;      // word: first printer port (0: none)
constexpr uint16_t EQUIPMENT = 0x10;      // word: equipment list
constexpr uint16_t MEMORY_KB = 0x13;      // word: conventional memory in KiB
constexpr uint16_t KB_FLAGS = 0x17;       // byte: shift state (bits below)
constexpr uint16_t KB_FLAGS2 = 0x18;      // byte: keys held (bits below)
constexpr uint16_t KB_ALT_INPUT = 0x19;   // byte: the value typed with Alt and the keypad
constexpr uint16_t KB_HEAD = 0x1A;        // word: offset of the next keystroke to read
constexpr uint16_t KB_TAIL = 0x1C;        // word: offset where the next keystroke goes
constexpr uint16_t KB_BUFFER = 0x1E;      // 16 words up to 0x3D: the keyboard buffer
constexpr uint16_t KB_BUFFER_LIMIT = 0x3E; // one past the buffer
constexpr uint16_t VIDEO_MODE = 0x49;     // byte: current video mode
constexpr uint16_t VIDEO_COLUMNS = 0x4A;  // word: text columns
constexpr uint16_t VIDEO_PAGE_SIZE = 0x4C; // word: bytes per display page
constexpr uint16_t VIDEO_PAGE_START = 0x4E; // word: offset of the active page
constexpr uint16_t CURSOR_POS = 0x50;     // 8 words, one per page: low byte column, high byte row
constexpr uint16_t CURSOR_SHAPE = 0x60;   // word: low byte end line, high byte start line
constexpr uint16_t VIDEO_PAGE = 0x62;     // byte: active display page
constexpr uint16_t CRTC_PORT = 0x63;      // word: CRT controller index port (0x3D4 colour)
constexpr uint16_t CRT_MODE_SELECT = 0x65; // byte: last value of the mode select register
constexpr uint16_t CRT_PALETTE = 0x66;    // byte: last value of the colour select register
constexpr uint16_t TIMER_TICKS = 0x6C;    // dword: timer ticks since midnight
constexpr uint16_t TIMER_ROLLOVER = 0x70; // byte: 1 when the tick count passed midnight
constexpr uint16_t BREAK_FLAG = 0x71;     // byte: bit 7 set by Ctrl+Break
constexpr uint16_t RESET_FLAG = 0x72;     // word: 0x1234 for a warm boot
constexpr uint16_t KB_BUF_START = 0x80;   // word: offset of the keyboard buffer's start
constexpr uint16_t KB_BUF_END = 0x82;     // word: offset one past the keyboard buffer's end
constexpr uint16_t VIDEO_ROWS = 0x84;     // byte: text rows minus one
constexpr uint16_t VIDEO_CHAR_HEIGHT = 0x85; // word: scan lines per character
constexpr uint16_t VIDEO_EGA_MISC = 0x87; // byte: EGA/VGA mode options
constexpr uint16_t VIDEO_EGA_SWITCHES = 0x88; // byte: EGA/VGA feature bits and switches
constexpr uint16_t VIDEO_VGA_FLAGS = 0x89; // byte: VGA mode-set options
constexpr uint16_t KB_FLAGS3 = 0x96;      // byte: keyboard mode and type (bits below)
constexpr uint16_t KB_LEDS = 0x97;        // byte: keyboard LED state and command status (bits below)

// ---- KB_FLAGS (0040:0017) --------------------------------------------------------------
//
//    7   6   5   4   3   2   1   0
//  +---+---+---+---+---+---+---+---+
//  |INS|CAP|NUM|SCR|ALT|CTL|LSH|RSH|
//  +---+---+---+---+---+---+---+---+
constexpr uint8_t F_RSHIFT = 0x01;    // right Shift held
constexpr uint8_t F_LSHIFT = 0x02;    // left Shift held
constexpr uint8_t F_CTRL = 0x04;      // a Ctrl held (either side)
constexpr uint8_t F_ALT = 0x08;       // an Alt held (either side)
constexpr uint8_t F_SCROLL_ON = 0x10; // Scroll Lock on
constexpr uint8_t F_NUM_ON = 0x20;    // Num Lock on
constexpr uint8_t F_CAPS_ON = 0x40;   // Caps Lock on
constexpr uint8_t F_INSERT_ON = 0x80; // Insert on
constexpr uint8_t F_SHIFTS = F_RSHIFT | F_LSHIFT;

// ---- KB_FLAGS2 (0040:0018) --------------------------------------------------------------
//
//    7   6   5   4   3   2   1   0
//  +---+---+---+---+---+---+---+---+
//  |INK|CPK|NMK|SCK|HLD|SRQ|LAL|LCT|
//  +---+---+---+---+---+---+---+---+
constexpr uint8_t F2_LCTRL = 0x01;       // left Ctrl held
constexpr uint8_t F2_LALT = 0x02;        // left Alt held
constexpr uint8_t F2_SYSREQ = 0x04;      // SysRq held
constexpr uint8_t F2_HOLD = 0x08;        // hold (Pause) state
constexpr uint8_t F2_SCROLL_HELD = 0x10; // Scroll Lock key held
constexpr uint8_t F2_NUM_HELD = 0x20;    // Num Lock key held
constexpr uint8_t F2_CAPS_HELD = 0x40;   // Caps Lock key held
constexpr uint8_t F2_INSERT_HELD = 0x80; // Insert key held

// ---- KB_FLAGS3 (0040:0096) --------------------------------------------------------------
//
//    7   6   5   4   3   2   1   0
//  +---+---+---+---+---+---+---+---+
//  |RID|LID|FNL|KBX|RAL|RCT|E0 |E1 |
//  +---+---+---+---+---+---+---+---+
constexpr uint8_t F3_E1 = 0x01;       // an 0xE1 prefix was the last code
constexpr uint8_t F3_E0 = 0x02;       // an 0xE0 prefix was the last code
constexpr uint8_t F3_RCTRL = 0x04;    // right Ctrl held
constexpr uint8_t F3_RALT = 0x08;     // right Alt held
constexpr uint8_t F3_KBX = 0x10;      // a 101/102-key keyboard is attached
constexpr uint8_t F3_FORCE_NUM = 0x20; // Num Lock forced on after reading the keyboard's ID
constexpr uint8_t F3_LAST_ID = 0x40;  // the last code was the first ID byte
constexpr uint8_t F3_READ_ID = 0x80;  // reading the keyboard's ID

// ---- KB_LEDS (0040:0097) -----------------------------------------------------------------
//
//    7   6   5   4   3   2   1   0
//  +---+---+---+---+---+---+---+---+
//  |ERR|UPD|RSD|ACK| - |CAP|NUM|SCR|
//  +---+---+---+---+---+---+---+---+
constexpr uint8_t L_STATE = 0x07;     // the LED state last sent (the order of the LED command)
constexpr uint8_t L_ACK = 0x10;       // the keyboard answered 0xFA
constexpr uint8_t L_RESEND = 0x20;    // the keyboard answered 0xFE
constexpr uint8_t L_UPDATE = 0x40;    // an LED update is in progress
constexpr uint8_t L_ERROR = 0x80;     // the keyboard did not take a command

// ---- values at power-on --------------------------------------------------------------------
constexpr uint16_t EQUIPMENT_AT = 0x0020; // 80 x 25 colour display, no diskette drive, no coprocessor
constexpr uint16_t MEMORY_640K = 640;
constexpr uint32_t TICKS_PER_DAY = 0x1800B0; // ticks from midnight to midnight

} // namespace bda

namespace bios {

// ---- vectors the BIOS owns ----------------------------------------------------------------
constexpr uint8_t INT_PRINT_SCREEN = 0x05; // print screen (Shift+PrtSc)
constexpr uint8_t INT_TIMER = 0x08;        // IRQ 0
constexpr uint8_t INT_KEYBOARD = 0x09;     // IRQ 1
constexpr uint8_t INT_SYSTEM = 0x15;       // system services and hooks
constexpr uint8_t INT_KBD_SERVICE = 0x16;  // keyboard service
constexpr uint8_t INT_PRINTER = 0x17;      // printer service
constexpr uint8_t INT_CTRL_BREAK = 0x1B;   // called by the keyboard handler on Ctrl+Break
constexpr uint8_t INT_USER_TICK = 0x1C;    // called by the timer handler on every tick

// ---- interrupt 0x16 functions (AH) ---------------------------------------------------------
constexpr uint8_t KBD_READ = 0x00;         // wait for and read a keystroke (compatible codes)
constexpr uint8_t KBD_PEEK = 0x01;         // keystroke waiting? (compatible codes)
constexpr uint8_t KBD_SHIFT = 0x02;        // AL = shift state
constexpr uint8_t KBD_STORE = 0x05;        // store the keystroke in CX: AL = 0 stored, 1 full
constexpr uint8_t KBD_EXT_READ = 0x10;     // wait for and read an extended keystroke
constexpr uint8_t KBD_EXT_PEEK = 0x11;     // extended keystroke waiting? ZF clear when one is
constexpr uint8_t KBD_EXT_SHIFT = 0x12;    // AL = shift state, AH = keys held

// ---- interrupt 0x15 functions (AH) ----------------------------------------------------------
constexpr uint8_t SYS_KBD_INTERCEPT = 0x4F; // keyboard intercept: AL = scan code, carry set
constexpr uint8_t SYS_SYSREQ = 0x85;        // SysRq pressed (AL = 0) or released (AL = 1)
constexpr uint8_t SYS_DEVICE_BUSY = 0x90;   // device busy loop
constexpr uint8_t SYS_DEVICE_POST = 0x91;   // interrupt complete (AX = 9102h: keyboard)
constexpr uint8_t SYS_UNSUPPORTED = 0x86;   // AH returned with carry for an unknown function
constexpr uint16_t POST_KEYBOARD = 0x9102;  // device post of the keyboard handler

// ---- interrupt 0x17 (printer) -----------------------------------------------------------------
constexpr uint8_t PRINTER_TIMEOUT = 0x01;   // status AH: time-out (there is no printer)

// How long the LED update waits for each answer, and how often it sends a byte.
constexpr uint64_t LED_ANSWER_NS = 10000000; // 10 ms
constexpr int LED_ATTEMPTS = 3;

} // namespace bios
} // namespace sim
