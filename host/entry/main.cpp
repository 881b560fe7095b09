// The host programs' entry: switch the simulated PC on, hand the input script and the
// window what they need of the build and the program, run the program, switch off.
// The five host deliverables, and the test programs that define PROGRAM_ENTRY
// themselves, link it.
#include "host/entry/buildmatrix.h"
#include "host/entry/window.h"
#include "platform/sim/devices.h"
#include "platform/sim/machine.h"
#include "platform/sim/script.h"
#include "platform/sim/stop.h"
#include "platform/sim/window.h"

extern int PROGRAM_ENTRY(int ARGC, char **ARGV);

int main(int argc, char **argv) {
    sim::window_enable(host::window_program()); // an interactive run shows its screen
    sim::boot();
    sim::stop_catch_signals(); // a run ends at a command boundary
    sim::script_set_matrix(host::build_matrix_code);
    int status = PROGRAM_ENTRY(argc, argv);
    sim::power_off();
    return status;
}
