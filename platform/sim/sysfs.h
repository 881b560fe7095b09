// What the keyboard line reads of sysfs (the program's check of its device, the
// real-keyboard wrapper's of its port): a file's first line, a link's last name.
#pragma once

#include <string>

namespace sim {

std::string sysfs_first_line(const std::string &file); // without its newline; "" when unreadable
std::string sysfs_link_name(const std::string &link);  // "serio_raw" of ../../drivers/serio_raw; "" for none

} // namespace sim
