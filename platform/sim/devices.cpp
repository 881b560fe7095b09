// The devices of the simulated PC: made and installed once, before the first power-on.
#include "platform/sim/devices.h"

#include "platform/sim/bios.h"
#include "platform/sim/console.h"
#include "platform/sim/dos.h"
#include "platform/sim/kbc.h"
#include "platform/sim/machine.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/pic.h"
#include "platform/sim/pit.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/progkbd_keys.h"
#include "platform/sim/realkbd.h"
#include "platform/sim/script.h"
#include "platform/sim/stop.h"
#include "platform/sim/video_bios.h"
#include "platform/sim/window.h"

namespace sim {
namespace {

// The devices that are values: made here, once, and wired by their install steps.
struct Board {
    Kbc kbc;
    ProgKbd keyboard;
    PcKeyboard pc_keyboard;
};

Board &board() {
    static Board b;
    return b;
}

} // namespace

Kbc &machine_kbc() { return board().kbc; }
ProgKbd &machine_progkbd() { return board().keyboard; }
PcKeyboard &machine_pckeyboard() { return board().pc_keyboard; }

void install_devices() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    pic_install();
    pit_install();
    kbc_install();
    progkbd_install();
    progkbd_keys_install();
    realkbd_install(); // after the programmable keyboard: it takes the line from it
    pckeyboard_install();
    bios_install();
    console_install();
    script_install();
    on_reset(dos_files_reset);
    video_install();
    window_install();
    stop_install();
}

void boot() {
    install_devices();
    power_on();
}

} // namespace sim
