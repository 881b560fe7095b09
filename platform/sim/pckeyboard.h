// The external PC keyboard (101/102 keys) behind the programmable keyboard.
//
// Each key is known by its name (the names the input script uses) and sends its make
// and break codes in scan code set 2, with the special cases of a real keyboard:
// Print Screen, Pause, the gray cursor keys with the Shift codes it adds around them
// while Num Lock is on or a Shift is held, keypad / with a Shift held.
//
// A value (PcKeyboard) handed its neighbours: where its bytes go and the Num Lock LED.
// The machine makes one, whose bytes go out through the programmable keyboard's
// pass-through (progkbd_send) and which reads the LED byte the program last sent it;
// a test can make its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

struct PcKeyboardWiring {
    std::function<void(const std::vector<uint8_t> &)> send; // bytes onto its line
    std::function<bool()> num_lock;                         // the Num Lock LED is on
};

// What a special key sent around its code, chosen when it was pressed: an added left
// Shift press, the release of the Shifts held, or (Print Screen with Alt) SysRq.
enum class PcKeyAdded : uint8_t { None, ShiftDown, ShiftsUp, SysRq };

struct PcKeyboard {
    static constexpr int MAX_KEYS = 128; // room for its key table
    PcKeyboardWiring wiring;
    bool down[MAX_KEYS] = {};
    PcKeyAdded added[MAX_KEYS] = {};
    bool lshift_at[MAX_KEYS] = {}, rshift_at[MAX_KEYS] = {}; // Shifts held at the press
};

// A key of the PC keyboard: an index into its key table, or -1.
int pckey_find(const std::string &name);
const char *pckey_name(int key);
int pckey_count();

void pckeyboard_power_on(PcKeyboard &k); // no key down; the wiring stays
// The bytes pressing or releasing KEY sends now (they depend on the keys held and on
// the Num Lock LED). Pressing a key that is down sends its make code again, as the
// keyboard's repeat would; releasing a key that is up sends nothing. Both update the
// keyboard's record of the keys held.
std::vector<uint8_t> pckeyboard_down(PcKeyboard &k, int key);
std::vector<uint8_t> pckeyboard_up(PcKeyboard &k, int key);
bool pckey_is_down(const PcKeyboard &k, int key);

// ---- the machine's PC keyboard ------------------------------------------------------------
PcKeyboard &machine_pckeyboard(); // made by the machine (devices.cpp)

// The same on the machine's one.
std::vector<uint8_t> pckeyboard_down(int key);
std::vector<uint8_t> pckeyboard_up(int key);
bool pckey_is_down(int key);

// Its bytes sent through the programmable keyboard.
void pckeyboard_press(int key);
void pckeyboard_release(int key);

// The key (and whether Shift goes with it) that types character C on a US keyboard;
// false when no key types it.
bool pckey_for_char(char c, int *key, bool *shift);

void pckeyboard_install(); // wires the machine's one, registers the reset hook (once)

} // namespace sim
