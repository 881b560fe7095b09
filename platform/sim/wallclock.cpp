// Machine time kept level with the wall clock; see wallclock.h.
#include "platform/sim/wallclock.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

#include "platform/sim/machine.h"
#include "platform/sim/wirelog.h"

namespace sim {
namespace {

struct Clock {
    bool level = false;
    int64_t base_wall = 0;
    uint64_t base_machine = 0;
    int fd = -1;
};

Clock &K() {
    static Clock k;
    return k;
}

// Sleeps NS, or less when the watched descriptor has input first: true then.
bool sleep_or_input(int64_t ns) {
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    if (K().fd < 0) {
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
        return false;
    }
    pollfd p{K().fd, POLLIN, 0};
    return ppoll(&p, 1, &ts, nullptr) > 0;
}

} // namespace

// The same clock as the wire log's heading names (its "monotonic clock"), so that a
// real keyboard's times and the wrapper's after them count alike.
int64_t wall_ns() { return wire_log_monotonic_now(); }


void wallclock_level() {
    Clock &k = K();
    k.base_wall = wall_ns();
    k.base_machine = now();
    k.level = true;
}

int64_t wallclock_lead() {
    const Clock &k = K();
    if (!k.level) return 0;
    return int64_t(now() - k.base_machine) - (wall_ns() - k.base_wall);
}

void wallclock_keep_in_step() {
    Clock &k = K();
    if (!k.level || now() < k.base_machine) { // first call, or the machine was switched on again
        wallclock_level();
        return;
    }
    int64_t lead = wallclock_lead();
    if (lead > WALLCLOCK_MAX_SKEW_NS || lead < -WALLCLOCK_MAX_SKEW_NS) {
        wallclock_level();
        return;
    }
    if (lead < WALLCLOCK_MIN_SLEEP_NS) return;
    if (sleep_or_input(lead)) wallclock_level();
}

void wallclock_watch(int fd) { K().fd = fd; }

} // namespace sim
