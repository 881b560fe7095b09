// A real keyboard on the controller's line; see realkbd.h.
#include "platform/sim/realkbd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/sim/bios.h"
#include "platform/sim/kbc.h"
#include "platform/sim/machine.h"
#include "platform/sim/wallclock.h"

namespace sim {
namespace {

constexpr int WRITE_WAIT_MS = 100; // a device that takes no byte for this long loses it

struct Line {
    std::string path;
    int fd = -1;
    bool attached = false, gone = false;
    bool terminal = false;
    termios saved_mode{};                    // of a terminal, given back at power-off
    std::function<void(uint8_t)> replaced;   // the keyboard whose place the line took
    int listener = 0;
    EventId look_event = 0;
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

// The device went away: said once, and the line is silent from then on.
void went_away(const std::string &why) {
    Line &l = L();
    if (l.gone) return;
    l.gone = true;
    fprintf(stderr, "KBPROG_KEYBOARD: %s: the keyboard went away (%s); it does not answer any more\n",
            l.path.c_str(), why.c_str());
    close_line();
}

// A byte the controller passes on to the keyboard.
void receive(uint8_t byte) {
    Line &l = L();
    while (l.fd >= 0) {
        ssize_t n = write(l.fd, &byte, 1);
        if (n == 1) return;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{l.fd, POLLOUT, 0};
            if (poll(&p, 1, WRITE_WAIT_MS) > 0 && !(p.revents & (POLLHUP | POLLERR))) continue;
            if (p.revents & (POLLHUP | POLLERR)) went_away("hang-up");
            return; // not taken: lost on the wire, as the program will find out
        }
        went_away(n == 0 ? "nothing written" : strerror(errno));
    }
}

// Takes every byte waiting on the line into the controller; true when any came.
bool read_line() {
    Line &l = L();
    bool came = false;
    uint8_t bytes[64];
    while (l.fd >= 0) {
        ssize_t n = read(l.fd, bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; i++) kbc_from_keyboard_translated(bytes[i]);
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
    bool came = read_line();
    if (!came) {
        wallclock_keep_in_step();
        came = read_line();
    }
    if (came) wallclock_level();
    l.look_event = schedule(now() + LINE_LOOK_NS, look);
}

// Bytes that came before the machine was switched on were never meant for it.
void drain() {
    uint8_t bytes[64];
    while (read(L().fd, bytes, sizeof bytes) > 0) {}
}

void detach() {
    Line &l = L();
    if (l.listener) remove_input_listener(l.listener);
    if (l.look_event) cancel(l.look_event);
    close_line();
    wallclock_watch(-1);
    if (l.attached) kbc_attach_keyboard(std::move(l.replaced));
    l = Line();
}

void attach() {
    Line &l = L();
    l.path = getenv("KBPROG_KEYBOARD");
    l.fd = open(l.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (l.fd < 0) refuse(strerror(errno));
    struct stat st;
    if (fstat(l.fd, &st) != 0 || !S_ISCHR(st.st_mode))
        refuse("not a character device (the keyboard's device, such as /dev/serio_raw0)");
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
    l.attached = true;
    l.replaced = kbc_attach_keyboard(receive);
    wallclock_watch(l.fd);
    wallclock_level();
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
        const char *path = getenv("KBPROG_KEYBOARD");
        if (path && *path) attach();
    });
    on_power_off(close_line);
}

bool realkbd_attached() { return L().attached; }
bool realkbd_gone() { return L().gone; }
std::string realkbd_path() { return L().path; }

} // namespace sim
