#include "app/main.h"
#include "tests/link/wire.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "link/kbdlink.h"
#include "model/layout.h"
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
        int at = find_bytes(run(answers), bytes, after);
        if (at == 0) {
            ADD_FAILURE() << "send " << send + 1 << " of " << command << " not found";
            break;
        }
        for (int a = 0; a < 3; a++) answers += std::to_string(at + offset + a) + ":" + answer + ",";
        after = at + offset + 3;
    }
    return answers;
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
    for (int i = 0; i < N; i++) DLY100();
    return (machine_seconds() - start) / N;
}

} // namespace kbtest
