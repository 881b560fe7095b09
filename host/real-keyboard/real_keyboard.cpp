// real-keyboard [--port PORT] [--log FILE] PROGRAM [ARGS...]
// real-keyboard --help | --version
//
// Runs PROGRAM, a kbprog host program, with the keyboard on the PC's keyboard port
// PORT (default serio0) as its keyboard: loads the serio_raw driver if needed, binds
// it to the port in place of atkbd, finds the device node it made (sysfs names it:
// psaux when that minor number was free, else serio_rawN), runs PROGRAM with
// KBPROG_KEYBOARD naming it, and when PROGRAM has ended, whatever the way (a normal
// end, an error, a crash, a signal, a kill -9), closes the keyboard's command and
// resets it before it gives the port back to atkbd: so the probe atkbd sends when it
// takes the port back never lands inside a programming command.
//
//   --log FILE   the wire log (KBPROG_KEYBOARD_LOG for PROGRAM, or that variable as
//                given): every byte each way with its time, and the closing bytes of
//                this wrapper after PROGRAM's
//
// One run per port: the wrapper holds an exclusive lock on the port's sysfs folder
// from its checks to its end; a second one is refused at once, naming the holder, and
// touches nothing. INT, TERM and HUP are caught whatever dispositions the wrapper was
// started with (a background job of a script starts with INT ignored) and passed on
// to PROGRAM, which ends its run at a command boundary; PROGRAM that has not ended
// STOP_GRACE_MS later is killed.
//
// Exit status: PROGRAM's (128 + N when signal N ended it); 1 when the wrapper refused
// (not root, no such port, not a keyboard port, the port in use, serio_raw not bound,
// arguments it does not know), with a message, before PROGRAM ran; 0 after --help
// (the usage, on stdout) and --version. The package installs it as
// kbprog-real-keyboard; the usage and the version name it as it was called.
//
// For tests the roots can be pointed elsewhere: REAL_KEYBOARD_SYSFS (default /sys),
// REAL_KEYBOARD_DEV (default /dev), REAL_KEYBOARD_MODPROBE (default modprobe).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/sim/devlock.h"
#include "platform/sim/kbd_regs.h"
#include "platform/sim/sysfs.h"
#include "platform/sim/wirelog.h"

namespace {

constexpr int EXIT_REFUSED = 1;
constexpr int SETTLE_TRIES = 40;      // 50 ms each: how long the kernel and udev may take to show a change
constexpr int SETTLE_STEP_MS = 50;
constexpr int STOP_GRACE_MS = 5000;   // PROGRAM ends a run within about a second of a signal
constexpr int WAIT_STEP_MS = 100;
// The closing exchange with the keyboard.
constexpr int ANSWER_MS = 100;        // a keyboard answers a byte within 20 ms
constexpr int SETTLE_MS = 50;         // an answer after the self-test's 0xAA: a second reset
constexpr int SELF_TEST_MS = 1500;    // a keyboard's self-test takes up to 750 ms
constexpr int RESET_TRIES = 20;       // resets sent at most: a key string's 16 bytes and more
constexpr int DRAIN_READS = 64;
constexpr size_t HEADING_BYTES = 4096; // of the program's wire log: its heading is a few lines
// The keyboard's bytes, as the simulated PC names them once.
constexpr uint8_t KB_ACK = sim::kbd::ANS_ACK, KB_RESEND = sim::kbd::ANS_RESEND;
constexpr uint8_t KB_SELF_TEST_OK = sim::kbd::ANS_SELF_TEST_OK;
constexpr uint8_t KB_CMD_ENABLE = sim::kbd::CMD_ENABLE, KB_CMD_RESET = sim::kbd::CMD_RESET;
const char SERIO_TRANSLATED[] = "06"; // serio type of an i8042 port that translates to set 1
const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

std::string sysfs, devroot, modprobe, port = "serio0", dir;

void say(const std::string &what) {
    fprintf(stderr, "real-keyboard: %s\n", what.c_str());
    fflush(stderr);
}

[[noreturn]] void refuse(const std::string &what) {
    say(what);
    exit(EXIT_REFUSED);
}

std::string called = "real-keyboard"; // the name it was run by, for the usage

[[noreturn]] void usage() {
    fprintf(stderr, "usage: %s [--port PORT] [--log FILE] PROGRAM [ARGS...]   (PORT default serio0)\n", called.c_str());
    exit(EXIT_REFUSED);
}

[[noreturn]] void help() {
    printf("usage: %s [--port PORT] [--log FILE] PROGRAM [ARGS...]\n"
           "       %s --help | --version\n"
           "Runs PROGRAM, a kbprog host program (kbprog128c ... kbprog78c), with the POS\n"
           "keyboard on the PC's keyboard port as its keyboard: serio_raw bound to the port,\n"
           "PROGRAM run with KBPROG_KEYBOARD naming its device, then the keyboard's command\n"
           "closed and the keyboard reset, however PROGRAM ended, and the port given back\n"
           "to atkbd. Run as root. One run per port.\n"
           "\n"
           "Options (--opt=value or --opt value):\n"
           "  --port PORT   the keyboard port under /sys/bus/serio/devices (default serio0)\n"
           "  --log FILE    the wire log: every byte each way with its time\n"
           "  -h, --help    this text\n"
           "  --version     the program's name and version\n"
           "\n"
           "Exit status: PROGRAM's (128 + N when signal N ended it); 1 when it refused\n"
           "(not root, no such port, not a keyboard port, the port in use, serio_raw not\n"
           "bound, a wrong argument), before PROGRAM ran.\n",
           called.c_str(), called.c_str());
    exit(fflush(stdout) == 0 && !ferror(stdout) ? 0 : EXIT_REFUSED);
}

std::string env_or(const char *name, const char *fallback) {
    const char *v = getenv(name);
    return v && *v ? v : fallback;
}

std::vector<std::string> entries(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool is_dir(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void sleep_ms(int ms) {
    timespec t{ms / 1000, long(ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

std::string driver_of() { return sim::sysfs_link_name(dir + "/driver"); }

bool settles_to(const std::string &driver) {
    for (int n = 0; n < SETTLE_TRIES; n++) {
        if (driver_of() == driver) return true;
        sleep_ms(SETTLE_STEP_MS);
    }
    return driver_of() == driver;
}

bool bind(const std::string &driver) {
    int fd = open((dir + "/drvctl").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, driver.data(), driver.size()) == ssize_t(driver.size());
    close(fd);
    return ok;
}

bool bound = false;

void give_back() {
    if (!bound) return;
    bound = false;
    if (bind("atkbd") && settles_to("atkbd")) say(port + " given back to atkbd");
    else say("could not give " + port + " back to atkbd; do it by hand: echo -n atkbd > " + dir + "/drvctl");
}

[[noreturn]] void end(int status) {
    give_back();
    exit(status);
}

// Runs modprobe serio_raw; true when it succeeded.
bool load_serio_raw() {
    pid_t p = fork();
    if (p < 0) return false;
    if (p == 0) {
        execlp(modprobe.c_str(), modprobe.c_str(), "serio_raw", (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    while (waitpid(p, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- the closing exchange: F4, then a reset the keyboard confirms ---------------------------

struct Closing {
    int fd = -1;
    FILE *log = nullptr;
    int64_t origin = 0; // the log's times count from here (the program's power-on)
    bool gone = false;

    uint64_t at() const { return uint64_t(std::max<int64_t>(0, sim::wire_log_monotonic_now() - origin)); }
    void record(bool to_keyboard, uint8_t b) {
        if (log) fputs(sim::wire_log_line(to_keyboard, b, at()).c_str(), log);
    }
    void note(const std::string &text) {
        if (log) fputs(sim::wire_log_note(text, at()).c_str(), log);
    }
    bool send(uint8_t b) {
        pollfd p{fd, POLLOUT, 0};
        if (gone || poll(&p, 1, ANSWER_MS) != 1 || (p.revents & (POLLERR | POLLHUP)) || write(fd, &b, 1) != 1) {
            gone = true;
            return false;
        }
        record(true, b);
        return true;
    }
    // The next byte from the keyboard within MS, or -1.
    int next(int ms) {
        int64_t until = sim::wire_log_monotonic_now() + int64_t(ms) * 1000000;
        while (!gone) {
            int64_t left = until - sim::wire_log_monotonic_now();
            if (left <= 0) return -1;
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, int((left + 999999) / 1000000));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return -1;
            uint8_t b;
            ssize_t n = read(fd, &b, 1);
            if (n == 1) {
                record(false, b);
                return b;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            gone = true;
        }
        return -1;
    }
    // The next answer (0xFA, 0xFE or 0xAA) within MS, skipping anything else (keys); -1.
    int answer(int ms) {
        int64_t until = sim::wire_log_monotonic_now() + int64_t(ms) * 1000000;
        for (;;) {
            int64_t left = until - sim::wire_log_monotonic_now();
            int b = left > 0 ? next(int((left + 999999) / 1000000)) : -1;
            if (b < 0 || b == KB_ACK || b == KB_RESEND || b == KB_SELF_TEST_OK) return b;
        }
    }
    // What is still on its way (the answer to the program's last byte) is read first.
    void drain() {
        for (int n = 0; n < DRAIN_READS && next(SETTLE_MS) >= 0; n++) {}
    }

    // F4 closes a command the program left open (or is a value inside it); each FF is a
    // reset taken at rest or one more value, until one is acknowledged and followed by
    // its self-test. While the keyboard tests itself it takes no byte: a reset whose
    // 0xAA is slow shows by the silence of the next one.
    bool close_and_reset() {
        drain();
        if (!send(KB_CMD_ENABLE)) return false;
        answer(ANSWER_MS);
        bool last_acked = false;
        for (int tries = 0; tries < RESET_TRIES && !gone; tries++) {
            if (!send(KB_CMD_RESET)) return false;
            bool acked = false;
            int a;
            // the answers to this FF: acknowledgements (a late one too) until the 0xAA,
            // a refusal, or a pause
            while ((a = answer(acked ? SETTLE_MS : ANSWER_MS)) == KB_ACK) acked = true;
            if (a == KB_SELF_TEST_OK) return settled();
            if (a < 0 && !acked) {
                // no answer at all: testing itself after the last FF, or a silent keyboard
                return last_acked && answer(SELF_TEST_MS) == KB_SELF_TEST_OK && settled();
            }
            last_acked = acked; // acknowledged and no 0xAA yet (a value, or a slow self-test), or refused
        }
        return false;
    }
    // After the self-test: a reset sent while it ran may have been taken after all.
    bool settled() {
        if (answer(SETTLE_MS) == KB_ACK) return answer(SELF_TEST_MS) == KB_SELF_TEST_OK;
        return true;
    }
};

// A pseudo-terminal (the stand-in keyboard of the tests) carries bytes only in raw
// mode, as the program sets it; the program gives the terminal its own mode back.
// *SAVED gets its mode, given back by close_keyboard.
bool raw_if_terminal(int fd, termios *saved, bool *terminal) {
    *terminal = isatty(fd) && tcgetattr(fd, saved) == 0;
    if (!*terminal) return true;
    termios t = *saved;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

void close_keyboard(const std::string &node, const std::string &log_path, int64_t started, const std::string &ended) {
    Closing c;
    c.origin = started;
    if (!log_path.empty()) {
        std::ifstream in(log_path); // its heading: the lines before the first byte's
        std::string head(HEADING_BYTES, '\0');
        in.read(&head[0], HEADING_BYTES);
        head.resize(size_t(in.gcount()));
        int64_t on = sim::wire_log_monotonic_start(head);
        if (on >= 0) c.origin = on;
        c.log = fopen(log_path.c_str(), "a");
        if (c.log) setvbuf(c.log, nullptr, _IOLBF, 0);
    }
    c.note("real-keyboard: " + ended + "; the keyboard's command closed (F4) and the keyboard reset (FF)");
    c.fd = open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    std::string holder;
    termios mode{};
    bool terminal = false;
    if (c.fd < 0) {
        say("cannot open " + node + " to close the keyboard's command: " + strerror(errno));
    } else if (!sim::lock_exclusive(c.fd, &holder)) {
        say(node + " is in use by " + holder + ": the keyboard is left as it is");
    } else if (raw_if_terminal(c.fd, &mode, &terminal) && c.close_and_reset()) {
        c.note("real-keyboard: the keyboard confirmed the reset");
    } else {
        c.note("real-keyboard: the keyboard confirmed no reset");
        say("the keyboard confirmed no reset after " + ended + "; it may still be inside a command");
    }
    if (terminal) tcsetattr(c.fd, TCSANOW, &mode);
    if (c.fd >= 0) close(c.fd);
    if (c.log) fclose(c.log);
}

// ---- signals -------------------------------------------------------------------------------

void nothing(int) {}

// The stop signals and SIGCHLD, blocked and caught whatever the wrapper was started
// with, taken one at a time by sigtimedwait.
sigset_t watched() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : STOP_SIGNALS) sigaddset(&set, s);
    sigaddset(&set, SIGCHLD);
    return set;
}

void watch_signals() {
    sigset_t set = watched();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    struct sigaction sa {};
    sa.sa_handler = nothing;
    sigemptyset(&sa.sa_mask);
    for (int s : STOP_SIGNALS) sigaction(s, &sa, nullptr);
    sigaction(SIGCHLD, &sa, nullptr);
}

// A stop signal waiting, 0 for none (others are taken and dropped).
int stop_waiting() {
    sigset_t set = watched();
    timespec zero{0, 0};
    int s;
    while ((s = sigtimedwait(&set, nullptr, &zero)) > 0)
        if (s != SIGCHLD) return s;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    watch_signals();
    std::string log_path = env_or("KBPROG_KEYBOARD_LOG", "");
    int i = 1;
    if (argc > 0 && argv[0][0]) {
        called = argv[0];
        called = called.substr(called.rfind('/') + 1);
    }
    for (; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") help();
        if (a == "--version") {
            printf("%s " KBPROG_VERSION " (kbprog)\n", called.c_str());
            return fflush(stdout) == 0 && !ferror(stdout) ? 0 : EXIT_REFUSED;
        }
        if ((a == "--port" || a == "--log") && i + 1 == argc) {
            say(a + " wants a value (" + called + " --help)");
            exit(EXIT_REFUSED);
        }
        if (a == "--port" && i + 1 < argc) port = argv[++i];
        else if (a.rfind("--port=", 0) == 0) port = a.substr(7);
        else if (a == "--log" && i + 1 < argc) log_path = argv[++i];
        else if (a.rfind("--log=", 0) == 0) log_path = a.substr(6);
        else if (a == "--") { i++; break; }
        else if (a[0] == '-') {
            say("unknown option " + a.substr(0, a.find('=')) + " (" + called + " --help)");
            exit(EXIT_REFUSED);
        }
        else break;
    }
    if (i >= argc) usage();
    if (!std::regex_match(port, std::regex("[A-Za-z0-9_][A-Za-z0-9_.-]*")))
        refuse("'" + port + "' is not a port name (such as serio0)");
    if (geteuid() != 0) {
        std::string cmd;
        for (int k = 0; k < argc; k++) cmd += std::string(k ? " " : "") + argv[k];
        refuse("must be run as root (it binds drivers to the keyboard port): sudo " + cmd);
    }
    sysfs = env_or("REAL_KEYBOARD_SYSFS", "/sys");
    devroot = env_or("REAL_KEYBOARD_DEV", "/dev");
    modprobe = env_or("REAL_KEYBOARD_MODPROBE", "modprobe");
    dir = sysfs + "/bus/serio/devices/" + port;
    std::string drivers = sysfs + "/bus/serio/drivers";

    if (!is_dir(dir)) {
        std::string ports;
        for (const auto &p : entries(sysfs + "/bus/serio/devices")) ports += (ports.empty() ? "" : " ") + p;
        refuse("no port " + port + " (" + dir + " does not exist; ports: " + (ports.empty() ? "none" : ports) + ")");
    }
    std::string description = sim::sysfs_first_line(dir + "/description");
    if (description.find("KBD") == std::string::npos)
        refuse(port + " is not a keyboard port (" + (description.empty() ? "no description" : description) +
               "; the keyboard port says 'i8042 KBD port')");
    // Scan code set 1 is what the program reads: the controller must translate (serio
    // type 06); a port of type 01 delivers the keyboard's own set 2 (i8042.direct).
    std::string type = sim::sysfs_first_line(dir + "/id/type");
    if (type != SERIO_TRANSLATED)
        refuse(port + " does not translate to scan code set 1 (serio type " + (type.empty() ? "unknown" : type) +
               ", not 06; booted with i8042.direct?)");

    // One run per port, from here to the end: a second wrapper changes nothing.
    int port_lock = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string holder;
    if (port_lock < 0) refuse("cannot open " + dir + ": " + strerror(errno));
    if (!sim::lock_exclusive(port_lock, &holder)) refuse(port + " is in use by " + holder + "; one run at a time");

    if (!is_dir(drivers + "/serio_raw")) {
        if (!load_serio_raw()) refuse("cannot load the serio_raw driver (" + modprobe + " serio_raw failed)");
        if (!is_dir(drivers + "/serio_raw")) refuse("no serio_raw driver after " + modprobe + " serio_raw");
    }
    if (driver_of() != "serio_raw") {
        bound = true;
        if (!bind("serio_raw") || !settles_to("serio_raw")) {
            std::string now = driver_of();
            say("cannot bind serio_raw to " + port + " (its driver is " + (now.empty() ? "none" : now) + ")");
            end(EXIT_REFUSED);
        }
    }
    bound = true; // bound before (a wrapper killed with -9): given back all the same

    // The device node: the misc device serio_raw made under the port names it.
    std::string node;
    for (int n = 0; n < SETTLE_TRIES && node.empty(); n++) {
        for (const auto &m : entries(dir + "/misc")) {
            struct stat st;
            if (stat((devroot + "/" + m).c_str(), &st) == 0 && S_ISCHR(st.st_mode)) node = devroot + "/" + m;
        }
        if (node.empty()) sleep_ms(SETTLE_STEP_MS);
    }
    if (node.empty()) {
        say("serio_raw is bound to " + port + " but shows no device node (in " + dir + "/misc/ and " + devroot + "/)");
        end(EXIT_REFUSED);
    }

    if (int s = stop_waiting()) {
        say("signal " + std::to_string(s) + " before " + argv[i] + " started: not run");
        end(128 + s);
    }
    say(port + " is the program's keyboard (" + node + ") until it ends");
    int64_t started = sim::wire_log_monotonic_now();
    pid_t child = fork();
    if (child < 0) {
        say(std::string("cannot start ") + argv[i] + ": " + strerror(errno));
        end(EXIT_REFUSED);
    }
    if (child == 0) {
        // PROGRAM starts with the signals at their defaults: it catches them itself.
        for (int s : STOP_SIGNALS) signal(s, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setenv("KBPROG_KEYBOARD", node.c_str(), 1);
        if (!log_path.empty()) setenv("KBPROG_KEYBOARD_LOG", log_path.c_str(), 1);
        execvp(argv[i], argv + i);
        fprintf(stderr, "real-keyboard: %s: %s\n", argv[i], strerror(errno));
        _exit(127);
    }

    // Until PROGRAM ends: stop signals passed on; one that is not obeyed in time, a kill.
    int status = 0;
    int64_t deadline = -1;
    sigset_t set = watched();
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (deadline >= 0 && sim::wire_log_monotonic_now() > deadline) {
            say(std::string(argv[i]) + " did not end within " + std::to_string(STOP_GRACE_MS) + " ms of the signal: killed");
            kill(child, SIGKILL);
            deadline = -1;
        }
        timespec step{0, WAIT_STEP_MS * 1000000L};
        int s = sigtimedwait(&set, nullptr, &step);
        if (s > 0 && s != SIGCHLD) {
            kill(child, s);
            if (deadline < 0) deadline = sim::wire_log_monotonic_now() + int64_t(STOP_GRACE_MS) * 1000000;
        }
    }
    std::string ended;
    if (WIFSIGNALED(status)) {
        say(std::string(argv[i]) + " ended by signal " + std::to_string(WTERMSIG(status)));
        ended = std::string(argv[i]) + " ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        ended = std::string(argv[i]) + " ended with exit status " + std::to_string(WEXITSTATUS(status));
    }
    close_keyboard(node, log_path, started, ended);
    end(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
}
