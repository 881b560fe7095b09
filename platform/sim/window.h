// The host window of an interactive run: the simulated screen at the largest integer
// scale that fits the desktop, redrawn at the display's frame rate, and the host's
// keys as the keys of the external PC keyboard (scan code set 2 through the
// programmable keyboard's pass-through and the controller's translation). With a
// real keyboard on the line (realkbd.h) the host's keys still arrive so, as a second
// keyboard beside it; they never go to the real one.
//
// It opens when the program first switches to a graphics mode, in a host program
// that asked for it (window_enable) and is not run by an input script. While it is
// open the machine's clock keeps in step with the wall clock (wallclock.h): when the
// program only polls the keyboard or pauses, the host process sleeps. Closing the window switches
// the machine off: the power-off hooks run and the process ends at once, so the
// program writes nothing more.
#pragma once

namespace sim {

void window_install(); // the frame event (once); the keyboard-asked listener comes with the window
void window_enable();  // this run may open a window (host programs, not tests)
bool window_open();

// The key of the PC keyboard (as pckeyboard.h names it) of an SDL scancode; "" for
// a host key the PC keyboard does not have.
const char *window_key_name(int sdl_scancode);

} // namespace sim
