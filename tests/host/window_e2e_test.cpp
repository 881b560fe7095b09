// The built editor in its window on an X display of its own (Xvfb), as a desktop user
// meets it: the title names the build, the code file and unsaved changes; closing the
// window with unsaved changes asks the program's own quit question, a second close
// and a close without changes switch the machine off. Keys go in through XTEST; each
// step waits until the window shows the picture an input-script run of the same keys
// snapped (the program then waits for its next key), so no step depends on the
// machine's speed. Skipped where Xvfb is missing.

// (The simulated PC's headers first: Xlib's macros would break them.)
#include "platform/sim/snapshot.h"
#include "tests/support/simfixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

using namespace kbtest;
namespace fs = std::filesystem;

namespace {

const std::string BIN = KB_BINARY_DIR;
constexpr double LIMIT_S = 120; // any one wait: only a bound, generous for a loaded machine
constexpr int GREETING_ROWS = 40; // the start screen's rows down to its title line

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool on_path(const char *tool) {
    return run_command(std::string("command -v ") + tool + " > /dev/null 2>&1") == 0;
}

// The same keys, as the input script types them and as XTEST does.
struct Key {
    const char *script;           // "press ..." line of the input script
    std::vector<const char *> x;  // X keysyms, pressed in order and released in reverse
};
const Key SPACE{"press Space", {"space"}}, ALT_N{"press LAlt+N", {"Alt_L", "n"}}, FIVE{"type 5", {"5"}},
    ENTER{"press Enter", {"Return"}}, ESC{"press Esc", {"Escape"}}, ALT_X{"press LAlt+X", {"Alt_L", "x"}},
    Y{"press Y", {"y"}}, N{"press N", {"n"}}, ALT_F{"press LAlt+F", {"Alt_L", "f"}}, F1{"press F1", {"F1"}};

// Two Spaces end the start screen whether it takes both or one (a Space in the
// command loop does nothing); then key number 5 made a null key: an unsaved change.
const std::vector<Key> TO_EDITOR{SPACE, SPACE};
const std::vector<Key> AN_EDIT{ALT_N, FIVE, ENTER, ESC};

// A window gone (SDL makes its window anew for its renderer, the program ends): the
// calls report it, the test goes on.
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// An X display of our own and the program's window on it.
class WindowRun : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it)";
        ASSERT_EQ(run_command(BIN + "/kbtool k128c defaults k128.cod > /dev/null"), 0);
        start_xvfb();
    }
    void TearDown() override {
        if (program > 0) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        if (x) XCloseDisplay(x);
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
        SimTest::TearDown();
    }

    void start_xvfb() {
        int fd[2];
        ASSERT_EQ(pipe(fd), 0);
        xvfb = fork();
        ASSERT_GE(xvfb, 0);
        if (xvfb == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // gone with the test, however it ends
            close(fd[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string displayfd = std::to_string(fd[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", displayfd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", "-noreset", (char *)nullptr);
            _exit(127);
        }
        close(fd[1]);
        std::string number;
        double deadline = seconds_now() + LIMIT_S;
        while (number.find('\n') == std::string::npos && seconds_now() < deadline) {
            pollfd p{fd[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(fd[0], &c, 1) != 1) break;
            number += c;
        }
        close(fd[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb took no display";
        display = ":" + number.substr(0, number.find('\n'));
        x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr) << display;
        XSetErrorHandler(ignore_x_error);
    }

    // kbprog128c ARGS in the scratch folder on our display, no input script.
    void start_program(const std::vector<std::string> &args = {}) {
        program = fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("DISPLAY", display.c_str(), 1);
            for (const char *v : {"WAYLAND_DISPLAY", "KBPROG_SIM_SCRIPT", "SDL_VIDEODRIVER"}) unsetenv(v);
            // The sanitizer build's leak check cannot follow what SDL's video leaves
            // (D-Bus, the GL driver it unloads at SDL_Quit): not looked for here; every
            // run without a window keeps it.
            // SDL's software renderer draws into the window it has; a GL one may make
            // the window anew, and keys typed into the first would be lost.
            setenv("SDL_RENDER_DRIVER", "software", 1);
            const char *asan = getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
            int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::string path = BIN + "/kbprog128c";
            std::vector<char *> argv{path.data()};
            std::vector<std::string> copy = args;
            for (auto &a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        until("the program's window", [&] { return find_window() != 0; });
    }
    // (Each step below ends the test at its first failure: ASSERT_NO_FATAL_FAILURE.)

    // Waits until DONE, at most LIMIT_S; fails naming WHAT when the program ended first.
    void until(const std::string &what, const std::function<bool()> &done) {
        double deadline = seconds_now() + LIMIT_S;
        while (!done()) {
            int status;
            if (waitpid(program, &status, WNOHANG) == program) {
                program = 0;
                FAIL() << "the program ended before " << what << ": " << read_file("err.txt");
            }
            if (seconds_now() > deadline) FAIL() << "no " << what << " within " << LIMIT_S << " s: " << read_file("err.txt");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The program's exit status once it has ended by itself.
    int ended() {
        double deadline = seconds_now() + LIMIT_S;
        int status = 0;
        while (waitpid(program, &status, WNOHANG) != program) {
            if (seconds_now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        program = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    Window find_window() {
        Window root = DefaultRootWindow(x), parent, *children = nullptr, found = 0;
        unsigned n = 0;
        if (!XQueryTree(x, root, &root, &parent, &children, &n)) return 0;
        for (unsigned i = 0; i < n && !found; i++) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && !title_of(children[i]).empty())
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }

    std::string title_of(Window w) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        std::string title;
        if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
            data) {
            title.assign(reinterpret_cast<char *>(data), count);
            XFree(data);
        }
        return title;
    }
    std::string title() { return title_of(find_window()); }

    // The window's picture as the simulated PC's screens are kept.
    sim::Screen picture() {
        sim::Screen s;
        XWindowAttributes a;
        Window window = find_window();
        if (!XGetWindowAttributes(x, window, &a)) return s;
        XImage *image = XGetImage(x, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!image) return s;
        s.width = a.width;
        s.height = a.height;
        s.rgb.resize(size_t(s.width) * s.height * 3);
        for (int py = 0; py < s.height; py++)
            for (int px = 0; px < s.width; px++) {
                unsigned long v = XGetPixel(image, px, py);
                uint8_t *p = s.at(px, py);
                p[0] = uint8_t(v >> 16);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v);
            }
        XDestroyImage(image);
        return s;
    }

    // Waits until the window shows PNG, or only its first ROWS rows.
    void until_picture(const std::string &png, int rows = 0) {
        sim::Screen want;
        ASSERT_TRUE(sim::read_png(png, want)) << png;
        size_t bytes = rows ? size_t(rows) * want.width * 3 : want.rgb.size();
        until("the picture " + png, [&] {
            sim::Screen now = picture();
            return now.width == want.width && now.height == want.height &&
                   std::equal(want.rgb.begin(), want.rgb.begin() + bytes, now.rgb.begin());
        });
        if (HasFailure()) { // both kept, to look at
            std::string keep = (fs::temp_directory_path() / ("window-e2e-" + fs::path(png).stem().string())).string();
            sim::write_png(keep + "-ACTUAL.png", picture());
            fs::copy_file(png, keep + ".png", fs::copy_options::overwrite_existing);
            ADD_FAILURE() << "the window's picture and the one wanted: " << keep << "-ACTUAL.png, " << keep << ".png";
        }
    }

    // The start screen's greeting is up: the program reads keys from now on. (The
    // start screen moves with the clock below its title line.)
    void until_start_screen() { until_picture("script/start.png", GREETING_ROWS); }

    void type(const std::vector<Key> &keys) {
        until("the keyboard's focus on the window", [&] {
            Window window = find_window(), focus;
            int revert;
            XGetInputFocus(x, &focus, &revert);
            if (window && focus != window) XSetInputFocus(x, window, RevertToParent, CurrentTime);
            return window && focus == window;
        });
        for (const Key &k : keys) {
            std::vector<KeyCode> codes;
            for (const char *name : k.x) codes.push_back(XKeysymToKeycode(x, XStringToKeysym(name)));
            for (KeyCode c : codes) XTestFakeKeyEvent(x, c, True, CurrentTime);
            for (auto c = codes.rbegin(); c != codes.rend(); ++c) XTestFakeKeyEvent(x, *c, False, CurrentTime);
        }
        XSync(x, False);
    }

    // What a window manager sends when the user closes the window.
    void close_window() {
        Window window = find_window();
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &e);
        XSync(x, False);
    }

    // The pictures of KEYS (snap NAME after each list) and the code file they leave,
    // from a run of the same keys under an input script, in folder script/; first
    // the start screen, snapped as "start".
    void script_run(const std::vector<std::pair<std::vector<Key>, std::string>> &steps) {
        fs::create_directories("script");
        fs::copy_file("k128.cod", "script/k128.cod");
        std::ostringstream s;
        s << "snap start\n";
        for (auto &[keys, snap] : steps) {
            for (const Key &k : keys) s << k.script << "\n";
            if (!snap.empty()) s << "snap " << snap << "\n";
        }
        write_file("script/session.script", s.str());
        ASSERT_EQ(run_command("cd script && env KBPROG_SIM_SCRIPT=session.script " + BIN +
                              "/kbprog128c > out.txt 2> err.txt < /dev/null"),
                  0)
            << read_file("script/err.txt");
    }

    pid_t xvfb = 0, program = 0;
    std::string display;
    Display *x = nullptr;
};

// Where the command loop waits (the grid, a menu open, the help shown over it), a
// close with unsaved changes asks what ALT-X asks, and the answer is taken as after
// ALT-X: the same file as the input-script run of the same keys leaves.
struct Where {
    const char *name;
    std::vector<Key> there;   // the keys that lead there from the edited grid
    std::vector<Key> as_quit; // what the input script types for the close
    Key answer;
};
void PrintTo(const Where &w, std::ostream *os) { *os << w.name; }

class CloseQuestion : public WindowRun, public ::testing::WithParamInterface<Where> {};

TEST_P(CloseQuestion, TheTitleMarksChangesAndACloseAsksTheQuitQuestion) {
    const Where &w = GetParam();
    ASSERT_NO_FATAL_FAILURE(script_run(
        {{TO_EDITOR, "editor"}, {AN_EDIT, "edited"}, {w.there, "there"}, {w.as_quit, "question"}, {{w.answer}, ""}}));
    const std::string after = read_file("script/k128.cod"), before = read_file("k128.cod");
    ASSERT_EQ(after != before, w.answer.script == Y.script);

    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(until("the title", [&] { return title() == "kbprog128c \u2014 k128.cod"; }));
    ASSERT_NO_FATAL_FAILURE(until_start_screen());
    ASSERT_NO_FATAL_FAILURE(type(TO_EDITOR));
    ASSERT_NO_FATAL_FAILURE(until_picture("script/editor.png"));
    EXPECT_EQ(title(), "kbprog128c \u2014 k128.cod");
    ASSERT_NO_FATAL_FAILURE(type(AN_EDIT));
    ASSERT_NO_FATAL_FAILURE(until_picture("script/edited.png"));
    ASSERT_NO_FATAL_FAILURE(until("the mark of changes", [&] { return title() == "kbprog128c \u2014 k128.cod *"; }));
    ASSERT_NO_FATAL_FAILURE(type(w.there));
    ASSERT_NO_FATAL_FAILURE(until_picture("script/there.png"));
    close_window();
    ASSERT_NO_FATAL_FAILURE(until_picture("script/question.png")); // the question, the window still there
    ASSERT_NO_FATAL_FAILURE(type({w.answer}));
    EXPECT_EQ(ended(), 0) << read_file("err.txt");
    EXPECT_EQ(read_file("k128.cod"), after);
}

INSTANTIATE_TEST_SUITE_P(Host, CloseQuestion,
                         ::testing::Values(Where{"grid", {}, {ALT_X}, Y}, Where{"menu", {ALT_F}, {ALT_X}, N},
                                           Where{"help", {F1}, {ALT_X, ALT_X}, Y}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowRun, ASecondCloseSwitchesOff) {
    ASSERT_NO_FATAL_FAILURE(script_run({{TO_EDITOR, "editor"}, {AN_EDIT, "edited"}, {{ALT_X, N}, ""}}));
    const std::string before = read_file("k128.cod");
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(until("the title", [&] { return title() == "kbprog128c \u2014 k128.cod"; }));
    ASSERT_NO_FATAL_FAILURE(until_start_screen());
    ASSERT_NO_FATAL_FAILURE(type(TO_EDITOR));
    ASSERT_NO_FATAL_FAILURE(until_picture("script/editor.png"));
    ASSERT_NO_FATAL_FAILURE(type(AN_EDIT));
    ASSERT_NO_FATAL_FAILURE(until_picture("script/edited.png"));
    close_window();
    close_window();
    EXPECT_EQ(ended(), 0) << read_file("err.txt");
    EXPECT_EQ(read_file("k128.cod"), before) << "switched off: nothing written";
}

// A file named on the command line is the one in the title (and the one saved); a
// close without changes switches off at once, writing nothing.
TEST_F(WindowRun, TheNamedFileIsInTheTitleAndACloseWithoutChangesSwitchesOff) {
    ASSERT_NO_FATAL_FAILURE(script_run({{TO_EDITOR, "editor"}, {{ALT_X}, ""}}));
    ASSERT_NO_FATAL_FAILURE(start_program({"ed.cod"}));
    ASSERT_NO_FATAL_FAILURE(until("the title", [&] { return title() == "kbprog128c \u2014 ed.cod"; }));
    ASSERT_NO_FATAL_FAILURE(until_start_screen());
    ASSERT_NO_FATAL_FAILURE(type(TO_EDITOR));
    ASSERT_NO_FATAL_FAILURE(until_picture("script/editor.png"));
    close_window();
    EXPECT_EQ(ended(), 0) << read_file("err.txt");
    EXPECT_FALSE(file_exists("ed.cod"));
}

} // namespace
