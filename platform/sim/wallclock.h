// Machine time kept level with the wall clock, for the runs in which something
// outside the machine waits with it: the window (a person at the keys) and a real
// keyboard (realkbd.h), whose answers come in real time and whose time-outs must be
// real ones. Elsewhere machine time runs as fast as the host allows.
//
// The devices that need it call wallclock_keep_in_step from their own events, often
// enough (every frame, every millisecond of the line): while machine time is ahead,
// the host process sleeps instead of spinning. A lead or lag beyond WALLCLOCK_MAX_SKEW
// (a stopped process, a host slower than the program's pace) is forgotten rather than
// made up for, so the machine never races to catch up.
#pragma once

#include <cstdint>

namespace sim {

constexpr int64_t WALLCLOCK_MAX_SKEW_NS = 100 * 1000000ll; // further apart: level again
constexpr int64_t WALLCLOCK_MIN_SLEEP_NS = 500 * 1000ll;   // not worth sleeping for less

// Sleeps off the lead of machine time over the wall clock. The sleep ends early when
// the watched descriptor has input (or hangs up); what is left of the lead is then
// forgiven, since the input came now by the wall clock.
void wallclock_keep_in_step();

// The descriptor whose input ends a sleep; -1 for none.
void wallclock_watch(int fd);

// Machine time and the wall clock level from now on: at power-on, and when input has
// come from outside, which happens now whatever the machine's time says.
void wallclock_level();

// The host's steady clock in ns (for the devices' own real-time intervals).
int64_t wall_ns();

// How far machine time is ahead of the wall clock since they were last level (ns,
// negative when behind); for tests and benchmarks.
int64_t wallclock_lead();

} // namespace sim
