// The log of the keyboard wire: every byte each way with its time, as a technician
// reads it and attaches it to a report. The simulated programmable keyboard
// (KBPROG_SIM_LOG) and a real keyboard (KBPROG_KEYBOARD_LOG, realkbd.h) write the same
// form; the real-keyboard wrapper adds the bytes it sends after the program ends.
//
//   # kbprog keyboard wire: the keyboard on /dev/serio_raw0
//   # switched on 2025-03-04 10:11:12.345 (local time); monotonic clock 5123.456789 s
//   # ms since switched on, "<-" a byte to the keyboard, "->" a byte from it
//        0.000 <- EC
//        1.002 -> FA
//   #  2031.114 the keyboard went away (end of file)
//
// A byte is one line: the time in milliseconds (three decimals, right-aligned in ten
// columns), a blank, the direction, a blank, the byte in two upper-case hex digits.
// Every other line starts with '#': the heading, and notes with their time. Times
// count from the machine's power-on: machine time for the simulated keyboard, which
// runs level with the wall clock with a real one. Lines are written as they happen,
// so a log is whole up to the moment a program crashes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

// One byte's line, with its newline.
std::string wire_log_line(bool to_keyboard, uint8_t byte, uint64_t at_ns);
// One note's line, with its newline.
std::string wire_log_note(const std::string &text, uint64_t at_ns);
// The heading's "monotonic clock" value in ns, from a log's text; -1 when it has none.
int64_t wire_log_monotonic_start(const std::string &log);
// The monotonic clock in ns (the wall clock's steady_clock, wallclock.h).
int64_t wire_log_monotonic_now();

struct WireLog {
    FILE *file = nullptr;
    // Starts the log at PATH (made anew): WHAT names the keyboard; WALL_CLOCK says that
    // machine time runs level with the wall clock (the heading then tells the local
    // time and the monotonic clock of power-on). False, with a message on stderr
    // naming VARIABLE, when PATH cannot be written.
    bool open(const std::string &path, const char *variable, const std::string &what, bool wall_clock);
    void byte(bool to_keyboard, uint8_t b, uint64_t at_ns);
    void note(const std::string &text, uint64_t at_ns);
    void close(); // its owner closes it (at power-off)
};

} // namespace sim
