// What tests look at and set on the simulated PC, in one place.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// Switches the PC on afresh with exactly these KBPROG_SIM_ variables set (every
// other KBPROG_SIM_ variable is removed from the environment first).
using EnvList = std::vector<std::pair<std::string, std::string>>;
void reset_with_env(const EnvList &env);

std::vector<std::string> screen_rows(); // the 25 text rows, trailing blanks dropped
uint8_t shift_flags();                  // 0040:0017
uint8_t shift_flags2();                 // 0040:0018
uint8_t keyboard_flags3();              // 0040:0096
uint8_t keyboard_leds();                // 0040:0097
uint32_t tick_count();                  // 0040:006C, the whole dword
std::vector<uint16_t> keyboard_buffer(); // the keystrokes waiting, oldest first

} // namespace sim
