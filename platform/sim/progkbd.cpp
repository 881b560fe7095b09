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

#include "platform/sim/progkbd_regs.h"

namespace sim {
namespace {

using namespace progkbd;

bool parse_answer(const std::string &s, ProgKbdAnswer &a) {
    if (s == "ack") a = {kbd::ANS_ACK};
    else if (s == "resend") a = {kbd::ANS_RESEND};
    else if (s == "silent") a = {};
    else return false;
    return true;
}

// "-" (none) or hex bytes joined by '+' ("FE", "FA+FE"); false when malformed.
bool parse_answer_bytes(const std::string &s, ProgKbdAnswer &a) {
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
std::map<uint64_t, ProgKbdAnswer> parse_exceptions(const std::string &list) {
    std::map<uint64_t, ProgKbdAnswer> out;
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
        ProgKbdAnswer answers;
        if (n == 0 || stop != item.c_str() + colon || !parse_answer_bytes(what, answers)) {
            fprintf(stderr, "KBPROG_SIM_ANSWERS: entry \"%s\" ignored (N:FE, N:- or N:XX+XX..., N from 1)\n",
                    item.c_str());
            continue;
        }
        out[n] = answers;
    }
    return out;
}

void record(ProgKbd &k, bool to_keyboard, uint8_t byte) {
    k.wire.push_back({to_keyboard, byte, k.wiring.now()});
    if (k.wiring.on_wire) k.wiring.on_wire(k.wire.back());
}

// One byte onto the line at machine time at (not before the bytes queued already).
void send_at(ProgKbd &k, uint64_t at, uint8_t byte) {
    if (at < k.send_queue_end) at = k.send_queue_end;
    k.send_queue_end = at;
    k.wiring.schedule(at, [&k, byte] {
        record(k, false, byte);
        k.wiring.deliver(byte);
    });
}

void drop_command(ProgKbd &k) {
    k.state = ProgKbdState::Idle;
    k.string.clear();
    k.awaited_retry.reset();
}

void reset_keyboard(ProgKbd &k) {
    drop_command(k);
    // 0xFA for the reset itself goes out first; the self-test follows it.
    uint64_t acked = k.wiring.now() + BYTE_NS;
    k.self_test_end = acked + SELF_TEST_NS;
    send_at(k, k.self_test_end, kbd::ANS_SELF_TEST_OK);
}

void store_string(ProgKbd &k) {
    k.strings[k.target] = k.string;
    k.string.clear();
    k.state = ProgKbdState::Stored;
}

// A byte at rest: the start of a command, or a standard command.
void start_command(ProgKbd &k, uint8_t b) {
    switch (b) {
    case CMD_OPTIONS: k.state = ProgKbdState::Options; break;
    case CMD_DEFINE: k.state = ProgKbdState::Target; break;
    case CMD_LOCK: k.state = ProgKbdState::LockPos; break;
    case kbd::CMD_LED: k.state = ProgKbdState::Led; break;
    case kbd::CMD_RESET: reset_keyboard(k); break;
    default: k.state = ProgKbdState::Idle; break; // 0xF4 and whatever else: at rest
    }
}

// A byte the keyboard took.
void parse(ProgKbd &k, uint8_t b) {
    if (k.awaited_retry) {
        bool retry = *k.awaited_retry == b;
        k.awaited_retry.reset();
        if (!retry) { // the program gave up on the command
            drop_command(k);
            start_command(k, b);
            return;
        }
    }
    switch (k.state) {
    case ProgKbdState::Idle:
    case ProgKbdState::Stored:
        start_command(k, b);
        break;
    case ProgKbdState::Options:
        k.options = b;
        k.state = ProgKbdState::Stored;
        break;
    case ProgKbdState::Target:
        k.target = b;
        k.state = ProgKbdState::Marker;
        break;
    case ProgKbdState::Marker:
        if (b == CMD_KEYCODE) k.state = ProgKbdState::KeyCode;
        else if (b == CMD_STRING) k.state = ProgKbdState::StringBytes;
        else { drop_command(k); start_command(k, b); } // not a definition after all
        break;
    case ProgKbdState::KeyCode:
        k.code = b;
        k.state = ProgKbdState::KeyAtri;
        break;
    case ProgKbdState::KeyAtri:
        if (k.target < MATRIX_CODES) k.keys[k.target] = {k.code, b};
        k.state = ProgKbdState::Stored;
        break;
    case ProgKbdState::StringBytes:
        if (b == 0) { store_string(k); break; }
        k.string.push_back(b);
        if (k.string.size() == STRING_BYTES) store_string(k);
        break;
    case ProgKbdState::LockPos:
        k.target = b;
        k.state = ProgKbdState::LockCode;
        break;
    case ProgKbdState::LockCode:
        k.code = b;
        k.state = ProgKbdState::LockAtri;
        break;
    case ProgKbdState::LockAtri:
        if (k.target >= LOCK_FIRST && k.target <= LOCK_LAST) k.locks[k.target] = {k.code, b};
        k.state = ProgKbdState::Stored;
        break;
    case ProgKbdState::Led:
        k.leds = b;
        k.state = ProgKbdState::Idle;
        break;
    }
}

} // namespace

void progkbd_receive(ProgKbd &k, uint8_t b) {
    k.received++;
    record(k, true, b);
    if (k.wiring.now() < k.self_test_end) return; // busy with its self-test: not taken, no answer
    const ProgKbdAnswer *a = &k.answers.answer;
    auto it = k.answers.exceptions.find(k.received);
    if (it != k.answers.exceptions.end()) a = &it->second;
    uint64_t at = k.wiring.now() + BYTE_NS;
    for (uint8_t answer : *a) {
        send_at(k, at, answer);
        at += BYTE_NS;
    }
    if (!a->empty() && (*a)[0] == kbd::ANS_ACK) {
        parse(k, b);
        return;
    }
    bool in_command = k.state != ProgKbdState::Idle && k.state != ProgKbdState::Stored;
    if (in_command && !k.awaited_retry) k.awaited_retry = b;
}

ProgKbdAnswers progkbd_parse_answers(const std::string &kind, const std::string &list) {
    ProgKbdAnswers s;
    if (!kind.empty() && !parse_answer(kind, s.answer))
        fprintf(stderr, "KBPROG_SIM_KEYBOARD=%s unknown (ack, resend or silent): ack\n", kind.c_str());
    s.exceptions = parse_exceptions(list);
    return s;
}

void progkbd_power_on(ProgKbd &k, ProgKbdAnswers answers) {
    ProgKbdWiring wiring = std::move(k.wiring);
    k = ProgKbd();
    k.wiring = std::move(wiring);
    k.answers = std::move(answers);
}

void progkbd_send(ProgKbd &k, const std::vector<uint8_t> &bytes) {
    uint64_t at = std::max(k.wiring.now(), k.send_queue_end);
    for (uint8_t b : bytes) {
        at += BYTE_NS;
        send_at(k, at, b);
    }
}

std::optional<ProgKey> progkbd_key(const ProgKbd &k, uint8_t matrix) {
    auto it = k.keys.find(matrix);
    if (it == k.keys.end()) return std::nullopt;
    return it->second;
}

std::optional<std::vector<uint8_t>> progkbd_string(const ProgKbd &k, uint8_t number) {
    auto it = k.strings.find(number);
    if (it == k.strings.end()) return std::nullopt;
    return it->second;
}

std::optional<ProgKey> progkbd_lock(const ProgKbd &k, uint8_t position) {
    auto it = k.locks.find(position);
    if (it == k.locks.end()) return std::nullopt;
    return it->second;
}

namespace {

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

std::string progkbd_memory_text(const ProgKbd &k) {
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
    if (auto d = progkbd_string(k, DELAY_STRING)) out += hex_line("delay", d->empty() ? std::vector<uint8_t>{0} : *d);
    for (auto &[p, key] : k.locks) out += hex_line("lock " + std::to_string(p), {key.code, key.atri});
    return out;
}

std::string progkbd_open_command(const ProgKbd &k) {
    switch (k.state) {
    case ProgKbdState::Idle:
    case ProgKbdState::Stored: return "";
    case ProgKbdState::Options: return "the options byte";
    case ProgKbdState::Target: return "a matrix code or string number";
    case ProgKbdState::Marker: return "0xE9 or 0xE8";
    case ProgKbdState::KeyCode: return "a key's code byte";
    case ProgKbdState::KeyAtri: return "a key's attribute byte";
    case ProgKbdState::StringBytes: return "the string bytes";
    case ProgKbdState::LockPos: return "a key-lock position";
    case ProgKbdState::LockCode: return "a key-lock position's code byte";
    case ProgKbdState::LockAtri: return "a key-lock position's attribute byte";
    case ProgKbdState::Led: return "the LED byte";
    }
    return "";
}

} // namespace sim
