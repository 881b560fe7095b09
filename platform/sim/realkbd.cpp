// A real keyboard on the controller's line, as a value; see realkbd.h.
#include "platform/sim/realkbd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sim/devlock.h"
#include "platform/sim/sysfs.h"

namespace sim {
namespace {

constexpr int WRITE_WAIT_MS = 100; // a device that takes no byte for this long loses it
constexpr int DRAIN_READS = 64;    // reads of what waits at power-on, 64 bytes each at most
constexpr int LOOK_READS = 8;      // reads of the line per look (a keyboard sends a byte a ms)
constexpr unsigned PTY_MAJOR_FIRST = 136, PTY_MAJOR_LAST = 143; // Linux's pseudo-terminals
const char SYSFS_CHAR[] = "/sys/dev/char/";

void note(RealKbd &k, const std::string &text) {
    if (k.wiring.on_note) k.wiring.on_note(text, k.wiring.now());
}

void wire(RealKbd &k, bool to_keyboard, uint8_t byte) {
    if (k.wiring.on_wire) k.wiring.on_wire(WireByte{to_keyboard, byte, k.wiring.now()});
}

void close_line(RealKbd &k) {
    if (k.fd < 0) return;
    if (k.terminal) tcsetattr(k.fd, TCSANOW, &k.saved_mode);
    close(k.fd);
    k.fd = -1;
    k.wiring.watch_fd(-1);
}

// The device went away: said once, and the line is silent from then on.
void went_away(RealKbd &k, const std::string &why) {
    if (k.gone) return;
    k.gone = true;
    note(k, "the keyboard went away (" + why + ")");
    fprintf(stderr, "KBPROG_KEYBOARD: %s: the keyboard went away (%s); it does not answer any more\n",
            k.path.c_str(), why.c_str());
    close_line(k);
}

// Takes the bytes waiting on the line into the controller (at most LOOK_READS reads:
// the rest waits for the next look); true when any came.
bool read_line(RealKbd &k) {
    bool came = false;
    uint8_t bytes[64];
    for (int reads = 0; reads < LOOK_READS && k.fd >= 0; reads++) {
        ssize_t n = read(k.fd, bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; i++) {
                wire(k, false, bytes[i]);
                k.wiring.deliver(bytes[i]);
            }
            came = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        went_away(k, n == 0 ? "end of file" : strerror(errno));
    }
    return came;
}

// Bytes that came before the machine was switched on were never meant for it (a
// bounded number of reads: a device that never runs dry is no keyboard).
void drain(int fd) {
    uint8_t bytes[64];
    for (int reads = 0; reads < DRAIN_READS && read(fd, bytes, sizeof bytes) > 0; reads++) {}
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

// The checks and the opening; "" when open, else why not.
std::string open_line(RealKbd &k) {
    // What PATH is, before it is opened: opening a device of another kind may do
    // something already.
    struct stat st;
    if (stat(k.path.c_str(), &st) != 0) return strerror(errno);
    if (S_ISDIR(st.st_mode)) return strerror(EISDIR);
    if (!S_ISCHR(st.st_mode)) return "not a character device (the keyboard's device, such as /dev/serio_raw0)";
    std::string kind = not_a_keyboard(st.st_rdev);
    if (!kind.empty())
        return kind + "; the keyboard's device is serio_raw's on the keyboard port (such as /dev/serio_raw0, "
                      "made by real-keyboard) or, in tests, a pseudo-terminal";
    k.fd = open(k.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (k.fd < 0) return strerror(errno);
    struct stat opened;
    if (fstat(k.fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != st.st_rdev)
        return "changed while it was opened";
    // One program at a time: a second one leaves the line, its mode and its bytes alone.
    std::string holder;
    if (!lock_exclusive(k.fd, &holder)) return "in use by " + holder + "; one program at a time";
    if (isatty(k.fd)) {
        if (tcgetattr(k.fd, &k.saved_mode) != 0) return strerror(errno);
        termios raw = k.saved_mode;
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(k.fd, TCSANOW, &raw) != 0) return strerror(errno);
        k.terminal = true;
    }
    drain(k.fd);
    return "";
}

} // namespace

std::string realkbd_open(RealKbd &k, const std::string &path) {
    k.path = path;
    std::string why = open_line(k);
    if (!why.empty() && k.fd >= 0) {
        close(k.fd); // not made raw: the mode is changed last
        k.fd = -1;
    }
    return why;
}

void realkbd_start(RealKbd &k) {
    k.wiring.watch_fd(k.fd);
    k.wiring.level();
    k.last_came = k.wiring.now();
    k.look_event = k.wiring.schedule(k.wiring.now() + LINE_LOOK_NS, [&k] { realkbd_look(k); });
}

void realkbd_receive(RealKbd &k, uint8_t byte) {
    while (k.fd >= 0) {
        ssize_t n = write(k.fd, &byte, 1);
        if (n == 1) {
            wire(k, true, byte);
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{k.fd, POLLOUT, 0};
            if (poll(&p, 1, WRITE_WAIT_MS) > 0 && !(p.revents & (POLLHUP | POLLERR))) continue;
            if (p.revents & (POLLHUP | POLLERR)) went_away(k, "hang-up");
            else note(k, "the keyboard took no byte for " + std::to_string(WRITE_WAIT_MS) + " ms: lost");
            return; // not taken: lost on the wire, as the program will find out
        }
        went_away(k, n == 0 ? "nothing written" : strerror(errno));
    }
}

// What has come goes in now; with nothing there, the machine sleeps off its lead over
// the wall clock, waking when a byte comes. Once the device has gone the clock stays
// level all the same: the program's time-outs and pauses last what they say, as
// against a keyboard that does not answer.
void realkbd_look(RealKbd &k) {
    int sig = k.wiring.stop_signal ? k.wiring.stop_signal() : 0;
    if (sig && !k.stop_noted) {
        k.stop_noted = true;
        note(k, "asked to stop by signal " + std::to_string(sig) + " (" + strsignal(sig) +
                    "): the run ends at its next command boundary");
    }
    bool came = read_line(k);
    if (!came && !(k.quiet_ns && k.wiring.now() - k.last_came >= k.quiet_ns)) {
        k.wiring.keep_in_step();
        came = read_line(k);
    }
    if (came) {
        k.wiring.level();
        k.last_came = k.wiring.now();
    }
    k.look_event = k.wiring.schedule(k.wiring.now() + LINE_LOOK_NS, [&k] { realkbd_look(k); });
}

void realkbd_close(RealKbd &k) { close_line(k); }

} // namespace sim
