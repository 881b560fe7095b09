// A real keyboard on the controller's keyboard line, in place of the simulated
// programmable keyboard.
//
//   KBPROG_KEYBOARD=PATH   the keyboard behind the character device PATH (Linux's
//                          serio_raw on the PC's keyboard port; a pty in tests)
//
// Every byte the program sends to the keyboard is written to PATH when the controller
// passes it on; every byte read from PATH enters the controller's output buffer as it
// is (the host's own controller translated it to set 1 already) and raises IRQ 1. A
// PATH that is a terminal is put in raw mode for the run and given back as it was.
// While the line is attached machine time runs level with the wall clock
// (wallclock.h), in every run, so the program's time-outs are real ones; the line is
// looked at every LINE_LOOK_NS of machine time and whenever the machine sleeps.
//
// The simulated programmable keyboard is off the line meanwhile (its matrix keys and
// key lock send nothing, its variables concern only it). The simulated PC keyboard
// keeps working beside the real one: keys of the window or of an input script reach
// the controller as before, in set 2 translated by it, and never go to PATH.
//
//   KBPROG_KEYBOARD_LOG=FILE   the wire log: every byte each way with its time
//                              (wirelog.h), and notes (gone, asked to stop, off)
//
// PATH must be a keyboard's: serio_raw's node on a keyboard port (checked through
// sysfs before it is opened) or a pseudo-terminal. A PATH that is missing, no
// character device, a device of another kind (named: "a memory device (zero)"), one
// that cannot be opened for reading and writing, or one that another program holds
// (an exclusive lock, devlock.h; the holder named) ends the run at power-on, before
// anything is sent or changed: a message on stderr, exit status 1. Reads are bounded
// (at power-on and at every look). A device that goes away later (end of file, an
// error, a hang-up) is reported once on stderr; the line is silent from then on, so
// the program fails as against a keyboard that does not answer.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

constexpr uint64_t LINE_LOOK_NS = 1000000; // 1 ms
constexpr int EXIT_NO_KEYBOARD = 1;

void realkbd_install(); // registers the power-on and power-off hooks (once)

bool realkbd_attached();   // KBPROG_KEYBOARD was set at power-on and the device opened
bool realkbd_gone();       // it went away since
std::string realkbd_path();

} // namespace sim
