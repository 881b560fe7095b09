// The simulated DOS: what the other simulated devices, the host glue and the tests
// call of it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sim {
void dos_files_reset();                          // closes every file handle, forgets faults and counts
void console_write(const char *s, size_t n);     // characters to the DOS console
std::string folder_of(const std::string &name);  // the host folder that holds the file NAME ("." for none)
void sync_folder(const std::string &name);       // that folder to the disk, so a rename in it is there too

// ---- faults of the file calls, for tests ----
// Every file call (create, open, read, write, seek, commit, close, delete, rename,
// attributes, same file, links, take over; not the console) is numbered from 1 at
// power-on.
constexpr int EXIT_SWITCHED_OFF = 9;             // the status of a run switched off
long dos_file_calls();                           // how many so far
void dos_fail_call(long n);                      // call number N fails as a disk error would: -1, nothing done
// Right after call number N the machine is switched off: ACTION runs (a test's own
// ending), else the power-off hooks and the process ends with EXIT_SWITCHED_OFF.
// What the calls up to N did is on the disk, nothing after them happens.
void dos_switch_off_after(long n, std::function<void()> action = nullptr);
int dos_error();                                 // errno of the last file call that failed (0: none)
} // namespace sim
