// The host program's entry: switch the simulated PC on, run the program, switch off.
#include "platform/sim/devices.h"
#include "platform/sim/machine.h"
#include "platform/sim/window.h"

extern int PROGRAM_ENTRY(int ARGC, char **ARGV);

int main(int argc, char **argv) {
    sim::window_enable(); // an interactive run shows its screen
    sim::boot();
    int status = PROGRAM_ENTRY(argc, argv);
    sim::power_off();
    return status;
}
