// One program at a time on a keyboard line; see devlock.h.
#include "platform/sim/devlock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

constexpr size_t COMMAND_SHOWN = 120; // characters of the holder's command line

// What PID runs, from /proc/PID/cmdline (its arguments joined by blanks).
std::string command_of(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!args.empty() && args.back() == '\0') args.pop_back();
    for (char &c : args)
        if (c == '\0') c = ' ';
    if (args.size() > COMMAND_SHOWN) args = args.substr(0, COMMAND_SHOWN) + "...";
    return args;
}

} // namespace

std::string lock_holder(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return "";
    char id[64];
    snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev), (unsigned long long)st.st_ino);
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:05:567 0 EOF" (waiters have "->" after the number)
        std::istringstream words(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(words >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK") continue;
        if (file != id || pid <= 0 || pid == getpid()) continue;
        std::string command = command_of(pid);
        return "process " + std::to_string(pid) + (command.empty() ? "" : " (" + command + ")");
    }
    return "";
}

bool lock_exclusive(int fd, std::string *holder) {
    int r;
    while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (r == 0) return true;
    *holder = lock_holder(fd);
    if (holder->empty()) *holder = "another process";
    return false;
}

} // namespace sim
