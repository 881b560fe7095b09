// The machine's real-keyboard line: the one the machine makes from the settings at
// every power-on, wired to its controller, its clock and the wall clock; and the
// harness's side of it, the wire log (KBPROG_KEYBOARD_LOG), written from what the
// line reports. See realkbd.h.
#include <cstdio>
#include <cstdlib>

#include "platform/sim/bios.h"
#include "platform/sim/kbc.h"
#include "platform/sim/machine.h"
#include "platform/sim/realkbd.h"
#include "platform/sim/settings.h"
#include "platform/sim/stop.h"
#include "platform/sim/wallclock.h"
#include "platform/sim/wirelog.h"

namespace sim {
namespace {

struct Harness {
    bool attached = false;
    std::function<void(uint8_t)> replaced; // the keyboard whose place the line took
    int listener = 0;
    WireLog log;
};

Harness &H() {
    static Harness h;
    return h;
}

[[noreturn]] void refuse(const std::string &path, const std::string &why) {
    fprintf(stderr, "KBPROG_KEYBOARD: %s: %s\n", path.c_str(), why.c_str());
    fflush(stderr);
    std::exit(EXIT_NO_KEYBOARD);
}

RealKbdWiring machine_wiring() {
    RealKbdWiring w;
    w.deliver = kbc_from_keyboard_translated;
    w.now = now;
    w.schedule = [](uint64_t at, std::function<void()> step) { return schedule(at, std::move(step)); };
    w.cancel = cancel;
    w.watch_fd = wallclock_watch;
    w.keep_in_step = wallclock_keep_in_step;
    w.level = wallclock_level;
    w.stop_signal = stop_signal;
    w.on_wire = [](const WireByte &b) { H().log.byte(b.to_keyboard, b.byte, b.at_ns); };
    w.on_note = [](const std::string &text, uint64_t at) { H().log.note(text, at); };
    return w;
}

void power_off_line() {
    Harness &h = H();
    RealKbd &k = machine_realkbd();
    if (h.attached && !k.gone) h.log.note("switched off", now());
    h.log.close();
    realkbd_close(k);
}

void detach() {
    Harness &h = H();
    RealKbd &k = machine_realkbd();
    if (h.listener) remove_input_listener(h.listener);
    if (k.look_event) k.wiring.cancel(k.look_event);
    realkbd_close(k);
    h.log.close();
    wallclock_watch(-1);
    if (h.attached) kbc_attach_keyboard(std::move(h.replaced));
    h.attached = false;
    h.listener = 0;
    h.replaced = nullptr;
    k = RealKbd();
}

void attach() {
    Harness &h = H();
    RealKbd &k = machine_realkbd();
    const Settings &s = settings();
    k.wiring = machine_wiring();
    std::string why = realkbd_open(k, s.real_keyboard);
    if (!why.empty()) refuse(k.path, why);
    // Tests only: a line quiet for this long no longer holds machine time to the wall
    // clock, until the next byte comes (a keyboard that never answers, or has gone,
    // then costs the program's time-outs in machine time alone).
    k.quiet_ns = uint64_t(strtoul(s.real_keyboard_test_quiet_ms.c_str(), nullptr, 10)) * MS;
    if (!s.real_keyboard_log.empty())
        h.log.open(s.real_keyboard_log, "KBPROG_KEYBOARD_LOG", "the keyboard on " + k.path, true);
    h.attached = true;
    h.replaced = kbc_attach_keyboard([](uint8_t b) { realkbd_receive(machine_realkbd(), b); });
    // Someone is at this keyboard: a waiting read has no time limit.
    h.listener = add_input_listener([] {});
    realkbd_start(k);
}

} // namespace

RealKbd &machine_realkbd() {
    static RealKbd k;
    return k;
}

void realkbd_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    on_reset([] {
        detach();
        if (!settings().real_keyboard.empty()) attach();
    });
    on_power_off(power_off_line);
}

bool realkbd_attached() { return H().attached; }
bool realkbd_gone() { return machine_realkbd().gone; }
std::string realkbd_path() { return machine_realkbd().path; }

} // namespace sim
