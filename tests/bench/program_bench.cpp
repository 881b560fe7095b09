// Whole programming runs on the simulated PC: the machine time of a run against an
// answering keyboard, as a ratio of the wire's floor, and the real time of a run
// against a silent one.
//
// The floor is what the keyboard itself takes: 1 ms for each byte it receives (the
// byte and its answer) and the final line's 1000 ms. Goal: every answering run within
// 1.02 x the floor, on the default layouts of the five builds and on a full 128-key
// layout (every key a key-string key of 16 bytes); the silent run (about 9 s of
// machine time) in under 2 s of real time on a 2-core machine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/main.h"
#include "link/program.h"
#include "model/config.h"
#include "model/layout.h"
#include "platform/sim/console.h"
#include "platform/sim/devices.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "screen/draw.h"
#include "tests/link/wire.h"

namespace {

struct Figures {
    double machine_s, real_s;
    unsigned long long bytes;
    INT16 result;
};

Figures run(const KBCONFIG *cfg, const char *keyboard, bool full) {
    setenv("KBPROG_SIM_KEYBOARD", keyboard, 1);
    sim::boot();
    static std::string shown; // the status lines, kept off the figures
    sim::text_set_mirror(sim::MirrorMode::Plain, &shown);
    INIT_PROGRAM(cfg);
    if (full) kbtest::full_layout();
    NOW_TEXT = 1;
    auto start = std::chrono::steady_clock::now();
    uint64_t machine_start = sim::now();
    INT16 result = DO_PROGRAM();
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double machine = double(sim::now() - machine_start) / 1e9;
    return {machine, real, (unsigned long long)sim::progkbd_bytes_received(), result};
}

} // namespace

int main() {
    struct Row {
        const char *name;
        const KBCONFIG *cfg;
        bool full;
    } rows[] = {{"kbprog128c", &CONFIG_K128C, false}, {"kbprog120m", &CONFIG_K120M, false},
                {"kbprog120c", &CONFIG_K120C, false}, {"kbprog78m", &CONFIG_K78M, false},
                {"kbprog78c", &CONFIG_K78C, false},   {"kbprog128c full", &CONFIG_K128C, true}};
    printf("answering keyboard: machine time against the floor (1 ms a byte + the final 1000 ms), goal <= 1.020\n");
    printf("%-16s %8s %10s %10s %8s %8s\n", "layout", "bytes", "floor s", "machine s", "ratio", "result");
    double worst = 0;
    for (const Row &r : rows) {
        Figures f = run(r.cfg, "ack", r.full);
        double floor = double(f.bytes) * 0.001 + 1.0;
        double ratio = f.machine_s / floor;
        if (ratio > worst) worst = ratio;
        printf("%-16s %8llu %10.3f %10.3f %8.5f %8d\n", r.name, f.bytes, floor, f.machine_s, ratio, f.result);
    }
    printf("worst ratio: %.5f (goal <= 1.020)\n", worst);
    Figures silent = run(&CONFIG_K128C, "silent", false);
    printf("silent keyboard, kbprog128c: %.3f s machine in %.3f s real, result %d (goal under 2 s real on 2 cores)\n",
           silent.machine_s, silent.real_s, silent.result);
    return 0;
}
