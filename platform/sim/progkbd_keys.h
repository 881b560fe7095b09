// The programmable keyboard's own keys: its key matrix and its key lock.
//
// A matrix key or key-lock position sends what the keyboard was programmed with (the
// memory of progkbd.h), in scan code set 2: a key code with the modifier presses,
// prefixes and releases its attribute byte asks for, or a key string, or nothing for
// a null key or a key that was never programmed. The sequences are listed in this
// folder's README.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

struct KeySequence {
    std::vector<uint8_t> press;   // sent when the key goes down (or the lock turns)
    std::vector<uint8_t> release; // sent when it comes up
};

// A key code with its attribute byte.
KeySequence progkbd_code_sequence(uint8_t code, uint8_t atri);
// A key string's bytes (up to the zero byte, at most 16), all sent on the press.
std::vector<uint8_t> progkbd_string_sequence(const std::vector<uint8_t> &string);

// What matrix code 0x00..0x7F or key-lock position 1..6 sends as now programmed.
KeySequence progkbd_matrix_sequence(uint8_t matrix);
KeySequence progkbd_lock_sequence(uint8_t position);

// Pressing and releasing a matrix key, turning the key lock: the bytes go out on the
// keyboard line (progkbd_send); each returns the bytes it sent. The lock sends its
// press and release together.
std::vector<uint8_t> progkbd_matrix_down(uint8_t matrix);
std::vector<uint8_t> progkbd_matrix_up(uint8_t matrix);
std::vector<uint8_t> progkbd_turn_lock(uint8_t position);

void progkbd_keys_install(); // registers the reset hook (once): no key held at power-on

} // namespace sim
