// What the keyboard line reads of sysfs; see sysfs.h.
#include "platform/sim/sysfs.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace sim {

std::string sysfs_first_line(const std::string &file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string sysfs_link_name(const std::string &link) {
    char target[PATH_MAX];
    // readlink writes no terminating zero, so one byte of the buffer is held back for it. A failed
    // call (-1) and an empty target both give "".
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return "";
    target[n] = 0;
    const char *slash = strrchr(target, '/');
    return slash ? slash + 1 : target;
}

} // namespace sim
