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
//
// The line is a value (RealKbd) handed its neighbours' callbacks (RealKbdWiring): the
// controller's deliver, the clock, the wall-clock hooks, and watchers of the wire and
// of the notes. The machine makes one at power-on (realkbd_machine.cpp) and writes
// the wire log from what it reports; a test can open one on a pty of its own and
// drive it alone.
#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/sim/progkbd.h"

namespace sim {

constexpr uint64_t LINE_LOOK_NS = 1000000; // 1 ms
constexpr int EXIT_NO_KEYBOARD = 1;

struct RealKbdWiring {
    std::function<void(uint8_t)> deliver; // the controller's receive of a keyboard byte
    std::function<uint64_t()> now;        // machine time in ns
    std::function<uint64_t(uint64_t, std::function<void()>)> schedule; // a step at that time; its id
    std::function<void(uint64_t)> cancel;
    std::function<void(int)> watch_fd;      // the wall clock wakes when FD can be read (-1: none)
    std::function<void()> keep_in_step;     // sleep off the machine's lead over the wall clock
    std::function<void()> level;            // machine time level with the wall clock from now
    std::function<int()> stop_signal;       // the signal that asked the machine to stop, 0 for none
    std::function<void(const WireByte &)> on_wire;                // every byte on the wire (may be empty)
    std::function<void(const std::string &, uint64_t)> on_note;   // every note, with its time (may be empty)
};

struct RealKbd {
    RealKbdWiring wiring;
    std::string path;
    int fd = -1;
    bool gone = false;
    bool terminal = false;
    termios saved_mode{}; // of a terminal, given back when the line is closed
    uint64_t look_event = 0;
    bool stop_noted = false;
    uint64_t quiet_ns = 0;  // a line quiet this long stops holding machine time level (0: never)
    uint64_t last_came = 0; // machine time of the last byte from the device (or the start)
};

// Opens PATH as the line: checks it is a keyboard's device, locks it, puts a terminal
// in raw mode, drops what waits on it. "" when open, else why not (nothing changed).
std::string realkbd_open(RealKbd &k, const std::string &path);
void realkbd_start(RealKbd &k);                // levels the clock, watches the device, looks every LINE_LOOK_NS
void realkbd_receive(RealKbd &k, uint8_t byte); // a byte the controller passes on to the keyboard
void realkbd_look(RealKbd &k);                 // takes what came, sleeps off the lead, looks again later
void realkbd_close(RealKbd &k);                // gives the terminal back and closes (the looks go on, silent)

// ---- the machine's line ---------------------------------------------------------------

RealKbd &machine_realkbd(); // the machine's line (realkbd_machine.cpp)
void realkbd_install(); // registers the power-on and power-off hooks (once)

bool realkbd_attached();   // KBPROG_KEYBOARD was set at power-on and the device opened
bool realkbd_gone();       // it went away since
std::string realkbd_path();

} // namespace sim
