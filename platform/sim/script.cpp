// Input scripts; see script.h.
#include "platform/sim/script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/sim/bios.h"
#include "platform/sim/machine.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/progkbd_keys.h"
#include "platform/sim/snapshot.h"
#include "platform/sim/settings.h"

namespace sim {
namespace {

// Parses an input script into steps and plays them as the program asks for input. script_install
// hooks the machine's reset, where the old run is dropped and the file named in the settings is
// loaded; script_start can also be handed steps directly. From then on on_asked, called as an
// input listener, drives everything: it takes steps in order, holds them back until their time,
// and sends at most one keyboard event per ask. The state is the single Script behind S(), and
// only its end callback outlives a restart.
constexpr int MAX_KEY_NUMBER = 128;   // the largest grid; the build's own is checked on use
constexpr int LOCK_POSITIONS = 6;
// Eight digits, so it passes parse_number's limit of nine and fits the int in a step.
constexpr long MAX_WAIT_MS = 86400000; // a day

struct Script {
    bool active = false;
    std::vector<ScriptStep> steps;
    size_t next = 0;
    // In machine time, ns. Both a wait step and the spacing after each event push it forward.
    uint64_t not_before = 0;        // the next keyboard event's earliest time
    bool idle = false;              // used up and waiting since idle_since
    uint64_t idle_since = 0;
    int listener = 0;
    std::vector<ScriptEvent> events;
    std::function<void()> end;
};

Script &S() {
    static Script s;
    return s;
}

// Used when script_set_end has given no callback. It ends the process, whereas a callback may
// return to on_asked.
void default_end() {
    fprintf(stderr, "script ended while the program waited for input\n");
    power_off();
    std::exit(EXIT_SCRIPT_USED_UP);
}

// Strips blanks and tabs only; a line of nothing else becomes "", which the parser skips.
std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Takes plain decimal digits, no sign, and leaves OUT alone on failure. LO and HI are both
// allowed.
bool parse_number(const std::string &s, long lo, long hi, long *out) {
    // Nine digits are at most 999999999, which fits even a 32-bit long, so stol below cannot throw
    // for overflow.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    long v = std::stol(s);
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// With no slash allowed, the name cannot lead into another directory; refusing a leading dot also
// rules out "." and "..".
bool snap_name_ok(const std::string &s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!isalnum((unsigned char)c) && c != '_' && c != '-' && c != '.') return false;
    return s[0] != '.';
}

// The running build's matrix codes, as the host entry hands them in.
int (*build_matrix)(int number) = nullptr;

// The matrix code of key number N of the running build, or -1.
int matrix_code(int number) { return build_matrix ? build_matrix(number) : -1; }

// Carries out one keyboard event; the bytes it put on the line.
std::vector<uint8_t> keyboard_event(const ScriptStep &st) {
    switch (st.kind) {
    case ScriptStep::Down: {
        auto b = pckeyboard_down(st.value);
        progkbd_send(b);
        return b;
    }
    case ScriptStep::Up: {
        auto b = pckeyboard_up(st.value);
        progkbd_send(b);
        return b;
    }
    case ScriptStep::MatrixDown:
    case ScriptStep::MatrixUp: {
        int code = matrix_code(st.value);
        // The parser accepts 1..128 without knowing the build, so a number outside this build's
        // grid shows up only here, when its step is reached.
        if (code < 0) {
            fprintf(stderr, "script line %d: this build has no key number %d\n", st.line, st.value);
            power_off();
            std::exit(EXIT_SCRIPT_REFUSED);
        }
        return st.kind == ScriptStep::MatrixDown ? progkbd_matrix_down(uint8_t(code)) : progkbd_matrix_up(uint8_t(code));
    }
    case ScriptStep::Lock: return progkbd_turn_lock(uint8_t(st.value));
    // Wait and Snap never get here: on_asked deals with them itself.
    default: return {};
    }
}

// The program asked for a key or whether one waits: the next step may go now.
void on_asked() {
    Script &s = S();
    if (!s.active) return;
    uint64_t t = now();
    while (s.next < s.steps.size()) {
        const ScriptStep &st = s.steps[s.next];
        if (st.kind == ScriptStep::Wait) {
            // Counted from the later of now and the time already set, so waits in a row add up.
            // Asked at 1000 ms with not_before at 1005 ms, "wait 20" gives 1025 ms, and a second
            // one 1045 ms.
            s.not_before = std::max(s.not_before, t) + uint64_t(st.value) * MS;
            s.next++;
            continue;
        }
        // The step is not consumed, so a later ask tries it again. This holds back snapshots as
        // well as keys.
        if (t < s.not_before) return;
        s.next++;
        if (st.kind == ScriptStep::Snap) {
            snapshot(st.name);
            // A snapshot takes no time on the line, so the same ask may go on to the next step.
            continue;
        }
        // Logged with the time of the ask and the script line, for script_events.
        s.events.push_back({t, st.line, keyboard_event(st)});
        s.not_before = t + SCRIPT_EVENT_SPACING;
        return; // one event per ask
    }
    // used up: the run ends once the program has waited 10 s for input
    if (kbd_buffer_count() > 0) {
        s.idle = false;
        return;
    }
    if (!s.idle) {
        s.idle = true;
        s.idle_since = t;
        return;
    }
    // The time is looked at only when the program asks: a program that stops asking is not ended
    // from here.
    if (t - s.idle_since >= SCRIPT_IDLE_LIMIT) {
        // Cleared first, so that if the callback returns, a whole new waiting period must pass
        // before it is called again.
        s.idle = false;
        // A copy, so the callback may itself call script_set_end without destroying the function
        // that is running.
        auto end = s.end ? s.end : default_end;
        end();
    }
}

void stop() {
    Script &s = S();
    // Must come before the state is cleared, which would lose the listener's number and leave
    // on_asked registered.
    if (s.listener) remove_input_listener(s.listener);
    // The end callback is set by the caller, not by the script, so it is carried over the clearing
    // and survives resets.
    auto end = std::move(s.end);
    s = Script();
    s.end = std::move(end);
}

void load_from_settings() {
    const char *file = settings().script.c_str();
    if (!*file) return;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fprintf(stderr, "KBPROG_SIM_SCRIPT: cannot read %s\n", file);
        std::exit(EXIT_SCRIPT_REFUSED);
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<ScriptStep> steps;
    std::string error;
    // The whole file is parsed before anything is played, so a mistake on the last line stops the
    // run before its first key.
    if (!script_parse(text.str(), &steps, &error)) {
        fprintf(stderr, "KBPROG_SIM_SCRIPT: %s: %s\n", file, error.c_str());
        std::exit(EXIT_SCRIPT_REFUSED);
    }
    script_start(steps);
}

} // namespace

bool script_parse(const std::string &text, std::vector<ScriptStep> *steps, std::string *error) {
    std::vector<ScriptStep> out;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    auto fail = [&](const std::string &why) {
        *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    auto key = [&](const std::string &name, int *k) {
        *k = pckey_find(name);
        return *k >= 0;
    };
    while (std::getline(in, raw)) {
        line++;
        // The file is read in binary, so the carriage return of a CR LF line end is still there.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string body = trim(raw);
        if (body.empty() || body[0] == '#') continue;
        size_t sp = body.find_first_of(" \t");
        std::string cmd = body.substr(0, sp);
        if (cmd == "type") {
            // the rest of the line as it stands, after the one blank behind "type"
            size_t at = raw.find("type") + 4;
            // Taken from the raw line, not the trimmed one: further blanks are typed, trailing
            // ones too, and a '#' is a character here and not a comment.
            std::string typed = at < raw.size() ? raw.substr(at + 1) : "";
            for (char c : typed) {
                int k;
                bool shift;
                if (!pckey_for_char(c, &k, &shift)) {
                    char buf[48];
                    snprintf(buf, sizeof buf, "cannot type the character 0x%02X", (unsigned char)c);
                    return fail(buf);
                }
                int lshift = pckey_find("LShift");
                // Shift is pressed and released around each character that needs it, so "AB"
                // yields eight events and no shift is left held for the next one.
                if (shift) out.push_back({ScriptStep::Down, lshift, "", line});
                out.push_back({ScriptStep::Down, k, "", line});
                out.push_back({ScriptStep::Up, k, "", line});
                if (shift) out.push_back({ScriptStep::Up, lshift, "", line});
            }
            continue;
        }
        std::string rest = sp == std::string::npos ? "" : body.substr(sp + 1);
        // Behind the other commands a '#' starts a comment, even in the middle of a word.
        size_t hash = rest.find('#');
        if (hash != std::string::npos) rest = rest.substr(0, hash);
        rest = trim(rest);
        std::vector<std::string> args;
        std::istringstream words(rest);
        for (std::string w; words >> w;) args.push_back(w);
        bool known = cmd == "press" || cmd == "down" || cmd == "up" || cmd == "wait" || cmd == "matrix" ||
                     cmd == "lock" || cmd == "snap";
        if (!known) return fail("unknown command '" + cmd + "'");
        if (args.size() != 1) return fail("'" + cmd + "' takes one argument");
        const std::string &a = args[0];
        long n;
        int k;
        if (cmd == "press") {
            std::vector<int> chord;
            size_t start = 0;
            for (;;) {
                size_t plus = a.find('+', start);
                std::string name = a.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
                if (!key(name, &k)) return fail("unknown key name '" + name + "'");
                chord.push_back(k);
                if (plus == std::string::npos) break;
                start = plus + 1;
            }
            // Keys go down in the order written and come up in reverse: X+Y gives X down, Y down,
            // Y up, X up, so a modifier written first is held around the rest.
            for (int c : chord) out.push_back({ScriptStep::Down, c, "", line});
            for (auto it = chord.rbegin(); it != chord.rend(); ++it) out.push_back({ScriptStep::Up, *it, "", line});
        } else if (cmd == "down" || cmd == "up") {
            if (!key(a, &k)) return fail("unknown key name '" + a + "'");
            out.push_back({cmd == "down" ? ScriptStep::Down : ScriptStep::Up, k, "", line});
        } else if (cmd == "wait") {
            if (!parse_number(a, 0, MAX_WAIT_MS, &n)) return fail("'wait' needs milliseconds");
            out.push_back({ScriptStep::Wait, int(n), "", line});
        } else if (cmd == "matrix") {
            if (!parse_number(a, 1, MAX_KEY_NUMBER, &n)) return fail("'matrix' needs a key number 1..128");
            out.push_back({ScriptStep::MatrixDown, int(n), "", line});
            out.push_back({ScriptStep::MatrixUp, int(n), "", line});
        } else if (cmd == "lock") {
            if (!parse_number(a, 1, LOCK_POSITIONS, &n)) return fail("'lock' needs a position 1..6");
            out.push_back({ScriptStep::Lock, int(n), "", line});
        } else {
            if (!snap_name_ok(a)) return fail("'snap' needs a plain file name");
            out.push_back({ScriptStep::Snap, 0, a, line});
        }
    }
    *steps = std::move(out);
    return true;
}

// Replaces any script under way, along with its event log. Nothing is sent yet; the first step
// waits for the program's first ask.
void script_start(const std::vector<ScriptStep> &steps) {
    stop();
    Script &s = S();
    s.active = true;
    s.steps = steps;
    s.listener = add_input_listener(on_asked);
}

bool script_active() { return S().active; }
// True as soon as the last step is taken, before the idle limit has run; false when no script is
// active.
bool script_used_up() { return S().active && S().next >= S().steps.size(); }
const std::vector<ScriptEvent> &script_events() { return S().events; }
void script_set_matrix(int (*matrix_of)(int number)) { build_matrix = matrix_of; }

void script_set_end(std::function<void()> end) { S().end = std::move(end); }

void script_install() {
    // A second registration would load and start the script twice at each reset.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Each reset plays the script again from its first step, with the file read anew.
    on_reset([] {
        stop();
        load_from_settings();
    });
}

} // namespace sim
