// The wire log (platform/sim/wirelog.h) as the tests compare it: its bytes in order,
// without their times and notes.
#pragma once

#include <sstream>
#include <string>

namespace kbtest {

// "     1.000 <- EC" lines -> "<- EC\n", every '#' line left out.
inline std::string wire_log_bytes(const std::string &log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string ms, way, byte;
        if (words >> ms >> way >> byte) out += way + " " + byte + "\n";
    }
    return out;
}

} // namespace kbtest
