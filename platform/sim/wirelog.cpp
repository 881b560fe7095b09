// The log of the keyboard wire; see wirelog.h.
#include "platform/sim/wirelog.h"

#include <cstring>
#include <ctime>

namespace sim {
namespace {

const char MONOTONIC[] = "monotonic clock ";

std::string milliseconds(uint64_t at_ns) {
    char b[32];
    snprintf(b, sizeof b, "%10.3f", double(at_ns) / 1e6);
    return b;
}

} // namespace

std::string wire_log_line(bool to_keyboard, uint8_t byte, uint64_t at_ns) {
    char b[16];
    snprintf(b, sizeof b, " %s %02X\n", to_keyboard ? "<-" : "->", byte);
    return milliseconds(at_ns) + b;
}

std::string wire_log_note(const std::string &text, uint64_t at_ns) {
    return "# " + milliseconds(at_ns) + " " + text + "\n";
}

int64_t wire_log_monotonic_start(const std::string &log) {
    size_t heading = 0; // the lines before the first byte's
    while (heading < log.size() && log[heading] == '#') {
        heading = log.find('\n', heading);
        heading = heading == std::string::npos ? log.size() : heading + 1;
    }
    size_t at = log.substr(0, heading).find(MONOTONIC);
    double seconds = -1;
    if (at == std::string::npos || sscanf(log.c_str() + at + strlen(MONOTONIC), "%lf", &seconds) != 1 || seconds < 0)
        return -1;
    return int64_t(seconds * 1e9);
}

int64_t wire_log_monotonic_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool WireLog::open(const std::string &path, const char *variable, const std::string &what, bool wall_clock) {
    close();
    file = fopen(path.c_str(), "w");
    if (!file) {
        fprintf(stderr, "%s: cannot write %s\n", variable, path.c_str());
        return false;
    }
    setvbuf(file, nullptr, _IOLBF, 0);
    fprintf(file, "# kbprog keyboard wire: %s\n", what.c_str());
    if (wall_clock) {
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        tm local{};
        localtime_r(&real.tv_sec, &local);
        char when[64];
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        int64_t mono = wire_log_monotonic_now();
        fprintf(file, "# switched on %s.%03ld (local time); %s%lld.%06lld s\n", when, real.tv_nsec / 1000000,
                MONOTONIC, (long long)(mono / 1000000000), (long long)(mono % 1000000000 / 1000));
    } else {
        fprintf(file, "# the simulated PC's machine time\n");
    }
    fprintf(file, "# ms since switched on, \"<-\" a byte to the keyboard, \"->\" a byte from it\n");
    return true;
}

void WireLog::byte(bool to_keyboard, uint8_t b, uint64_t at_ns) {
    if (file) fputs(wire_log_line(to_keyboard, b, at_ns).c_str(), file);
}

void WireLog::note(const std::string &text, uint64_t at_ns) {
    if (file) fputs(wire_log_note(text, at_ns).c_str(), file);
}

void WireLog::close() {
    if (file) fclose(file);
    file = nullptr;
}

} // namespace sim
