// kbtool's legends command: the printable legend sheets of a code file.
//
//   kbtool CONFIG legends FILE OUT [--size MM] [--paper a4|letter]
//
// FILE is a layout: a code file of the build or its JSON text (host/layouttext/).
// The program's state must be that of the build (INIT_PROGRAM) and the simulated PC's DOS
// files on. The header's date is today's, or that of SOURCE_DATE_EPOCH (seconds
// since 1970, UTC) when it is set, for sheets that come out the same every time.
#pragma once

#include <string>

namespace legends {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1; // OUT could not be written
constexpr int EXIT_USAGE = 2;  // bad arguments, an unknown format, FILE not readable

// The sheets of FILE into OUT; SIZE_MM and PAPER are the options' values as given, or
// null for the defaults (kbtool's dispatcher reads the command line). Messages go to
// stderr, one line; the files written to stdout; the result is the exit status.
int command(const std::string &file, const std::string &out, const char *size_mm, const char *paper);

} // namespace legends
