/*
 * Turns both the layout model and the simulated keyboard's state into text that tests can compare,
 * and sets up and runs programming sessions against that keyboard. Settings go in through a
 * simulator reset, a layout is then built in the model's global arrays, and DO_PROGRAM sends it.
 * Afterwards the wire log shows what was sent, while layout_memory and held_memory print expected
 * and actual contents through the same line format. The model arrays and the simulator are shared
 * global state, so the order of reset, layout and run matters.
 */
#include "app/main.h"
#include "tests/link/wire.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "link/program.h"
#include "model/layout.h"
#include "screen/draw.h"
#include "platform/sim/console.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/testapi.h"

namespace kbtest {

std::string hex2(int v) { return hex_text({uint8_t(v)}); }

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

std::vector<uint8_t> received_bytes() {
    std::vector<uint8_t> got;
    for (const auto &w : sim::progkbd_wire())
        if (w.to_keyboard) got.push_back(w.byte);
    return got;
}

std::string received_text() { return hex_text(received_bytes()); }

std::string rest_text() {
    std::string out;
    for (int i = 0; i < REST_BYTES; i++) out += i ? " F4" : "F4";
    return out;
}

int find_bytes(const std::vector<uint8_t> &stream, const std::vector<uint8_t> &bytes, int from) {
    // FROM is 1-based and the index 0-based: FROM 4 starts at index 3, and a match there returns
    // 4. Adding the length to i, rather than subtracting it from the stream size, avoids unsigned
    // wraparound when the stream is the shorter one.
    for (size_t i = size_t(from > 0 ? from - 1 : 0); i + bytes.size() <= stream.size(); i++)
        if (std::equal(bytes.begin(), bytes.end(), stream.begin() + long(i))) return int(i) + 1;
    return 0;
}

std::string refuse_sends(const std::function<std::vector<uint8_t>(const std::string &)> &run,
                         const std::string &command, int offset, int sends, const char *answer) {
    std::vector<uint8_t> bytes = hex_bytes(command);
    std::string answers;
    int after = 1;
    for (int send = 0; send < sends; send++) {
        // Each refusal adds repeated bytes to the stream and shifts what follows, so the run is
        // repeated with the answers so far before the next send is located.
        int at = find_bytes(run(answers), bytes, after);
        if (at == 0) {
            ADD_FAILURE() << "send " << send + 1 << " of " << command << " not found";
            break;
        }
        // The three attempts take consecutive positions. With the command at 10, OFFSET 2 and
        // answer FE this adds "12:FE,13:FE,14:FE,", and the next search starts at 15.
        for (int a = 0; a < 3; a++) answers += std::to_string(at + offset + a) + ":" + answer + ",";
        after = at + offset + 3;
    }
    return answers;
}

void key_string_key(int i, const std::vector<uint8_t> &codes) {
    FKYCODE[i] = 0;
    // The attribute is the 1-based slot number, which layout_memory turns back into an index by
    // subtracting 1.
    KEYATRI[i] = UINT8(i + 1);
    memset(KEYSTR[i], 0, KEYSTR_SIZE);
    memcpy(KEYSTR[i], codes.data(), std::min<size_t>(codes.size(), KB_STRING_BYTES));
    KEYSTR[i][KEYSTR_INUSE] = 1;
}

void full_layout() {
    std::vector<uint8_t> codes;
    for (int b = 0; b < KB_STRING_BYTES; b++) codes.push_back(uint8_t(0x10 + b));
    for (int i = 0; i < NKEYS; i++) key_string_key(i, codes);
}

INT16 program_with(const std::string &answers, const std::function<void()> &layout, std::string *shown) {
    set_keyboard_env({{"KBPROG_SIM_ANSWERS", answers}});
    layout();
    KYBFLG = 0;
    NOW_TEXT = 1;
    TEXT_CLEAR();
    shown->clear();
    // Nothing here detaches the mirror after the run, so the string must outlive any later console
    // output that still goes to it.
    capture_console(shown);
    return DO_PROGRAM();
}

static std::string bytes_line(const std::string &what, const std::vector<uint8_t> &bytes) {
    std::string s = what;
    for (uint8_t b : bytes) s += " " + hex2(b);
    return s + "\n";
}

std::string layout_memory() {
    std::string out = bytes_line("options", {OPTIONS_BYTE()});
    for (int i = 0; i < NKEYS; i++) {
        int m = KBCFG->MATRIXTBL[i];
        out += bytes_line("key " + hex2(m), {FKYCODE[i], KEYATRI[i]});
        if (IS_KEYSTR_KEY(i)) {
            const UINT8 *slot = KEYSTR[KEYATRI[i] - 1];
            // A full slot may have no zero byte within KB_STRING_BYTES, so the length is bounded
            // there.
            out += bytes_line("string " + hex2(KEYATRI[i]), {slot, slot + strnlen((const char *)slot, KB_STRING_BYTES)});
        }
    }
    // Only the low byte counts: KDELAY 20 gives "delay 14", and a zero low byte gives "delay" with
    // no bytes.
    out += bytes_line("delay", KDELAY & 0xFF ? std::vector<uint8_t>{uint8_t(KDELAY)} : std::vector<uint8_t>{});
    for (int p = 1; p <= LOCK_POSITIONS; p++)
        out += bytes_line("lock " + std::to_string(p), {LKYCODE[p - 1], LKEYATRI[p - 1]});
    return out;
}

std::string held_memory() {
    auto opt = sim::progkbd_options();
    std::string out = opt ? bytes_line("options", {*opt}) : "";
    for (int i = 0; i < NKEYS; i++) {
        int m = KBCFG->MATRIXTBL[i];
        // A key the keyboard does not hold yields no line, so it shows up as a difference from
        // layout_memory.
        if (auto k = sim::progkbd_key(uint8_t(m))) out += bytes_line("key " + hex2(m), {k->code, k->atri});
        // The model chooses which strings are looked up, so the layout must still be in place when
        // this is called.
        if (IS_KEYSTR_KEY(i))
            if (auto str = sim::progkbd_string(KEYATRI[i])) out += bytes_line("string " + hex2(KEYATRI[i]), *str);
    }
    if (auto d = sim::progkbd_string(KB_DELAY_STRING)) out += bytes_line("delay", *d);
    for (int p = 1; p <= LOCK_POSITIONS; p++)
        if (auto k = sim::progkbd_lock(uint8_t(p))) out += bytes_line("lock " + std::to_string(p), {k->code, k->atri});
    return out;
}

void set_keyboard_env(const std::map<std::string, std::string> &vars) {
    sim::reset_with_env(sim::EnvList(vars.begin(), vars.end()));
}

void clear_keyboard_env() { sim::reset_with_env({}); }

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

void KeyboardTest::keyboard(const std::map<std::string, std::string> &vars, const KBCONFIG *cfg) {
    set_keyboard_env(vars);
    INIT_PROGRAM(cfg);
}

double machine_seconds() { return double(sim::now()) / 1e9; }

double poll_seconds() {
    constexpr int N = 3000;
    double start = machine_seconds();
    // Dividing by N gives the mean only if the wait runs through all N polls.
    AWAIT_KYBFLG(0, N);
    return (machine_seconds() - start) / N;
}

} // namespace kbtest
