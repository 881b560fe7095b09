// standin: a keyboard behind a keyboard controller, on the other end of a pty, for
// running the host programs with KBPROG_KEYBOARD without the hardware.
//
//   standin [--keys FILE] [--hang-up-after N] [--signal N:SIG[:WHO]] [--then-atkbd]
//           -- PROGRAM [ARGS...]
//
// It makes a pty and runs PROGRAM with KBPROG_KEYBOARD naming the pty's terminal end.
// On its own end stands a small simulated PC of its own: the keyboard controller with
// the simulated programmable keyboard on its line, where a real keyboard and the
// host's controller stand. Each byte PROGRAM writes goes into that controller and on
// to the keyboard; what the keyboard sends comes out of the controller translated to
// set 1 by the controller's own table, and is written back. Its clock follows the
// wall clock, so the keyboard answers 1 ms after each byte and tests itself for
// 300 ms after a reset, as in the simulated PC.
//
// The keyboard's variables (KBPROG_SIM_KEYBOARD, KBPROG_SIM_ANSWERS, KBPROG_SIM_LOG,
// KBPROG_SIM_MEMORY) are the stand-in's: it takes them and PROGRAM does not see them.
// Every other variable is PROGRAM's (its input script, display, snapshots).
//
// --keys FILE: what is done with the keyboard's own keys, one step a line (blank lines
// and lines starting with # skipped):
//   seen PATH    wait until the file PATH exists (a snapshot PROGRAM's input script
//                takes: the screen a person would wait for)
//   wait MS      wait MS milliseconds more
//   matrix MM    press and release the key of matrix code MM (hex 00..7F): it sends
//                what it was programmed with
//   lock P       turn the key lock to position P (1..6)
// Every key event (a press, a release, a turn) comes at least 20 ms after the last.
// --hang-up-after N: the stand-in hangs up the moment the N-th byte from PROGRAM
// reaches the keyboard, which does not answer it (the device going away in mid-run:
// bytes N and later go unanswered).
// --signal N:SIG[:WHO]: the moment the N-th byte from PROGRAM reaches the keyboard,
// signal SIG (TERM, INT, HUP, SEGV, KILL, ...) goes to WHO: "program" (PROGRAM, the
// default), "group" (PROGRAM's process group, of its own then) or "last" (the last
// process started under PROGRAM: the program a wrapper runs). The stand-in then says
// on stderr, in machine time, how long after the signal PROGRAM ended.
// --then-atkbd: when PROGRAM has ended, the port goes back to atkbd, as the wrapper
// gives it back: atkbd's probe (F2 F5 ED 00 F3 00 F4) goes to the keyboard. The stand-in
// says on stderr whether the keyboard was at rest or inside a command when PROGRAM
// ended, and whether the probe changed the keyboard's memory:
//   standin: at PROGRAM's end the keyboard was at rest; atkbd's probe changed nothing
//
// Exit status: PROGRAM's (128 + the signal's number when a signal ended it); 125 when
// the stand-in could not start (a message on stderr).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/kbc.h"
#include "platform/sim/kbc_regs.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/progkbd_keys.h"
#include "platform/sim/wallclock.h"

namespace {

constexpr int EXIT_NOT_STARTED = 125;
constexpr uint64_t KEY_SPACING_NS = 20 * sim::MS;
constexpr long IDLE_NAP_NS = 250 * 1000;   // between looks at the pty
constexpr long BUSY_NAP_NS = 20 * 1000;    // while a byte waits for the controller
constexpr uint64_t SEEN_LOOK_NS = 5 * sim::MS;
const char *const KEYBOARD_VARIABLES[] = {"KBPROG_SIM_KEYBOARD", "KBPROG_SIM_ANSWERS", "KBPROG_SIM_LOG",
                                          "KBPROG_SIM_MEMORY"};
// What atkbd sends when it takes a keyboard port (Linux 6.1): get ID, reset to
// defaults and disable, LEDs off, typematic rate, enable.
const uint8_t ATKBD_PROBE[] = {0xF2, 0xF5, 0xED, 0x00, 0xF3, 0x00, 0xF4};
constexpr uint64_t PROBE_BYTE_NS = 20 * sim::MS; // atkbd waits for each answer
const char USAGE[] = "usage: standin [--keys FILE] [--hang-up-after N] [--signal N:SIG[:WHO]] [--then-atkbd] -- PROGRAM [ARGS...]";

struct Step {
    enum Kind { Seen, Wait, MatrixDown, MatrixUp, Lock } kind;
    long value = 0;
    std::string path;
};

[[noreturn]] void fail(const std::string &why) {
    fprintf(stderr, "standin: %s\n", why.c_str());
    exit(EXIT_NOT_STARTED);
}

bool number(const std::string &s, int base, long lo, long hi, long *out) {
    if (s.empty() || s.size() > 9) return false;
    char *end = nullptr;
    long v = strtol(s.c_str(), &end, base);
    if (*end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

std::vector<Step> read_keys(const std::string &file) {
    std::ifstream in(file);
    if (!in) fail(file + ": cannot read");
    std::vector<Step> steps;
    std::string line;
    for (int n = 1; std::getline(in, line); n++) {
        std::istringstream words(line);
        std::string cmd, arg, extra;
        words >> cmd >> arg >> extra;
        if (cmd.empty() || cmd[0] == '#') continue;
        long v = 0;
        std::string where = file + ": line " + std::to_string(n) + ": ";
        if (arg.empty() || !extra.empty()) fail(where + "'" + cmd + "' takes one argument");
        if (cmd == "seen") steps.push_back({Step::Seen, 0, arg});
        else if (cmd == "wait" && number(arg, 10, 0, 86400000, &v)) steps.push_back({Step::Wait, v, ""});
        else if (cmd == "matrix" && arg.size() == 2 && number(arg, 16, 0, 0x7F, &v)) {
            steps.push_back({Step::MatrixDown, v, ""});
            steps.push_back({Step::MatrixUp, v, ""});
        } else if (cmd == "lock" && number(arg, 10, 1, 6, &v)) steps.push_back({Step::Lock, v, ""});
        else fail(where + "not a step: " + line);
    }
    return steps;
}

// The keyboard's own keys, carried out in order on the stand-in's clock.
struct Keys {
    std::vector<Step> steps;
    size_t next = 0;
    uint64_t not_before = 0, next_look = 0;

    void run() {
        while (next < steps.size()) {
            uint64_t t = sim::now();
            const Step &s = steps[next];
            if (s.kind == Step::Seen) {
                if (t < next_look) return;
                next_look = t + SEEN_LOOK_NS;
                if (access(s.path.c_str(), F_OK) != 0) return;
                not_before = std::max(not_before, t);
            } else if (s.kind == Step::Wait) {
                not_before = std::max(not_before, t) + uint64_t(s.value) * sim::MS;
            } else {
                if (t < not_before) return;
                if (s.kind == Step::MatrixDown) sim::progkbd_matrix_down(uint8_t(s.value));
                else if (s.kind == Step::MatrixUp) sim::progkbd_matrix_up(uint8_t(s.value));
                else sim::progkbd_turn_lock(uint8_t(s.value));
                not_before = t + KEY_SPACING_NS;
            }
            next++;
        }
    }
};

volatile sig_atomic_t stop_signal = 0;
void on_signal(int sig) { stop_signal = sig; }

bool controller_busy() { return sim::port_in(sim::kbc::PORT_STATUS) & sim::kbc::STAT_IBF; }
bool controller_has_byte() { return sim::port_in(sim::kbc::PORT_STATUS) & sim::kbc::STAT_OBF; }

// The stand-in's end of the line.
struct Line {
    int master = -1, slave = -1; // its own slave end keeps the pty from hanging up early
    std::deque<uint8_t> to_keyboard;
    long taken = 0, hang_up_after = -1;

    void read_pc() {
        uint8_t bytes[256];
        ssize_t n;
        while (master >= 0 && (n = read(master, bytes, sizeof bytes)) > 0) to_keyboard.insert(to_keyboard.end(), bytes, bytes + n);
    }
    void into_controller() {
        if (master < 0 || to_keyboard.empty() || controller_busy()) return;
        sim::port_out(sim::kbc::PORT_DATA, to_keyboard.front());
        to_keyboard.pop_front();
        if (++taken == hang_up_after) hang_up();
    }
    void out_of_controller() {
        while (controller_has_byte()) {
            uint8_t b = sim::port_in(sim::kbc::PORT_DATA);
            if (master >= 0 && write(master, &b, 1) != 1) {} // nobody reads: lost, as on a wire
        }
    }
    void hang_up() {
        close(master);
        close(slave);
        master = slave = -1;
        to_keyboard.clear();
    }
};

// --signal N:SIG[:WHO]
struct Signal {
    long at = -1; // the byte count
    int sig = 0;
    std::string who = "program";
    bool sent = false;
    uint64_t sent_ns = 0;
};

bool parse_signal(const std::string &arg, Signal *out) {
    size_t colon = arg.find(':');
    if (colon == std::string::npos) return false;
    std::string rest = arg.substr(colon + 1), name = rest, who = "program";
    size_t second = rest.find(':');
    if (second != std::string::npos) {
        name = rest.substr(0, second);
        who = rest.substr(second + 1);
    }
    if (who != "program" && who != "group" && who != "last") return false;
    if (!number(arg.substr(0, colon), 10, 1, 100000000, &out->at)) return false;
    for (int sig = 1; sig < NSIG; sig++) {
        const char *abbrev = sigabbrev_np(sig);
        if (abbrev && name == abbrev) {
            out->sig = sig;
            out->who = who;
            return true;
        }
    }
    return false;
}

// The last process started under PID: its first child's first child, and so on.
pid_t last_descendant(pid_t pid) {
    for (int depth = 0; depth < 16; depth++) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        long next = 0;
        if (!(children >> next) || next <= 0) break;
        pid = pid_t(next);
    }
    return pid;
}

void send_signal(Signal &s, pid_t child) {
    s.sent = true;
    s.sent_ns = sim::now();
    if (s.who == "group") kill(-child, s.sig);
    else if (s.who == "last") kill(last_descendant(child), s.sig);
    else kill(child, s.sig);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<Step> steps;
    long hang_up_after = -1;
    Signal signal_at;
    bool then_atkbd = false;
    int i = 1;
    for (; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--") { i++; break; }
        if (a == "--keys" && i + 1 < argc) steps = read_keys(argv[++i]);
        else if (a == "--hang-up-after" && i + 1 < argc && number(argv[i + 1], 10, 1, 100000000, &hang_up_after)) i++;
        else if (a == "--signal" && i + 1 < argc && parse_signal(argv[i + 1], &signal_at)) i++;
        else if (a == "--then-atkbd") then_atkbd = true;
        else fail(USAGE);
    }
    if (i >= argc) fail(USAGE);

    // The small PC: the controller and the programmable keyboard, switched on now.
    sim::kbc_install();
    sim::progkbd_install();
    sim::progkbd_keys_install();
    sim::power_on();
    const int64_t wall_start = sim::wall_ns();

    Line line;
    line.hang_up_after = hang_up_after;
    line.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.master < 0 || grantpt(line.master) != 0 || unlockpt(line.master) != 0) fail("no pty");
    std::string terminal = ptsname(line.master);
    line.slave = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.slave < 0) fail(terminal + ": " + strerror(errno));
    fcntl(line.master, F_SETFL, fcntl(line.master, F_GETFL) | O_NONBLOCK);

    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    pid_t child = fork();
    if (child < 0) fail(strerror(errno));
    if (child == 0) {
        if (signal_at.who == "group") setpgid(0, 0);
        setenv("KBPROG_KEYBOARD", terminal.c_str(), 1);
        for (const char *v : KEYBOARD_VARIABLES) unsetenv(v);
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        execvp(argv[i], argv + i);
        fprintf(stderr, "standin: %s: %s\n", argv[i], strerror(errno));
        _exit(EXIT_NOT_STARTED);
    }

    if (signal_at.who == "group") setpgid(child, child);
    Keys keys{steps};
    int status = 0;
    bool forwarded = false;
    for (;;) {
        uint64_t wall = uint64_t(sim::wall_ns() - wall_start);
        if (wall > sim::now()) sim::spend(wall - sim::now());
        line.read_pc();
        line.into_controller();
        line.out_of_controller();
        keys.run();
        if (signal_at.sig && !signal_at.sent && line.taken >= signal_at.at) send_signal(signal_at, child);
        if (stop_signal && !forwarded) {
            kill(child, stop_signal);
            forwarded = true;
        }
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        timespec nap{0, line.to_keyboard.empty() ? IDLE_NAP_NS : BUSY_NAP_NS};
        if (line.master >= 0) {
            pollfd p{line.master, POLLIN, 0};
            ppoll(&p, 1, &nap, nullptr);
        } else {
            nanosleep(&nap, nullptr);
        }
    }
    uint64_t ended_ns = sim::now();
    // The keyboard takes what is still on the line before it is switched off.
    for (int n = 0; n < 100 && line.master >= 0; n++) {
        line.read_pc();
        line.into_controller();
        line.out_of_controller();
        sim::spend(100 * sim::US);
    }
    if (signal_at.sent)
        fprintf(stderr, "standin: PROGRAM ended %.0f ms after signal %s\n", double(ended_ns - signal_at.sent_ns) / 1e6,
                sigabbrev_np(signal_at.sig));
    if (then_atkbd) {
        std::string open = sim::progkbd_open_command(), before = sim::progkbd_memory_text();
        for (uint8_t b : ATKBD_PROBE) {
            line.to_keyboard.push_back(b);
            for (uint64_t until = sim::now() + PROBE_BYTE_NS; sim::now() < until;) {
                line.into_controller();
                line.out_of_controller();
                sim::spend(100 * sim::US);
            }
        }
        bool changed = sim::progkbd_memory_text() != before;
        fprintf(stderr, "standin: at PROGRAM's end the keyboard was %s; atkbd's probe %s\n",
                open.empty() ? "at rest" : ("inside a command, waiting for " + open).c_str(),
                changed ? "changed its memory" : "changed nothing");
    }
    sim::power_off();
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
