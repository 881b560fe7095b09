// winplay PORTFILE FRAMEBUFFER PROGRAM SCRIPT SNAPDIR
//
// Plays the input script SCRIPT (the simulated PC's, read by its own reader,
// platform/sim/script.h) into the DOSBox window that runs PROGRAM on the X display
// $DISPLAY, the way a person would type (keys through XTEST); "snap NAME" writes the
// window's picture as SNAPDIR/NAME.png, cut out of Xvfb's screen file FRAMEBUFFER
// (DOSBox's own screenshot key, Ctrl+F5, would press Ctrl on the emulated PC). Keys
// of the programmable keyboard (matrix, lock) do not exist in DOSBox and are refused.
//
// The simulated PC hands a key over only when the program asks for one. In DOSBox
// the resident program KEYWAIT.COM (keywait.S) tells it instead: it listens on a TCP
// port (written to PORTFILE) for DOSBox's serial port COM1 (nullmodem), sends a
// request and gets the answer when the program waits for a key. Each key event goes
// when the program has taken the one before and asks for more; a snapshot when the
// program has waited two timer ticks since the last key and the picture has not
// changed over two more. Every wait is bounded and names what it waited for.
//
// Exit 0 when the script has been played or the program ended before its end (the
// rest is not reached, as on the simulated PC), 1 with "FAILED: ..." otherwise.

// (The simulated PC's headers first: Xlib's macros, None among them, would break them.)
#include "platform/sim/pckeyboard.h"
#include "platform/sim/script.h"
#include "platform/sim/snapshot.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double WAIT_LIMIT_S = 60;   // any one wait; a loaded machine is slow, not stuck
constexpr int KEY_TICKS = 0;          // a key goes as soon as the program asks
constexpr int SNAP_TICKS = 2;         // the program has waited this long, the picture too

[[noreturn]] void fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    printf("FAILED: ");
    vprintf(format, args);
    printf("\n");
    va_end(args);
    exit(1);
}

double seconds_now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// ---- the script's keys ----------------------------------------------------------------

// The PC keys of the script (platform/sim/pckeyboard.cpp) as X key names.
const struct {
    const char *name, *keysym;
} X_KEYS[] = {
    {"Esc", "Escape"}, {"F1", "F1"}, {"F2", "F2"}, {"F3", "F3"}, {"F4", "F4"}, {"F5", "F5"},
    {"F6", "F6"}, {"F7", "F7"}, {"F8", "F8"}, {"F9", "F9"}, {"F10", "F10"}, {"F11", "F11"},
    {"F12", "F12"}, {"Backquote", "grave"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"},
    {"5", "5"}, {"6", "6"}, {"7", "7"}, {"8", "8"}, {"9", "9"}, {"0", "0"}, {"Minus", "minus"},
    {"Equals", "equal"}, {"Backspace", "BackSpace"}, {"Tab", "Tab"}, {"Q", "q"}, {"W", "w"},
    {"E", "e"}, {"R", "r"}, {"T", "t"}, {"Y", "y"}, {"U", "u"}, {"I", "i"}, {"O", "o"},
    {"P", "p"}, {"LBracket", "bracketleft"}, {"RBracket", "bracketright"},
    {"Backslash", "backslash"}, {"CapsLock", "Caps_Lock"}, {"A", "a"}, {"S", "s"}, {"D", "d"},
    {"F", "f"}, {"G", "g"}, {"H", "h"}, {"J", "j"}, {"K", "k"}, {"L", "l"},
    {"Semicolon", "semicolon"}, {"Quote", "apostrophe"}, {"Enter", "Return"},
    {"LShift", "Shift_L"}, {"Key102", "less"}, {"Z", "z"}, {"X", "x"}, {"C", "c"}, {"V", "v"},
    {"B", "b"}, {"N", "n"}, {"M", "m"}, {"Comma", "comma"}, {"Period", "period"},
    {"Slash", "slash"}, {"RShift", "Shift_R"}, {"LCtrl", "Control_L"}, {"LAlt", "Alt_L"},
    {"Space", "space"}, {"RAlt", "Alt_R"}, {"RCtrl", "Control_R"}, {"PrtSc", "Print"},
    {"ScrollLock", "Scroll_Lock"}, {"Pause", "Pause"}, {"Ins", "Insert"}, {"Home", "Home"},
    {"PgUp", "Prior"}, {"Del", "Delete"}, {"End", "End"}, {"PgDn", "Next"}, {"Up", "Up"},
    {"Left", "Left"}, {"Down", "Down"}, {"Right", "Right"}, {"NumLock", "Num_Lock"},
    {"KPSlash", "KP_Divide"}, {"KPStar", "KP_Multiply"}, {"KPMinus", "KP_Subtract"},
    {"KP7", "KP_7"}, {"KP8", "KP_8"}, {"KP9", "KP_9"}, {"KPPlus", "KP_Add"}, {"KP4", "KP_4"},
    {"KP5", "KP_5"}, {"KP6", "KP_6"}, {"KP1", "KP_1"}, {"KP2", "KP_2"}, {"KP3", "KP_3"},
    {"KPEnter", "KP_Enter"}, {"KP0", "KP_0"}, {"KPDot", "KP_Decimal"},
};

// The X key name of PC key KEY, or nullptr.
const char *x_key_name(int key) {
    for (const auto &k : X_KEYS)
        if (strcmp(k.name, sim::pckey_name(key)) == 0) return k.keysym;
    return nullptr;
}

// ---- Xvfb's screen file -------------------------------------------------------------

// The XWD image Xvfb -fbdir keeps up to date, mapped.
struct ScreenFile {
    const unsigned char *data = nullptr;
    size_t size = 0;
    uint32_t width = 0, height = 0, line = 0, byte_order = 0;
    uint32_t rmask = 0, gmask = 0, bmask = 0;
    size_t pixels = 0; // offset of the first pixel
};

uint32_t be32(const unsigned char *d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

int shift_of(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, s++;
    return s;
}

void map_screen(const char *path, ScreenFile *f) {
    int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) fail("cannot open Xvfb's screen file %s", path);
    f->size = size_t(st.st_size);
    void *m = mmap(nullptr, f->size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (m == MAP_FAILED) fail("cannot map %s", path);
    f->data = static_cast<const unsigned char *>(m);
    const unsigned char *d = f->data;
    // XWD version 7 header: 25 big-endian 32-bit fields, then the window name.
    if (f->size < 100 || be32(d, 4) != 7 || be32(d, 8) != 2 /* ZPixmap */ || be32(d, 44) != 32)
        fail("%s is no XWD screen image of 32 bits per pixel", path);
    f->width = be32(d, 16);
    f->height = be32(d, 20);
    f->byte_order = be32(d, 28);
    f->line = be32(d, 48);
    f->rmask = be32(d, 56);
    f->gmask = be32(d, 60);
    f->bmask = be32(d, 64);
    f->pixels = be32(d, 0) + size_t(be32(d, 76)) * 12;
    if (f->pixels + size_t(f->height) * f->line > f->size) fail("%s is shorter than its screen", path);
}

// The rectangle W x H at X, Y of the screen; false when it is not inside.
bool cut(const ScreenFile &f, int x0, int y0, int w, int h, sim::Screen *s) {
    if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || uint32_t(x0 + w) > f.width || uint32_t(y0 + h) > f.height)
        return false;
    s->width = w;
    s->height = h;
    s->rgb.resize(size_t(w) * h * 3);
    int rs = shift_of(f.rmask), gs = shift_of(f.gmask), bs = shift_of(f.bmask);
    for (int y = 0; y < h; y++) {
        const unsigned char *p = f.data + f.pixels + size_t(y0 + y) * f.line + size_t(x0) * 4;
        uint8_t *o = s->at(0, y);
        for (int x = 0; x < w; x++, p += 4, o += 3) {
            uint32_t v = f.byte_order ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                      : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
            o[0] = uint8_t((v & f.rmask) >> rs);
            o[1] = uint8_t((v & f.gmask) >> gs);
            o[2] = uint8_t((v & f.bmask) >> bs);
        }
    }
    return true;
}

// ---- the player ---------------------------------------------------------------------

struct Player {
    Display *x = nullptr;
    Window window = 0;
    std::vector<KeyCode> codes;  // of each PC key, 0 where the display has none
    int line_socket = -1;  // DOSBox's COM1
    ScreenFile screen;
    int lineno = 0;        // the script's line being played
    int keybytes = -1;     // key bytes the program had seen at the last answer
    int sent_key = -1;     // the key event sent since that answer, -1 none
    bool sent_down = false;

    [[noreturn]] void ended() {
        printf("the program ended at line %d; the rest of the script is not reached\n", lineno);
        exit(0);
    }

    // One request, TICKS: the answer (key bytes seen, mod 256), -1 when DOSBox closed
    // the line (it has ended), -2 at DEADLINE.
    int request(int ticks, double deadline) {
        unsigned char b = (unsigned char)ticks;
        if (send(line_socket, &b, 1, MSG_NOSIGNAL) != 1) return -1;
        for (;;) {
            double left = deadline - seconds_now();
            if (left <= 0) return -2;
            pollfd p = {line_socket, POLLIN, 0};
            int r = poll(&p, 1, int(left * 1000) + 1);
            if (r < 0) return -1;
            if (r == 0) continue;
            ssize_t n = recv(line_socket, &b, 1, 0);
            if (n <= 0) return -1;
            return b;
        }
    }

    // Until the program has taken the key event sent last and asks for a key, having
    // waited TICKS timer ticks since; WHAT names the step for the message.
    void until_asked(int ticks, const char *what) {
        double deadline = seconds_now() + WAIT_LIMIT_S;
        // Pause sends nothing when it is released.
        bool bytes_due = sent_key >= 0 && !(sent_key == sim::pckey_find("Pause") && !sent_down);
        for (;;) {
            int answer = request(ticks, deadline);
            if (answer == -1) ended();
            if (answer == -2) {
                if (bytes_due)
                    fail("line %d (%s): the %s of %s did not reach the program within %.0f s", lineno, what,
                         sent_down ? "press" : "release", sim::pckey_name(sent_key), WAIT_LIMIT_S);
                fail("line %d (%s): the program did not ask for a key within %.0f s", lineno, what, WAIT_LIMIT_S);
            }
            if (!bytes_due || answer != keybytes) {
                keybytes = answer;
                sent_key = -1;
                return;
            }
        }
    }

    void send_key(int key, bool down) {
        Window focus;
        int revert;
        XGetInputFocus(x, &focus, &revert);
        if (focus != window) XSetInputFocus(x, window, RevertToParent, CurrentTime);
        XTestFakeKeyEvent(x, codes[key], down, CurrentTime);
        XSync(x, False);
        sent_key = key;
        sent_down = down;
    }

    // The window's picture now; false when the window is gone (the program has ended).
    bool shoot(sim::Screen *s) {
        XWindowAttributes a;
        Window child;
        int X, Y;
        if (!XGetWindowAttributes(x, window, &a) ||
            !XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &X, &Y, &child))
            return false;
        if (!cut(screen, X, Y, a.width, a.height, s))
            fail("line %d: the window (%dx%d at %d,%d) is not wholly on the %ux%u screen", lineno, a.width, a.height, X,
                 Y, screen.width, screen.height);
        return true;
    }

    void snap(const std::string &name, const std::string &dir) {
        std::string what = "snap " + name;
        sim::Screen before, now;
        double deadline = seconds_now() + WAIT_LIMIT_S;
        until_asked(SNAP_TICKS, what.c_str());
        if (!shoot(&before)) ended();
        for (;;) {
            until_asked(SNAP_TICKS, what.c_str());
            if (!shoot(&now)) ended();
            if (now.width == before.width && now.height == before.height && now.rgb == before.rgb) break;
            if (seconds_now() > deadline) {
                sim::write_png(dir + "/" + name + "-unsettled.png", now);
                fail("line %d: the screen did not stand still for %s within %.0f s (the last picture: %s-unsettled.png)",
                     lineno, name.c_str(), WAIT_LIMIT_S, name.c_str());
            }
            before = std::move(now);
        }
        if (!sim::write_png(dir + "/" + name + ".png", now)) fail("cannot write %s/%s.png", dir.c_str(), name.c_str());
    }
};

int ignore_x_error(Display *, XErrorEvent *) { return 0; } // a window gone: the calls report it

// The visible window whose title names PROGRAM as the one running ("Program: NAME").
Window find_window(Display *x, const std::string &program) {
    Window root = DefaultRootWindow(x), parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(x, root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        XWindowAttributes a;
        char *title = nullptr;
        if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
        if (XFetchName(x, children[i], &title) && title) {
            const char *p = strstr(title, "Program:");
            if (p) {
                p += strlen("Program:");
                while (*p == ' ') p++;
                std::string running(p, strcspn(p, " ,"));
                if (strcasecmp(running.c_str(), program.c_str()) == 0) found = children[i];
            }
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: winplay PORTFILE FRAMEBUFFER PROGRAM SCRIPT SNAPDIR\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string portfile = argv[1], program = argv[3], snapdir = argv[5];
    std::ifstream in(argv[4], std::ios::binary);
    if (!in) fail("cannot read the script %s", argv[4]);
    std::ostringstream text;
    text << in.rdbuf();
    // Read as the simulated PC reads it; its matrix and key lock are not in DOSBox.
    std::vector<sim::ScriptStep> steps;
    std::string error;
    if (!sim::script_parse(text.str(), &steps, &error)) fail("%s", error.c_str());
    for (const sim::ScriptStep &s : steps)
        if (s.kind == sim::ScriptStep::MatrixDown || s.kind == sim::ScriptStep::MatrixUp || s.kind == sim::ScriptStep::Lock)
            fail("line %d: the programmable keyboard's matrix and key lock cannot be played into DOSBox", s.line);

    // The serial line: DOSBox connects to us, so no port is ever taken twice.
    Player p;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || bind(listener, (sockaddr *)&addr, sizeof addr) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, (sockaddr *)&addr, &len) != 0)
        fail("no TCP port for DOSBox's serial line");
    {
        std::string tmp = portfile + ".new";
        FILE *f = fopen(tmp.c_str(), "w");
        if (!f || fprintf(f, "%d\n", ntohs(addr.sin_port)) < 0 || fclose(f) != 0 ||
            rename(tmp.c_str(), portfile.c_str()) != 0)
            fail("cannot write %s", portfile.c_str());
    }
    pollfd pl = {listener, POLLIN, 0};
    if (poll(&pl, 1, int(WAIT_LIMIT_S * 1000)) != 1) fail("DOSBox did not connect to its serial line within %.0f s", WAIT_LIMIT_S);
    p.line_socket = accept(listener, nullptr, nullptr);
    close(listener);
    int one = 1;
    if (p.line_socket < 0 || setsockopt(p.line_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        fail("no serial line from DOSBox");

    p.x = XOpenDisplay(nullptr);
    if (!p.x) fail("cannot open the display %s", getenv("DISPLAY") ? getenv("DISPLAY") : "(none)");
    XSetErrorHandler(ignore_x_error);
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(p.x, &event_base, &error_base, &major, &minor)) fail("the display has no XTEST extension");
    for (int k = 0; k < sim::pckey_count(); k++) {
        const char *name = x_key_name(k);
        KeySym sym = name ? XStringToKeysym(name) : NoSymbol;
        p.codes.push_back(sym == NoSymbol ? 0 : XKeysymToKeycode(p.x, sym));
    }
    for (const sim::ScriptStep &s : steps)
        if ((s.kind == sim::ScriptStep::Down || s.kind == sim::ScriptStep::Up) && !p.codes[s.value])
            fail("line %d: the display has no key for %s", s.line, sim::pckey_name(s.value));
    // The X server repeats no key (DOSBox's keyboard repeats by itself, and KEYWAIT
    // drops those repeats); the pointer is part of the screen file: out of the
    // window's way, in the far corner.
    XKeyboardControl control;
    control.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl(p.x, KBAutoRepeatMode, &control);
    Screen *xs = DefaultScreenOfDisplay(p.x);
    XWarpPointer(p.x, None, DefaultRootWindow(p.x), 0, 0, 0, 0, WidthOfScreen(xs) - 1, HeightOfScreen(xs) - 1);
    XSync(p.x, False);
    map_screen(argv[2], &p.screen);

    // The window, once DOSBox runs the program (its title names it).
    double deadline = seconds_now() + WAIT_LIMIT_S;
    while (!(p.window = find_window(p.x, program))) {
        if (seconds_now() > deadline) fail("no DOSBox window running %s within %.0f s", program.c_str(), WAIT_LIMIT_S);
        usleep(20000);
    }

    for (const sim::ScriptStep &s : steps) {
        p.lineno = s.line;
        switch (s.kind) {
        case sim::ScriptStep::Down:
        case sim::ScriptStep::Up:
            p.until_asked(KEY_TICKS, s.kind == sim::ScriptStep::Down ? "a key press" : "a key release");
            p.send_key(s.value, s.kind == sim::ScriptStep::Down);
            break;
        case sim::ScriptStep::Wait: // from when the program asks, as on the simulated PC
            p.until_asked(KEY_TICKS, "wait");
            std::this_thread::sleep_for(std::chrono::milliseconds(s.value));
            break;
        case sim::ScriptStep::Snap: p.snap(s.name, snapdir); break;
        default: break;
        }
    }
    return 0;
}
