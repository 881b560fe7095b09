/*
 * Powers the simulated PC on with chosen keyboard settings and turns its wire traffic, screen and
 * clock into values a test can compare. The helpers share the simulator's global state, which each
 * reset starts afresh. Wire text therefore covers only the traffic since the last reset.
 */
#include "app/main.h"
#include "tests/link/wire.h"

#include <cstdio>
#include <cstdlib>

#include "link/kbdlink.h"
#include "model/layout.h"
#include "platform/sim/console.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/testapi.h"

namespace kbtest {

// The cast keeps the low byte, so 0x1F4 is shown as F4.
std::string hex2(int v) { return hex_text({uint8_t(v)}); }

// Positions are 1-based on the wire but index the arrays from 0.
std::string lock_commands() {
    std::string out;
    for (int p = 1; p <= LOCK_POSITIONS; p++)
        out += " EB " + hex2(p) + " " + hex2(LKYCODE[p - 1]) + " " + hex2(LKEYATRI[p - 1]) + " F4";
    return out;
}

std::string wire_tokens() {
    std::string out;
    char b[5];
    for (const auto &w : sim::progkbd_wire()) {
        snprintf(b, sizeof b, "%c%02X", w.to_keyboard ? '<' : '>', w.byte);
        if (!out.empty()) out += ' ';
        out += b;
    }
    return out;
}

std::string received_text() {
    std::vector<uint8_t> got;
    for (const auto &w : sim::progkbd_wire())
        if (w.to_keyboard) got.push_back(w.byte);
    return hex_text(got);
}

void set_keyboard_env(const std::map<std::string, std::string> &vars) {
    sim::reset_with_env(sim::EnvList(vars.begin(), vars.end()));
}

void clear_keyboard_env() { sim::reset_with_env({}); }

// Pads a short row with blanks to the full width.
std::string text_row(int row) {
    std::string s = sim::text_row(row - 1);
    s.resize(sim::TEXT_COLS, ' ');
    return s;
}

void capture_console(std::string *sink) { sim::text_set_mirror(sim::MirrorMode::Plain, sink); }

void KeyboardTest::TearDown() {
    clear_keyboard_env();
    SimTest::TearDown();
}

// The reset comes first, so INIT_PROGRAM runs on the new machine.
void KeyboardTest::keyboard(const std::map<std::string, std::string> &vars, const KBCONFIG *cfg) {
    set_keyboard_env(vars);
    INIT_PROGRAM(cfg);
}

double machine_seconds() { return double(sim::now()) / 1e9; }

double poll_seconds() {
    constexpr int N = 3000;
    double start = machine_seconds();
    for (int i = 0; i < N; i++) DLY100();
    return (machine_seconds() - start) / N;
}

} // namespace kbtest
