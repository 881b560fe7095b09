// Feeding the keyboard controller in tests: set 1 streams (as the interrupt handlers
// see them) turned into the set 2 bytes a keyboard sends, delivered through the
// controller's translation, and the keystroke words the BIOS buffer then holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/hextext.h"

namespace kbtest {

using Bytes = std::vector<uint8_t>;

// The set 2 bytes whose translation is STREAM (set 1; prefixes, answers and the
// overrun byte pass as they are, a release becomes 0xF0 and the make code).
Bytes set1_to_set2(const Bytes &stream);

// Sends STREAM (set 1) from the keyboard side of the controller, one byte at a time
// 1 ms apart, and lets machine time pass until every byte has been handled.
void feed_set1(const Bytes &stream);

// Lets MS milliseconds of machine time pass with interrupts enabled.
void run_ms(unsigned ms);

// Every keystroke word in the BIOS buffer, taken out, oldest first.
std::vector<uint16_t> take_keystrokes();

// "0x1E61 0x0231" for messages; bytes as hex_text.
std::string words_text(const std::vector<uint16_t> &words);

} // namespace kbtest
