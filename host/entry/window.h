// What the host window knows of the program (platform/sim/window.h): its title from
// the build and the layout model's FILENAME and HAS_EDIT, a close made into the
// program's own quit where the command loop waits, the status without a display.
#pragma once

#include <string>

#include "platform/sim/window.h"

namespace host {

// "kbprog128c", "kbprog120m", ... for the active configuration ("kbprog" before one).
std::string program_name();

// "kbprog128c — k128.cod", with " *" while the layout has unsaved changes;
// "(no file)" for an empty FILENAME, and a name that is not UTF-8 shown with "?" for
// each byte outside printable ASCII.
std::string window_title();

// A close of the window: with unsaved changes, where the command loop waits for a
// command and no key is waiting, ALT-X is typed into the BIOS buffer (after one more
// for the help screen, which any key closes), so that the program asks its quit
// question; true then. Anywhere else, and again while that ALT-X waits or the question
// is shown, false: the machine is switched off.
bool window_close();

sim::WindowProgram window_program();

} // namespace host
