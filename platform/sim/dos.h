// The simulated DOS: what the other simulated devices and the host glue call.
#pragma once

#include <cstddef>

namespace sim {
void dos_files_reset();                          // closes every file handle
void console_write(const char *s, size_t n);     // characters to the DOS console
} // namespace sim
