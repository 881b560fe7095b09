// The machine's programmable keyboard: the one the machine makes, wired to its
// controller and its clock, given its answers from the settings at every power-on;
// and the harness's side of it, the wire log (KBPROG_SIM_LOG) and the memory dump
// (KBPROG_SIM_MEMORY), written from what the keyboard exposes. See progkbd.h.
#include <cstdio>

#include "platform/sim/kbc.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/progkbd_regs.h"
#include "platform/sim/settings.h"
#include "platform/sim/wirelog.h"

namespace sim {
namespace {

struct Harness {
    WireLog log;
    std::string memory_path; // as the settings said at power-on
};

// Built on first use and kept for the whole process, so the hooks and the wire callback share one
// log and one path.
Harness &H() {
    static Harness h;
    return h;
}

// Replaces whatever the file held. A file that cannot be opened is reported on stderr and the dump
// is skipped, without stopping the power-off.
void write_memory(const std::string &path) {
    FILE *f = fopen(path.c_str(), "w");
    if (!f) {
        fprintf(stderr, "KBPROG_SIM_MEMORY: cannot write %s\n", path.c_str());
        return;
    }
    fputs(progkbd_memory_text().c_str(), f);
    fclose(f);
}

void power_on_keyboard() {
    Harness &h = H();
    // A reset can come while the log of the run before is still open, so that one is closed before
    // the settings are read and a new one is opened.
    h.log.close();
    const Settings &s = settings();
    // This wipes the programmed memory, the recorded wire and the counters but keeps the wiring,
    // which is why progkbd_install has to set the callbacks only once.
    progkbd_power_on(machine_progkbd(), progkbd_parse_answers(s.keyboard_answers, s.answer_exceptions));
    h.memory_path = s.keyboard_memory;
    if (!s.keyboard_log.empty())
        h.log.open(s.keyboard_log, "KBPROG_SIM_LOG", "the simulated programmable keyboard", false);
}

void power_off_keyboard() {
    Harness &h = H();
    h.log.close();
    // The dump can be taken this late because the keyboard's memory is cleared at the next
    // power-on, not at power-off. An empty path means no dump.
    if (!h.memory_path.empty()) write_memory(h.memory_path);
}

std::string wire_line(const WireByte &w) {
    // A line such as "<- FA" with its newline takes 6 characters, 7 with the terminating zero, so
    // it fits.
    char line[8];
    snprintf(line, sizeof line, "%s %02X\n", w.to_keyboard ? "<-" : "->", w.byte);
    return line;
}

} // namespace

void progkbd_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ProgKbd &k = machine_progkbd();
    k.wiring.deliver = kbc_from_keyboard;
    k.wiring.now = now;
    k.wiring.schedule = [](uint64_t at, std::function<void()> step) { schedule(at, std::move(step)); };
    k.wiring.on_wire = [](const WireByte &w) { H().log.byte(w.to_keyboard, w.byte, w.at_ns); };
    // From here on bytes from the controller reach the parser; the callbacks that progkbd_receive
    // uses for time and answers are already set above.
    kbc_attach_keyboard([](uint8_t b) { progkbd_receive(machine_progkbd(), b); });
    on_reset(power_on_keyboard);
    on_power_off(power_off_keyboard);
}

void progkbd_send(const std::vector<uint8_t> &bytes) { progkbd_send(machine_progkbd(), bytes); }

std::optional<ProgKey> progkbd_key(uint8_t matrix) { return progkbd_key(machine_progkbd(), matrix); }
std::optional<std::vector<uint8_t>> progkbd_string(uint8_t number) { return progkbd_string(machine_progkbd(), number); }
std::optional<ProgKey> progkbd_lock(uint8_t position) { return progkbd_lock(machine_progkbd(), position); }
std::optional<uint8_t> progkbd_options() { return machine_progkbd().options; }
std::optional<uint8_t> progkbd_leds() { return machine_progkbd().leds; }

// Tells two cases apart: no value when no delay record was stored, and 0 when the record is there
// but empty because its first byte was the closing zero.
std::optional<uint8_t> progkbd_delay() {
    auto s = progkbd_string(progkbd::DELAY_STRING);
    if (!s) return std::nullopt;
    return s->empty() ? uint8_t(0) : (*s)[0];
}

std::string progkbd_memory_text() { return progkbd_memory_text(machine_progkbd()); }

const std::vector<WireByte> &progkbd_wire() { return machine_progkbd().wire; }

std::string progkbd_wire_text() {
    std::string out;
    for (const auto &w : machine_progkbd().wire) out += wire_line(w);
    return out;
}

uint64_t progkbd_bytes_received() { return machine_progkbd().received; }
// Uses the same strict comparison as progkbd_receive, so a byte arriving exactly at self_test_end
// is taken. After power-on that time is 0 and the answer is false until a reset command starts a
// self-test.
bool progkbd_in_self_test() { return now() < machine_progkbd().self_test_end; }
std::string progkbd_open_command() { return progkbd_open_command(machine_progkbd()); }

} // namespace sim
