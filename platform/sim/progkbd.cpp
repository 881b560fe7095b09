// The programmable keyboard; see progkbd.h and progkbd_regs.h.
//
// The command parser is one state variable. A command is stored when its last byte
// has come (the key's attribute, the string's zero or 16th byte, ...); the closing
// 0xF4 only brings the parser back to rest. A byte the keyboard refused (answered
// 0xFE or not at all) never reaches the parser; the parser waits for it again. The
// program sends a refused byte again, or gives up and goes on with another byte (the
// closing 0xF4, a reset): so after a refusal inside a command, a taken byte equal to
// the first refused byte is its retry, and any other taken byte drops the unfinished
// command and is taken at rest.
#include "platform/sim/progkbd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/sim/kbc.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd_regs.h"
#include "platform/sim/wirelog.h"

namespace sim {
namespace {

using namespace progkbd;

// What the keyboard sends back for one byte, in order; none: no answer. The byte is
// taken when the first answer is 0xFA.
using Answers = std::vector<uint8_t>;

enum class State : uint8_t {
    Idle,        // between commands
    Options,     // after 0xEC: the options byte
    Target,      // after 0xEA: a matrix code or a string number
    Marker,      // after 0xEA x: 0xE9 (a key) or 0xE8 (a key string)
    KeyCode,     // after 0xE9: the code byte
    KeyAtri,     // the attribute byte
    StringBytes, // after 0xE8: bytes up to the zero, at most 16
    LockPos,     // after 0xEB: the position
    LockCode,
    LockAtri,
    Led,         // after 0xED: the LED byte
    Stored,      // a command complete, waiting for its 0xF4
};

struct Settings {
    Answers answer{kbd::ANS_ACK};
    std::map<uint64_t, Answers> exceptions;
    std::string log_path, memory_path;
};

struct Keyboard {
    Settings settings;
    WireLog log;

    // the wire
    uint64_t received = 0;
    uint64_t send_queue_end = 0; // machine time of the last byte queued to send
    uint64_t self_test_end = 0;  // bytes are not taken before this time
    std::vector<WireByte> wire;

    // the parser
    State state = State::Idle;
    std::optional<uint8_t> awaited_retry; // first byte refused since the last one taken
    uint8_t target = 0, code = 0;
    std::vector<uint8_t> string;

    // the memory
    std::optional<uint8_t> options, leds;
    std::map<uint8_t, ProgKey> keys, locks;
    std::map<uint8_t, std::vector<uint8_t>> strings;
};

Keyboard &K() {
    static Keyboard k;
    return k;
}

std::string env(const char *name) {
    const char *v = getenv(name);
    return v ? v : "";
}

bool parse_answer(const std::string &s, Answers &a) {
    if (s == "ack") a = {kbd::ANS_ACK};
    else if (s == "resend") a = {kbd::ANS_RESEND};
    else if (s == "silent") a = {};
    else return false;
    return true;
}

// "-" (none) or hex bytes joined by '+' ("FE", "FA+FE"); false when malformed.
bool parse_answer_bytes(const std::string &s, Answers &a) {
    a.clear();
    if (s == "-") return true;
    size_t at = 0;
    while (at <= s.size()) {
        size_t end = s.find('+', at);
        if (end == std::string::npos) end = s.size();
        std::string hex = s.substr(at, end - at);
        if (hex.size() != 2 || !isxdigit((unsigned char)hex[0]) || !isxdigit((unsigned char)hex[1])) return false;
        a.push_back(uint8_t(strtoul(hex.c_str(), nullptr, 16)));
        at = end + 1;
    }
    return true;
}

// "N:FE,N:-,N:FA+FE,...": a malformed entry is reported and skipped.
std::map<uint64_t, Answers> parse_exceptions(const std::string &list) {
    std::map<uint64_t, Answers> out;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(at, end - at);
        at = end + 1;
        if (item.empty()) continue;
        size_t colon = item.find(':');
        char *stop = nullptr;
        unsigned long long n = colon == std::string::npos ? 0 : strtoull(item.c_str(), &stop, 10);
        std::string what = colon == std::string::npos ? "" : item.substr(colon + 1);
        Answers answers;
        if (n == 0 || stop != item.c_str() + colon || !parse_answer_bytes(what, answers)) {
            fprintf(stderr, "KBPROG_SIM_ANSWERS: entry \"%s\" ignored (N:FE, N:- or N:XX+XX..., N from 1)\n",
                    item.c_str());
            continue;
        }
        out[n] = answers;
    }
    return out;
}

Settings read_settings() {
    Settings s;
    std::string kind = env("KBPROG_SIM_KEYBOARD");
    if (!kind.empty() && !parse_answer(kind, s.answer))
        fprintf(stderr, "KBPROG_SIM_KEYBOARD=%s unknown (ack, resend or silent): ack\n", kind.c_str());
    s.exceptions = parse_exceptions(env("KBPROG_SIM_ANSWERS"));
    s.log_path = env("KBPROG_SIM_LOG");
    s.memory_path = env("KBPROG_SIM_MEMORY");
    return s;
}

std::string wire_line(const WireByte &w) {
    char line[8];
    snprintf(line, sizeof line, "%s %02X\n", w.to_keyboard ? "<-" : "->", w.byte);
    return line;
}

void record(bool to_keyboard, uint8_t byte) {
    Keyboard &k = K();
    k.wire.push_back({to_keyboard, byte, now()});
    k.log.byte(to_keyboard, byte, now());
}

// One byte onto the line at machine time at (not before the bytes queued already).
void send_at(uint64_t at, uint8_t byte) {
    Keyboard &k = K();
    if (at < k.send_queue_end) at = k.send_queue_end;
    k.send_queue_end = at;
    schedule(at, [byte] {
        record(false, byte);
        kbc_from_keyboard(byte);
    });
}

void drop_command() {
    Keyboard &k = K();
    k.state = State::Idle;
    k.string.clear();
    k.awaited_retry.reset();
}

void reset_keyboard() {
    Keyboard &k = K();
    drop_command();
    // 0xFA for the reset itself goes out first; the self-test follows it.
    uint64_t acked = now() + BYTE_NS;
    k.self_test_end = acked + SELF_TEST_NS;
    send_at(k.self_test_end, kbd::ANS_SELF_TEST_OK);
}

void store_string() {
    Keyboard &k = K();
    k.strings[k.target] = k.string;
    k.string.clear();
    k.state = State::Stored;
}

// A byte at rest: the start of a command, or a standard command.
void start_command(uint8_t b) {
    Keyboard &k = K();
    switch (b) {
    case CMD_OPTIONS: k.state = State::Options; break;
    case CMD_DEFINE: k.state = State::Target; break;
    case CMD_LOCK: k.state = State::LockPos; break;
    case kbd::CMD_LED: k.state = State::Led; break;
    case kbd::CMD_RESET: reset_keyboard(); break;
    default: k.state = State::Idle; break; // 0xF4 and whatever else: at rest
    }
}

// A byte the keyboard took.
void parse(uint8_t b) {
    Keyboard &k = K();
    if (k.awaited_retry) {
        bool retry = *k.awaited_retry == b;
        k.awaited_retry.reset();
        if (!retry) { // the program gave up on the command
            drop_command();
            start_command(b);
            return;
        }
    }
    switch (k.state) {
    case State::Idle:
    case State::Stored:
        start_command(b);
        break;
    case State::Options:
        k.options = b;
        k.state = State::Stored;
        break;
    case State::Target:
        k.target = b;
        k.state = State::Marker;
        break;
    case State::Marker:
        if (b == CMD_KEYCODE) k.state = State::KeyCode;
        else if (b == CMD_STRING) k.state = State::StringBytes;
        else { drop_command(); start_command(b); } // not a definition after all
        break;
    case State::KeyCode:
        k.code = b;
        k.state = State::KeyAtri;
        break;
    case State::KeyAtri:
        if (k.target < MATRIX_CODES) k.keys[k.target] = {k.code, b};
        k.state = State::Stored;
        break;
    case State::StringBytes:
        if (b == 0) { store_string(); break; }
        k.string.push_back(b);
        if (k.string.size() == STRING_BYTES) store_string();
        break;
    case State::LockPos:
        k.target = b;
        k.state = State::LockCode;
        break;
    case State::LockCode:
        k.code = b;
        k.state = State::LockAtri;
        break;
    case State::LockAtri:
        if (k.target >= LOCK_FIRST && k.target <= LOCK_LAST) k.locks[k.target] = {k.code, b};
        k.state = State::Stored;
        break;
    case State::Led:
        k.leds = b;
        k.state = State::Idle;
        break;
    }
}

void receive(uint8_t b) {
    Keyboard &k = K();
    k.received++;
    record(true, b);
    if (now() < k.self_test_end) return; // busy with its self-test: not taken, no answer
    const Answers *a = &k.settings.answer;
    auto it = k.settings.exceptions.find(k.received);
    if (it != k.settings.exceptions.end()) a = &it->second;
    uint64_t at = now() + BYTE_NS;
    for (uint8_t answer : *a) {
        send_at(at, answer);
        at += BYTE_NS;
    }
    if (!a->empty() && (*a)[0] == kbd::ANS_ACK) {
        parse(b);
        return;
    }
    bool in_command = k.state != State::Idle && k.state != State::Stored;
    if (in_command && !k.awaited_retry) k.awaited_retry = b;
}

void write_memory(const std::string &path) {
    FILE *f = fopen(path.c_str(), "w");
    if (!f) {
        fprintf(stderr, "KBPROG_SIM_MEMORY: cannot write %s\n", path.c_str());
        return;
    }
    fputs(progkbd_memory_text().c_str(), f);
    fclose(f);
}

void power_on_reset() {
    Keyboard &k = K();
    k.log.close();
    k = Keyboard();
    k.settings = read_settings();
    if (!k.settings.log_path.empty())
        k.log.open(k.settings.log_path, "KBPROG_SIM_LOG", "the simulated programmable keyboard", false);
}

void keyboard_power_off() {
    Keyboard &k = K();
    k.log.close();
    if (!k.settings.memory_path.empty()) write_memory(k.settings.memory_path);
}

// "WHAT XX XX ...", hex upper case.
std::string hex_line(const std::string &what, const std::vector<uint8_t> &values) {
    std::string s = what;
    char b[4];
    for (uint8_t v : values) {
        snprintf(b, sizeof b, " %02X", v);
        s += b;
    }
    return s + "\n";
}

} // namespace

void progkbd_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    kbc_attach_keyboard(receive);
    on_reset(power_on_reset);
    on_power_off(keyboard_power_off);
}

void progkbd_send(const std::vector<uint8_t> &bytes) {
    Keyboard &k = K();
    uint64_t at = std::max(now(), k.send_queue_end);
    for (uint8_t b : bytes) {
        at += BYTE_NS;
        send_at(at, b);
    }
}

std::optional<ProgKey> progkbd_key(uint8_t matrix) {
    auto it = K().keys.find(matrix);
    if (it == K().keys.end()) return std::nullopt;
    return it->second;
}

std::optional<std::vector<uint8_t>> progkbd_string(uint8_t number) {
    auto it = K().strings.find(number);
    if (it == K().strings.end()) return std::nullopt;
    return it->second;
}

std::optional<ProgKey> progkbd_lock(uint8_t position) {
    auto it = K().locks.find(position);
    if (it == K().locks.end()) return std::nullopt;
    return it->second;
}

std::optional<uint8_t> progkbd_options() { return K().options; }
std::optional<uint8_t> progkbd_leds() { return K().leds; }

std::optional<uint8_t> progkbd_delay() {
    auto s = progkbd_string(DELAY_STRING);
    if (!s) return std::nullopt;
    return s->empty() ? uint8_t(0) : (*s)[0];
}

std::string progkbd_memory_text() {
    const Keyboard &k = K();
    std::string out;
    if (k.options) out += hex_line("options", {*k.options});
    for (auto &[m, key] : k.keys) out += hex_line("key", {m, key.code, key.atri});
    for (auto &[n, bytes] : k.strings) {
        if (n == DELAY_STRING) continue;
        std::vector<uint8_t> values{n};
        values.insert(values.end(), bytes.begin(), bytes.end());
        out += hex_line("string", values);
    }
    // the whole delay record as stored (its value, and whatever else came before a
    // zero); "delay 00" for an empty one, the record of a delay of 0
    if (auto d = progkbd_string(DELAY_STRING)) out += hex_line("delay", d->empty() ? std::vector<uint8_t>{0} : *d);
    for (auto &[p, key] : k.locks) out += hex_line("lock " + std::to_string(p), {key.code, key.atri});
    return out;
}

const std::vector<WireByte> &progkbd_wire() { return K().wire; }

std::string progkbd_wire_text() {
    std::string out;
    for (const auto &w : K().wire) out += wire_line(w);
    return out;
}

uint64_t progkbd_bytes_received() { return K().received; }
bool progkbd_in_self_test() { return now() < K().self_test_end; }

std::string progkbd_open_command() {
    switch (K().state) {
    case State::Idle:
    case State::Stored: return "";
    case State::Options: return "the options byte";
    case State::Target: return "a matrix code or string number";
    case State::Marker: return "0xE9 or 0xE8";
    case State::KeyCode: return "a key's code byte";
    case State::KeyAtri: return "a key's attribute byte";
    case State::StringBytes: return "the string bytes";
    case State::LockPos: return "a key-lock position";
    case State::LockCode: return "a key-lock position's code byte";
    case State::LockAtri: return "a key-lock position's attribute byte";
    case State::Led: return "the LED byte";
    }
    return "";
}

} // namespace sim
