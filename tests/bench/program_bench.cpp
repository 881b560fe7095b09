// Whole programming runs of the default 128-key layout on the simulated PC, against
// an answering and a silent keyboard: machine time, real time and their ratio.
//
// Goals: the silent run (about 24 s of machine time) in under 2 s of real time on a
// 2-core machine; the answering run's machine time within 10 % of 1 ms per byte the
// keyboard receives (each with its answer), the wait of every command for a late
// answer (25 polls) and the final 1000 ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main.h"
#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "link/program.h"
#include "model/config.h"
#include "model/layout.h"
#include "platform/sim/console.h"
#include "platform/sim/devices.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "screen/draw.h"

namespace {

struct Figures {
    double machine_s, real_s;
    unsigned long long bytes;
    INT16 result;
};

Figures run(const char *keyboard) {
    setenv("KBPROG_SIM_KEYBOARD", keyboard, 1);
    sim::boot();
    static std::string shown; // the status lines, kept off the figures
    sim::text_set_mirror(sim::MirrorMode::Plain, &shown);
    INIT_PROGRAM(&CONFIG_K128C);
    NOW_TEXT = 1;
    auto start = std::chrono::steady_clock::now();
    uint64_t machine_start = sim::now();
    INT16 result = DO_PROGRAM();
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double machine = double(sim::now() - machine_start) / 1e9;
    return {machine, real, (unsigned long long)sim::progkbd_bytes_received(), result};
}

// Machine seconds of one answer poll (DLY100), over a few thousand.
double poll_seconds() {
    uint64_t start = sim::now();
    for (int i = 0; i < 3000; i++) DLY100();
    return double(sim::now() - start) / 1e9 / 3000;
}

} // namespace

int main() {
    Figures ack = run("ack");
    Figures silent = run("silent");
    double commands = 1 + NKEYS + 1 + LOCK_POSITIONS;
    double late = commands * LATE_ANSWER_POLLS * poll_seconds();
    double model = double(ack.bytes) * 0.001 + late + 1.0;
    printf("%-10s %8s %12s %10s %10s %8s\n", "keyboard", "bytes", "machine s", "real s", "ratio", "result");
    printf("%-10s %8llu %12.3f %10.3f %10.1f %8d\n", "ack", ack.bytes, ack.machine_s, ack.real_s,
           ack.machine_s / ack.real_s, ack.result);
    printf("%-10s %8llu %12.3f %10.3f %10.1f %8d\n", "silent", silent.bytes, silent.machine_s, silent.real_s,
           silent.machine_s / silent.real_s, silent.result);
    printf("answering run: %.3f s machine against %.3f s (1 ms per byte + %.3f s late-answer waits + 1 s): %+.1f %% "
           "(goal within 10 %%)\n",
           ack.machine_s, model, late, 100.0 * (ack.machine_s - model) / model);
    printf("silent run: %.3f s real (goal under 2 s on 2 cores)\n", silent.real_s);
    return 0;
}
