// Screen snapshots: the exact pixels of the simulated screen as PNG files.
//
//   KBPROG_SIM_SNAPDIR=DIR   where snapshot(NAME) writes NAME.png (default: the
//                            current directory)
#pragma once

#include <string>

#include "platform/sim/screen.h"

namespace sim {

// Writes the current screen to NAME.png in the snapshot folder; the path written,
// or "" after a message on stderr when it could not be written.
std::string snapshot(const std::string &name);

// 8-bit RGB PNG files, one image pixel per screen pixel.
bool write_png(const std::string &path, const Screen &s);
bool read_png(const std::string &path, Screen &s); // any PNG, turned into 8-bit RGB

} // namespace sim
