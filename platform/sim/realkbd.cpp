// A real keyboard on the controller's line; see realkbd.h.
#include "platform/sim/realkbd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/sim/bios.h"
#include "platform/sim/devlock.h"
#include "platform/sim/kbc.h"
#include "platform/sim/machine.h"
#include "platform/sim/stop.h"
#include "platform/sim/sysfs.h"
#include "platform/sim/wallclock.h"
#include "platform/sim/wirelog.h"
#include "platform/sim/settings.h"

namespace sim {
namespace {

constexpr int WRITE_WAIT_MS = 100; // a device that takes no byte for this long loses it
constexpr int DRAIN_READS = 64;    // reads of what waits at power-on, 64 bytes each at most
constexpr int LOOK_READS = 8;      // reads of the line per look (a keyboard sends a byte a ms)
constexpr unsigned PTY_MAJOR_FIRST = 136, PTY_MAJOR_LAST = 143; // Linux's pseudo-terminals
const char SYSFS_CHAR[] = "/sys/dev/char/";

struct Line {
    std::string path;
    int fd = -1;
    bool attached = false, gone = false;
    bool terminal = false;
    termios saved_mode{};                    // of a terminal, given back at power-off
    std::function<void(uint8_t)> replaced;   // the keyboard whose place the line took
    int listener = 0;
    EventId look_event = 0;
    WireLog log;
    bool stop_noted = false;
    uint64_t quiet_ns = 0;  // KBPROG_KEYBOARD_TEST_QUIET_MS: 0 keeps the clock level always
    uint64_t last_came = 0; // machine time of the last byte from the device (or power-on)
};

Line &L() {
    static Line l;
    return l;
}

[[noreturn]] void refuse(const std::string &why) {
    fprintf(stderr, "KBPROG_KEYBOARD: %s: %s\n", L().path.c_str(), why.c_str());
    fflush(stderr);
    std::exit(EXIT_NO_KEYBOARD);
}

void close_line() {
    Line &l = L();
    if (l.fd < 0) return;
    if (l.terminal) tcsetattr(l.fd, TCSANOW, &l.saved_mode);
    close(l.fd);
    l.fd = -1;
    wallclock_watch(-1);
}

void power_off_line() {
    Line &l = L();
    if (l.attached && !l.gone) l.log.note("switched off", now());
    l.log.close();
    close_line();
}

// The device went away: said once, and the line is silent from then on.
void went_away(const std::string &why) {
    Line &l = L();
    if (l.gone) return;
    l.gone = true;
    l.log.note("the keyboard went away (" + why + ")", now());
    fprintf(stderr, "KBPROG_KEYBOARD: %s: the keyboard went away (%s); it does not answer any more\n",
            l.path.c_str(), why.c_str());
    close_line();
}

// A byte the controller passes on to the keyboard.
void receive(uint8_t byte) {
    Line &l = L();
    while (l.fd >= 0) {
        ssize_t n = write(l.fd, &byte, 1);
        if (n == 1) {
            l.log.byte(true, byte, now());
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{l.fd, POLLOUT, 0};
            if (poll(&p, 1, WRITE_WAIT_MS) > 0 && !(p.revents & (POLLHUP | POLLERR))) continue;
            if (p.revents & (POLLHUP | POLLERR)) went_away("hang-up");
            else l.log.note("the keyboard took no byte for " + std::to_string(WRITE_WAIT_MS) + " ms: lost", now());
            return; // not taken: lost on the wire, as the program will find out
        }
        went_away(n == 0 ? "nothing written" : strerror(errno));
    }
}

// Takes the bytes waiting on the line into the controller (at most LOOK_READS reads:
// the rest waits for the next look); true when any came.
bool read_line() {
    Line &l = L();
    bool came = false;
    uint8_t bytes[64];
    for (int reads = 0; reads < LOOK_READS && l.fd >= 0; reads++) {
        ssize_t n = read(l.fd, bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; i++) {
                l.log.byte(false, bytes[i], now());
                kbc_from_keyboard_translated(bytes[i]);
            }
            came = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        went_away(n == 0 ? "end of file" : strerror(errno));
    }
    return came;
}

// Looks at the line: what has come goes in now; with nothing there, the machine sleeps
// off its lead over the wall clock, waking when a byte comes. Once the device has gone
// the clock stays level all the same: the program's time-outs and pauses last what
// they say, as against a keyboard that does not answer.
void look() {
    Line &l = L();
    if (stop_signal() && !l.stop_noted) {
        l.stop_noted = true;
        l.log.note("asked to stop by signal " + std::to_string(stop_signal()) + " (" + strsignal(stop_signal()) +
                       "): the run ends at its next command boundary",
                   now());
    }
    bool came = read_line();
    if (!came && !(l.quiet_ns && now() - l.last_came >= l.quiet_ns)) {
        wallclock_keep_in_step();
        came = read_line();
    }
    if (came) {
        wallclock_level();
        l.last_came = now();
    }
    l.look_event = schedule(now() + LINE_LOOK_NS, look);
}

// Bytes that came before the machine was switched on were never meant for it (a
// bounded number of reads: a device that never runs dry is no keyboard).
void drain() {
    uint8_t bytes[64];
    for (int reads = 0; reads < DRAIN_READS && read(L().fd, bytes, sizeof bytes) > 0; reads++) {}
}

// The kind of the character device RDEV, from sysfs; "" for a keyboard's: a pseudo-
// terminal (the stand-in keyboard of the tests) or serio_raw's node on a keyboard
// port (sysfs: a misc device whose parent, the serio port, has serio_raw for its
// driver and calls itself a KBD port).
std::string not_a_keyboard(dev_t rdev) {
    unsigned maj = major(rdev), min = minor(rdev);
    if (maj >= PTY_MAJOR_FIRST && maj <= PTY_MAJOR_LAST) return "";
    std::string dir = SYSFS_CHAR + std::to_string(maj) + ":" + std::to_string(min);
    std::string subsystem = sysfs_link_name(dir + "/subsystem");
    std::string name = sysfs_link_name(dir);
    if (subsystem.empty())
        return "a character device " + std::to_string(maj) + ":" + std::to_string(min) + " that sysfs does not know";
    if (subsystem == "misc" && sysfs_link_name(dir + "/device/driver") == "serio_raw") {
        std::string port = sysfs_first_line(dir + "/device/description");
        if (port.find("KBD") != std::string::npos) return "";
        return "serio_raw on a port that is no keyboard port (" + (port.empty() ? "no description" : port) + ")";
    }
    std::string kind = subsystem == "mem" ? "a memory device" : subsystem == "tty" ? "a terminal" :
                       "a " + subsystem + " device";
    return kind + " (" + name + ")";
}

void detach() {
    Line &l = L();
    if (l.listener) remove_input_listener(l.listener);
    if (l.look_event) cancel(l.look_event);
    l.log.close();
    close_line();
    wallclock_watch(-1);
    if (l.attached) kbc_attach_keyboard(std::move(l.replaced));
    l = Line();
}

void attach() {
    Line &l = L();
    l.path = settings().real_keyboard;
    // What PATH is, before it is opened: opening a device of another kind may do
    // something already.
    struct stat st;
    if (stat(l.path.c_str(), &st) != 0) refuse(strerror(errno));
    if (S_ISDIR(st.st_mode)) refuse(strerror(EISDIR));
    if (!S_ISCHR(st.st_mode)) refuse("not a character device (the keyboard's device, such as /dev/serio_raw0)");
    std::string kind = not_a_keyboard(st.st_rdev);
    if (!kind.empty())
        refuse(kind + "; the keyboard's device is serio_raw's on the keyboard port (such as /dev/serio_raw0, "
                      "made by real-keyboard) or, in tests, a pseudo-terminal");
    l.fd = open(l.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (l.fd < 0) refuse(strerror(errno));
    struct stat opened;
    if (fstat(l.fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != st.st_rdev)
        refuse("changed while it was opened");
    // One program at a time: a second one leaves the line, its mode and its bytes alone.
    std::string holder;
    if (!lock_exclusive(l.fd, &holder)) refuse("in use by " + holder + "; one program at a time");
    if (isatty(l.fd)) {
        if (tcgetattr(l.fd, &l.saved_mode) != 0) refuse(strerror(errno));
        termios raw = l.saved_mode;
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(l.fd, TCSANOW, &raw) != 0) refuse(strerror(errno));
        l.terminal = true;
    }
    drain();
    // Tests only: a line quiet for this long no longer holds machine time to the wall
    // clock, until the next byte comes (a keyboard that never answers, or has gone,
    // then costs the program's time-outs in machine time alone).
    l.quiet_ns = uint64_t(strtoul(settings().real_keyboard_test_quiet_ms.c_str(), nullptr, 10)) * MS;
    const std::string &log = settings().real_keyboard_log;
    if (!log.empty()) l.log.open(log, "KBPROG_KEYBOARD_LOG", "the keyboard on " + l.path, true);
    l.attached = true;
    l.replaced = kbc_attach_keyboard(receive);
    wallclock_watch(l.fd);
    wallclock_level();
    l.last_came = now();
    // Someone is at this keyboard: a waiting read has no time limit.
    l.listener = add_input_listener([] {});
    l.look_event = schedule(now() + LINE_LOOK_NS, look);
}

} // namespace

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

bool realkbd_attached() { return L().attached; }
bool realkbd_gone() { return L().gone; }
std::string realkbd_path() { return L().path; }

} // namespace sim
