// The devices of the simulated PC, installed once, before the first power-on.
#include "platform/sim/devices.h"

#include "platform/sim/dos.h"
#include "platform/sim/machine.h"

namespace sim {

void install_devices() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    on_reset(dos_files_reset);
}

void boot() {
    install_devices();
    power_on();
}

} // namespace sim
