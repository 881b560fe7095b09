// The simulated PC's settings: every variable that steers it, read in one place into
// one struct, at every power-on (power_on, before the devices' hooks), and handed to
// the devices from there. The shipped programs keep exactly their command line.
//
//   KBPROG_SIM_SCRIPT=FILE                  the input script (script.h)
//   KBPROG_SIM_SNAPDIR=DIR                  where snapshots go (snapshot.h)
//   KBPROG_SIM_DISPLAY=vga|hercules|none    the display adapter (video_bios.h)
//   KBPROG_SIM_FONT=FILE                    the video ROM's 8 x 8 font (romfont.h)
//   KBPROG_SIM_KEYBOARD=ack|resend|silent   the programmable keyboard's answers (progkbd.h)
//   KBPROG_SIM_ANSWERS=N:FE,N:-,N:FA+FE,... their exceptions
//   KBPROG_SIM_LOG=FILE                     the simulated keyboard's wire log
//   KBPROG_SIM_MEMORY=FILE                  its memory, written at power-off
//   KBPROG_KEYBOARD=PATH                    a real keyboard on the line (realkbd.h)
//   KBPROG_KEYBOARD_LOG=FILE                its wire log
//   KBPROG_KEYBOARD_TEST_QUIET_MS=N         tests only: a line quiet for N ms no longer
//                                           holds machine time to the wall clock
//
// Tests set them with setenv before sim::boot() / sim::power_on(). An empty value is
// the same as none.
#pragma once

#include <string>

namespace sim {

struct Settings {
    std::string script, snapdir, display, font;
    std::string keyboard_answers, answer_exceptions, keyboard_log, keyboard_memory;
    std::string real_keyboard, real_keyboard_log, real_keyboard_test_quiet_ms;
};

Settings read_settings();   // the variables as they stand now
const Settings &settings(); // as read at the last power-on (read now if there was none)
void settings_power_on();   // reads them; power_on calls it first

} // namespace sim
