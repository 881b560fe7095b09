// The interrupt controller (Intel 8259A, master only): ports and command words.
#pragma once

#include <cstdint>

namespace sim {
namespace pic {

// ---- ports -----------------------------------------------------------------------
constexpr uint16_t PORT_COMMAND = 0x20; // write: ICW1, OCW2, OCW3; read: IRR or ISR (OCW3 chooses)
constexpr uint16_t PORT_DATA = 0x21;    // write: OCW1 (mask) or ICW2..ICW4; read: the mask

// ---- writes to 0x20, told apart by bits 4 and 3 --------------------------------------
//
//  ICW1:   7   6   5   4   3   2   1   0      OCW2:  7   6   5   4   3   2   1   0
//        +---+---+---+---+---+---+---+---+         +---+---+---+---+---+---+---+---+
//        | - | - | - | 1 |LTM|ADI|SNG|IC4|         | R |SL |EOI| 0 | 0 |  level    |
//        +---+---+---+---+---+---+---+---+         +---+---+---+---+---+---+---+---+
//
//  OCW3:   7   6   5   4   3   2   1   0
//        +---+---+---+---+---+---+---+---+
//        | - |ESM|SMM| 0 | 1 | P |RR |RIS|
//        +---+---+---+---+---+---+---+---+
constexpr uint8_t ICW1_INIT = 0x10;       // bit 4: start of the initialisation sequence
constexpr uint8_t ICW1_SINGLE = 0x02;     // no slave: ICW3 is skipped
constexpr uint8_t ICW1_NEED_ICW4 = 0x01;  // ICW4 follows
constexpr uint8_t OCW_KIND_MASK = 0x18;   // bits 4 and 3: which word
constexpr uint8_t OCW_KIND_OCW2 = 0x00;   // bits 4,3 = 00: OCW2
constexpr uint8_t OCW_KIND_OCW3 = 0x08;   // bits 4,3 = 01: OCW3
constexpr uint8_t OCW2_CODE_MASK = 0xE0;  // bits 7..5: the end-of-interrupt kind
constexpr uint8_t OCW2_EOI = 0x20;        // non-specific end of interrupt (the usual 0x20)
constexpr uint8_t OCW2_SPECIFIC_EOI = 0x60; // end of interrupt for the level in bits 2..0
constexpr uint8_t OCW2_LEVEL_MASK = 0x07; // the level of a specific command
constexpr uint8_t OCW3_READ_MASK = 0x03;  // bits 1,0: read register command
constexpr uint8_t OCW3_READ_IRR = 0x02;   // the next read of 0x20 gives the request register
constexpr uint8_t OCW3_READ_ISR = 0x03;   // the next read of 0x20 gives the in-service register

// The mask the BIOS leaves: timer, keyboard, cascade and diskette enabled.
constexpr uint8_t MASK_AT_BIOS = 0xB8;

} // namespace pic
} // namespace sim
