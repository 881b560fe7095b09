// The external PC keyboard (101/102 keys) behind the programmable keyboard.
//
// Each key is known by its name (the names the input script uses) and sends its make
// and break codes in scan code set 2, with the special cases of a real keyboard:
// Print Screen, Pause, the gray cursor keys with the Shift codes it adds around them
// while Num Lock is on or a Shift is held, keypad / with a Shift held. The bytes go
// out through the programmable keyboard's pass-through (progkbd_send).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// A key of the PC keyboard: an index into its key table, or -1.
int pckey_find(const std::string &name);
const char *pckey_name(int key);
int pckey_count();

// The bytes pressing or releasing KEY sends now (they depend on the keys held and on
// the Num Lock LED). Pressing a key that is down sends its make code again, as the
// keyboard's repeat would; releasing a key that is up sends nothing. Both update the
// keyboard's record of the keys held.
std::vector<uint8_t> pckeyboard_down(int key);
std::vector<uint8_t> pckeyboard_up(int key);
bool pckey_is_down(int key);

// The same, sent through the programmable keyboard.
void pckeyboard_press(int key);
void pckeyboard_release(int key);

// The key (and whether Shift goes with it) that types character C on a US keyboard;
// false when no key types it.
bool pckey_for_char(char c, int *key, bool *shift);

void pckeyboard_install(); // registers the reset hook (once)

} // namespace sim
