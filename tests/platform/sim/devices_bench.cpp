// devices_bench: real time per platform call on the paths a programming run takes
// most often (status poll, timer count read, a bare call). Not a test; run it from a
// build without sanitizers:  build/tests/platform/sim/devices_bench
#include <chrono>
#include <cstdio>

#include "platform/pc.h"
#include "platform/sim/devices.h"
#include "platform/sim/machine.h"

namespace {

template <typename F> void measure(const char *what, int calls_per_round, F round) {
    sim::boot();
    ENABLE();
    const int rounds = 2000000;
    auto t0 = std::chrono::steady_clock::now();
    uint64_t m0 = sim::now();
    for (int i = 0; i < rounds; i++) round();
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double calls = double(rounds) * calls_per_round;
    printf("%-28s %12.0f calls %8.3f s real %8.2f ns/call %8.3f s machine\n", what, calls, real, real * 1e9 / calls,
           double(sim::now() - m0) * 1e-9);
}

} // namespace

int main() {
    measure("IO_DELAY", 1, [] { IO_DELAY(); });
    measure("INPORTB(0x64) status", 1, [] { (void)INPORTB(0x64); });
    measure("timer count read (7 calls)", 7, [] {
        DISABLE();
        OUTPORTB(0x43, 0x00);
        IO_DELAY();
        UINT8 lo = INPORTB(0x40);
        IO_DELAY();
        UINT8 hi = INPORTB(0x40);
        ENABLE();
        (void)(lo | hi);
    });
    return 0;
}
