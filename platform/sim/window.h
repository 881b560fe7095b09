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
// program only polls the keyboard or pauses, the host process sleeps.
//
// Where no window can be opened (neither DISPLAY nor WAYLAND_DISPLAY set, SDL's video
// failing, or SDL offering only its offscreen or dummy driver that SDL_VIDEODRIVER did
// not ask for), one line on stderr says so and how to run without one, the power-off
// hooks run and the process ends with the program's status for a missing display: a
// program nobody can type to never waits for keys.
//
// The title is the program's (WindowProgram::title), set anew whenever it changes.
// Closing the window is first offered to the program (WindowProgram::close): when it
// takes the close as its own quit, the window stays; otherwise the machine is
// switched off: the power-off hooks run and the process ends at once (status 0), so
// the program writes nothing more.
#pragma once

#include <string>

namespace sim {

void window_install(); // the frame event (once); the keyboard-asked listener comes with the window
// What the window knows of the program in it, handed in by the host entry (the
// simulated PC knows nothing of the program).
struct WindowProgram {
    std::string (*name)() = nullptr;     // the program, at the head of the no-display line (nullptr: "kbprog")
    std::string (*title)() = nullptr;    // the window's title now (nullptr: the name)
    bool (*close)() = nullptr;           // a close: true when the program took it as its quit
    int no_display_status = 1;           // the exit status where no window can be opened
};

void window_enable(const WindowProgram &program); // this run may open a window (host programs, not tests)
bool window_open();

// Why no window can be opened, "" when one can: from the variables DISPLAY,
// WAYLAND_DISPLAY and SDL_VIDEODRIVER (null when unset) and, once SDL's video has
// started, the driver it started with (null before).
std::string window_missing(const char *display, const char *wayland, const char *asked_driver,
                           const char *started_driver);

// The line on stderr where no window can be opened, for PROGRAM and the reason WHY.
std::string window_missing_line(const std::string &program, const std::string &why);

// The key of the PC keyboard (as pckeyboard.h names it) of an SDL scancode; "" for
// a host key the PC keyboard does not have.
const char *window_key_name(int sdl_scancode);

} // namespace sim
