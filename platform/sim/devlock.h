// One program at a time on a keyboard line: an exclusive lock on an open file (the
// keyboard's device for the program, the port's sysfs folder for the real-keyboard
// wrapper), and the name of whoever holds it when it is taken.
//
// The lock is flock(2)'s: it belongs to the open file, ends when the file is closed or
// its holder ends (a crash or a kill -9 too), and is seen by every other opener of
// the same file. The holder is found in /proc/locks.
#pragma once

#include <string>

namespace sim {

// Takes the lock on FD without waiting. True when taken; otherwise false and
// *HOLDER names the holder: "process 1234 (kbprog78c -PROGRAM=k78.cod)", or "another
// process" when it cannot be told.
bool lock_exclusive(int fd, std::string *holder);

// The holder of a lock on FD's file, as above; "" when /proc/locks shows none.
std::string lock_holder(int fd);

} // namespace sim
