// A whole programming run of the default 128-key layout over KBPROG_KEYBOARD, against
// a keyboard on the other end of a pty that answers every byte at once (0xFA, and
// 0xAA straight after the 0xFA of a reset): wall time of the run, the final 1000 ms
// pause included, and the CPU time the run took meanwhile.
//
// Goal: at most 1.2 s of wall time plus the final 1000 ms.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/main.h"
#include "link/program.h"
#include "model/config.h"
#include "model/layout.h"
#include "platform/sim/console.h"
#include "platform/sim/devices.h"
#include "platform/sim/machine.h"
#include "screen/draw.h"

namespace {

std::atomic<bool> done{false};
std::atomic<long> answered{0};

// The keyboard: every byte read from the pty is answered at once.
void keyboard(int master) {
    while (!done) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        uint8_t bytes[64];
        ssize_t n = read(master, bytes, sizeof bytes);
        for (ssize_t i = 0; i < n; i++) {
            uint8_t answer[2] = {0xFA, 0xAA};
            if (write(master, answer, bytes[i] == 0xFF ? 2 : 1) < 0) return;
            answered++;
        }
    }
}

double cpu_seconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main() {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        fprintf(stderr, "no pty\n");
        return 1;
    }
    setenv("KBPROG_KEYBOARD", ptsname(master), 1);
    std::thread answering(keyboard, master);

    sim::boot();
    static std::string shown; // the status lines, kept off the figures
    sim::text_set_mirror(sim::MirrorMode::Plain, &shown);
    INIT_PROGRAM(&CONFIG_K128C);
    NOW_TEXT = 1;
    double cpu_start = cpu_seconds();
    uint64_t machine_start = sim::now();
    auto start = std::chrono::steady_clock::now();
    INT16 result = DO_PROGRAM();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double machine = double(sim::now() - machine_start) / 1e9;
    double cpu = cpu_seconds() - cpu_start;
    sim::power_off();
    done = true;
    answering.join();

    printf("bytes answered %ld, result %d\n", answered.load(), result);
    printf("wall %.3f s, machine %.3f s, CPU %.3f s\n", wall, machine, cpu);
    printf("run without the final 1000 ms: %.3f s of wall time (goal at most 1.2 s)\n", wall - 1.0);
    return 0;
}
