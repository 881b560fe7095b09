// The real keyboard against a real Linux kernel: Debian's kernel (its i8042, atkbd and
// serio_raw) in QEMU (TCG) with QEMU's emulated i8042 and PS/2 keyboard, an initramfs
// of busybox, kbprog78c, real-keyboard and serio_raw.ko, the cases run by guest.sh.
// Keys are typed through the QEMU monitor's sendkey; the bytes on the keyboard wire
// come from QEMU's trace events (ps2_write_keyboard: a byte to the keyboard;
// pckbd_kbd_read_data: a byte the kernel read from the controller).
//
// One machine boots once for all cases (SetUpTestSuite); each test looks at what its
// case left. QEMU's keyboard refuses the programming commands with 0xFE, so every
// programming run fails; the cases are about how a run ends.
//
// Exit status 77 (skipped) where qemu-system-x86_64 cannot run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/simfixture.h"
#include "tests/support/wirelog.h"

namespace fs = std::filesystem;
using namespace kbtest;

namespace {

const std::string SRC = KB_SOURCE_DIR, BIN = KB_BINARY_DIR;
constexpr int SKIPPED = 77;
constexpr int MACHINE_SECONDS = 140; // the whole run of the machine, boot to power-off
constexpr uint8_t PROBE_FIRST = 0xF2, PROBE_SECOND = 0xF5; // atkbd's probe: F2 F5 ED 00 F3 00 F4
constexpr size_t PROBE_BYTES = 7;

std::string output_of(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
        pclose(p);
    }
    return out;
}

// ---- the initramfs: a cpio archive in the "newc" form the kernel unpacks ----------------------

struct Cpio {
    std::string data;
    std::set<std::string> dirs;
    unsigned ino = 1;

    void header(const std::string &name, unsigned mode, size_t size) {
        char h[111];
        snprintf(h, sizeof h, "070701%08X%08X%08X%08X%08X%08X%08zX%08X%08X%08X%08X%08zX%08X", ino++, mode, 0u, 0u, 1u,
                 0u, size, 0u, 0u, 0u, 0u, name.size() + 1, 0u);
        data += h;
        data += name;
        data += '\0';
        pad();
    }
    void pad() {
        while (data.size() % 4) data += '\0';
    }
    void dir(const std::string &path) {
        if (path.empty() || dirs.count(path)) return;
        size_t slash = path.rfind('/');
        if (slash != std::string::npos) dir(path.substr(0, slash));
        dirs.insert(path);
        header(path, 040755, 0);
    }
    void file(const std::string &path, const std::string &bytes, unsigned mode) {
        size_t slash = path.rfind('/');
        if (slash != std::string::npos) dir(path.substr(0, slash));
        header(path, 0100000 | mode, bytes.size());
        data += bytes;
        pad();
    }
    void host_file(const std::string &path, const std::string &from, unsigned mode) {
        file(path, read_file(from), mode);
    }
    std::string finish() {
        header("TRAILER!!!", 0, 0);
        return data;
    }
};

// A program and the shared libraries it needs, at their own paths.
void program_with_libraries(Cpio &c, const std::string &as, const std::string &from, std::set<std::string> &libs) {
    c.host_file(as, from, 0755);
    std::istringstream ldd(output_of("ldd " + from + " 2>/dev/null"));
    std::smatch m;
    for (std::string line; std::getline(ldd, line);) {
        if (!std::regex_search(line, m, std::regex(R"((/[^ ]+) \(0x)"))) continue;
        std::string lib = m[1];
        if (libs.insert(lib).second) c.host_file(lib.substr(1), lib, 0755);
    }
}

// ---- what the machine showed -------------------------------------------------------------------

struct Case {
    std::map<std::string, std::string> facts;
    std::map<std::string, std::string> files;
    // "" for what the case did not report
    std::string fact(const std::string &name) const { return facts.count(name) ? facts.at(name) : ""; }
    std::string file(const std::string &name) const { return files.count(name) ? files.at(name) : ""; }
};

struct WireEvent {
    bool to_keyboard;
    uint8_t byte;
};

struct Machine {
    bool ran = false;
    std::string why_not; // when it did not run to its end
    std::string serial;
    std::map<std::string, Case> cases;
    std::vector<std::string> order; // the cases as they ran
    std::vector<WireEvent> wire;    // the whole trace
};

Machine &VM() {
    static Machine m;
    return m;
}

std::string newest_kernel() {
    std::string best;
    for (const auto &e : fs::directory_iterator("/boot")) {
        std::string n = e.path().filename();
        if (n.rfind("vmlinuz-", 0) == 0 && n > best) best = n;
    }
    return best.empty() ? "" : best.substr(strlen("vmlinuz-"));
}

int connect_monitor(const std::string &path) {
    for (int tries = 0; tries < 200; tries++) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        if (connect(fd, (sockaddr *)&a, sizeof a) == 0) return fd;
        close(fd);
        usleep(50000);
    }
    return -1;
}

void parse_serial(Machine &m) {
    std::istringstream in(m.serial);
    std::string line, file_case, file_name, file_text;
    bool in_file = false;
    for (; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (in_file) {
            if (line == "@@ end") {
                m.cases[file_case].files[file_name] = file_text;
                in_file = false;
            } else {
                file_text += line + "\n";
            }
            continue;
        }
        std::istringstream words(line);
        std::string at, what, name, key;
        words >> at >> what >> name >> key;
        if (at != "@@") continue;
        if (what == "case") m.order.push_back(name);
        if (what == "fact") {
            std::string value;
            std::getline(words, value);
            if (!value.empty() && value[0] == ' ') value.erase(0, 1);
            m.cases[name].facts[key] = value;
        }
        if (what == "file") {
            in_file = true;
            file_case = name;
            file_name = key;
            file_text.clear();
        }
    }
}

void parse_trace(Machine &m, const std::string &trace) {
    std::istringstream in(trace);
    std::smatch g;
    static const std::regex write(R"(ps2_write_keyboard \S+ val (\d+))"), read(R"(pckbd_kbd_read_data 0x([0-9a-f]+))");
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, g, write)) m.wire.push_back({true, uint8_t(std::stoi(g[1]))});
        else if (std::regex_search(line, g, read)) m.wire.push_back({false, uint8_t(std::stoi(g[1], nullptr, 16))});
    }
}

// Boots the machine and runs guest.sh to its end, typing what it asks for.
void run_machine(Machine &m) {
    std::string kernel = newest_kernel();
    std::string module = "/lib/modules/" + kernel + "/kernel/drivers/input/serio/serio_raw.ko";
    if (kernel.empty() || !fs::exists(module) || !fs::exists("/bin/busybox")) {
        m.why_not = "no kernel, serio_raw.ko or busybox (scripts/deps.sh installs linux-image-amd64 and busybox-static)";
        return;
    }
    std::string work = fs::current_path();
    // The code file and the capture's input script; the same session against the
    // simulated keyboard, where the script itself types Shift+A, gives the file the
    // guest's capture must save.
    if (run_command(BIN + "/kbtool k78c defaults k78.cod > /dev/null") != 0) {
        m.why_not = "kbtool failed";
        return;
    }
    auto session = [](const std::string &key) {
        return "wait 300\npress Space\npress LAlt+U\npress Enter\nsnap press\n" + key +
               "snap defined\npress Esc\npress LAlt+S\npress LAlt+X\n";
    };
    fs::create_directories("sim/snaps");
    fs::copy_file("k78.cod", "sim/k78.cod");
    write_file("sim/capture.script", session("press LShift+A\n"));
    if (run_command("cd sim && env KBPROG_SIM_SCRIPT=capture.script KBPROG_SIM_SNAPDIR=snaps " + BIN +
                    "/kbprog78c > out.txt 2> err.txt < /dev/null") != 0) {
        m.why_not = "the capture against the simulated keyboard failed: " + read_file("sim/err.txt");
        return;
    }
    m.cases["capture"].facts["expected-code"] = output_of("md5sum sim/k78.cod | cut -d' ' -f1");
    m.cases["capture"].facts["expected-code"].pop_back();
    m.cases["capture"].facts["default-code"] = output_of("md5sum k78.cod | cut -d' ' -f1");
    m.cases["capture"].facts["default-code"].pop_back();

    Cpio c;
    std::set<std::string> libs;
    c.host_file("init", SRC + "/tests/vm/guest.sh", 0755);
    c.host_file("bin/busybox", "/bin/busybox", 0755);
    program_with_libraries(c, "bin/kbprog78c", KB_VM_PROGRAM, libs);
    program_with_libraries(c, "bin/real-keyboard", BIN + "/real-keyboard", libs);
    c.host_file("lib/modules/serio_raw.ko", module, 0644);
    c.host_file("lib/modules/evdev.ko", "/lib/modules/" + kernel + "/kernel/drivers/input/evdev.ko", 0644);
    const std::string font = "/usr/share/consolefonts/Uni2-VGA8.psf.gz";
    if (fs::exists(font)) c.host_file(font.substr(1), font, 0644);
    c.host_file("work/k78.cod", "k78.cod", 0644);
    c.file("work/capture.script", session("wait 4000\n"), 0644);
    for (const char *d : {"proc", "sys", "dev", "tmp"}) c.dir(d);
    write_file("initrd.cpio", c.finish());

    std::string monitor = work + "/monitor.sock";
    // KB_VM_CASES=capture,refused: only these cases of guest.sh (for a look at one)
    std::string cases = getenv("KB_VM_CASES") ? std::string(" kbcases=") + getenv("KB_VM_CASES") : "";
    int to_guest[2], from_guest[2];
    if (pipe(to_guest) != 0 || pipe(from_guest) != 0) return;
    pid_t qemu = fork();
    if (qemu == 0) {
        dup2(to_guest[0], 0);
        dup2(from_guest[1], 1);
        dup2(from_guest[1], 2);
        std::vector<std::string> args = {"qemu-system-x86_64", "-accel", "tcg", "-m", "1024", "-smp", "1",
                                         "-display", "none", "-vga", "none", "-nic", "none", "-serial", "stdio",
                                         "-monitor", "unix:" + monitor + ",server=on,wait=off", "-no-reboot",
                                         "-kernel", "/boot/vmlinuz-" + kernel, "-initrd", work + "/initrd.cpio",
                                         "-append", "console=ttyS0 quiet panic=-1" + cases,
                                         "-trace", "enable=ps2_write_keyboard", "-trace", "enable=pckbd_kbd_read_data",
                                         "-D", work + "/trace.log"};
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(to_guest[0]);
    close(from_guest[1]);
    int mon = connect_monitor(monitor);
    auto start = std::chrono::steady_clock::now();
    std::string pending;
    bool done = false;
    while (!done) {
        double left = MACHINE_SECONDS - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (left <= 0) {
            m.why_not = "the machine did not finish within " + std::to_string(MACHINE_SECONDS) + " s";
            break;
        }
        pollfd p{from_guest[0], POLLIN, 0};
        if (poll(&p, 1, 500) <= 0) continue;
        char b[4096];
        ssize_t n = read(from_guest[0], b, sizeof b);
        if (n <= 0) break;
        m.serial.append(b, size_t(n));
        pending.append(b, size_t(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            std::string line = pending.substr(0, nl);
            std::smatch k;
            if (std::regex_search(line, k, std::regex(R"(^@@ key ([a-z0-9-]+))")) && mon >= 0) {
                std::string cmd = "sendkey " + k[1].str() + "\n";
                if (write(mon, cmd.data(), cmd.size()) < 0) m.why_not = "the monitor went away";
            }
            if (line.rfind("@@ done", 0) == 0) done = true;
            if (line.rfind("@@ case ", 0) == 0 || line.rfind("@@ done", 0) == 0)
                printf("%6.1f s  %s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                       line.c_str() + 3);
        }
    }
    // poweroff -f ends QEMU; a machine that does not is stopped.
    int status = 0;
    for (int n = 0; n < 100 && waitpid(qemu, &status, WNOHANG) == 0; n++) usleep(100000);
    if (waitpid(qemu, &status, WNOHANG) == 0) {
        kill(qemu, SIGKILL);
        waitpid(qemu, &status, 0);
    }
    if (mon >= 0) close(mon);
    close(from_guest[0]);
    close(to_guest[1]);
    m.ran = done;
    write_file("serial.txt", m.serial);
    parse_serial(m);
    parse_trace(m, read_file("trace.log"));
}

class RealKernel : public SimTest {
protected:
    static void SetUpTestSuite() {
        static bool booted = false;
        if (booted) return;
        booted = true;
        // A scratch directory of its own, kept for the suite's life.
        std::string dir = fs::temp_directory_path() / ("kbprog-vm-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::string old = fs::current_path();
        fs::current_path(dir);
        run_machine(VM());
        fs::current_path(old);
        if (!getenv("KB_VM_KEEP")) fs::remove_all(dir);
    }
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_TRUE(VM().ran) << VM().why_not << "\n--- serial:\n" << VM().serial;
    }
    static const Case &the(const std::string &name) { return VM().cases[name]; }
};

// The bytes each way between the end of atkbd's probe before the case and the start of
// the next one: the case's own traffic, while serio_raw had the port. Case K (0 the
// first that bound the port) lies between probe K and probe K + 1 (probe 0 at boot).
std::vector<WireEvent> segment(size_t k) {
    const auto &w = VM().wire;
    std::vector<size_t> probes;
    std::vector<size_t> writes; // indices of bytes to the keyboard
    for (size_t i = 0; i < w.size(); i++)
        if (w[i].to_keyboard) writes.push_back(i);
    for (size_t j = 0; j + 1 < writes.size(); j++)
        if (w[writes[j]].byte == PROBE_FIRST && w[writes[j + 1]].byte == PROBE_SECOND) probes.push_back(j);
    if (k + 1 >= probes.size()) return {};
    size_t from = writes[probes[k] + PROBE_BYTES - 1] + 1, to = writes[probes[k + 1]];
    return std::vector<WireEvent>(w.begin() + long(from), w.begin() + long(to));
}

std::string bytes_of(const std::vector<WireEvent> &s, bool to_keyboard) {
    std::string out;
    char b[8];
    for (const auto &e : s)
        if (e.to_keyboard == to_keyboard) {
            snprintf(b, sizeof b, "%s %02X\n", to_keyboard ? "<-" : "->", e.byte);
            out += b;
        }
    return out;
}

// ---- every ending: closed before atkbd's probe, the port atkbd's, a key reaching Linux ----

struct Ending {
    const char *name;
    size_t bound; // which binding of the port it was (0 the first)
    int status;
    const char *last; // the run's last line
};
void PrintTo(const Ending &e, std::ostream *os) { *os << e.name; }

class Endings : public RealKernel, public ::testing::WithParamInterface<Ending> {};

TEST_P(Endings, CloseTheCommandBeforeAtkbdsProbeAndGiveThePortBack) {
    const Ending &e = GetParam();
    const Case &c = the(e.name);
    EXPECT_EQ(c.facts.count("started"), 0u) << "the program did not start";
    EXPECT_EQ(c.fact("status"), std::to_string(e.status)) << c.file("stderr");
    EXPECT_EQ(c.fact("last"), e.last) << c.file("stderr");
    EXPECT_EQ(c.fact("driver"), "atkbd");
    EXPECT_EQ(c.fact("typed"), "a") << "a key typed afterwards reached Linux";
    EXPECT_NE(c.file("stderr").find("serio0 given back to atkbd"), std::string::npos) << c.file("stderr");
    EXPECT_EQ(c.file("stderr").find("went away"), std::string::npos) << c.file("stderr");

    // The wire as QEMU saw it: the last bytes before atkbd's probe are the wrapper's
    // F4 and a reset the keyboard acknowledged and confirmed with its self-test.
    std::vector<WireEvent> s = segment(e.bound);
    ASSERT_GE(s.size(), 4u) << "no traffic of the case on the wire";
    std::string tail;
    size_t last_ff = s.size();
    for (size_t i = 0; i < s.size(); i++)
        if (s[i].to_keyboard && s[i].byte == 0xFF) last_ff = i;
    ASSERT_LT(last_ff, s.size()) << "no reset before atkbd's probe";
    size_t before = last_ff;
    while (before > 0 && !s[before - 1].to_keyboard) before--;
    ASSERT_GT(before, 0u);
    EXPECT_TRUE(s[before - 1].byte == 0xF4 || s[before - 1].byte == 0xFF) << "the byte before the last reset";
    std::string answers = bytes_of(std::vector<WireEvent>(s.begin() + long(last_ff) + 1, s.end()), false);
    EXPECT_EQ(bytes_of(std::vector<WireEvent>(s.begin() + long(last_ff) + 1, s.end()), true), "")
        << "bytes after the reset";
    EXPECT_EQ(answers, "-> FA\n-> AA\n") << "the reset's answers";

    // The wire log holds exactly the bytes QEMU's keyboard received, the program's and
    // the wrapper's, and the answers the kernel read, in order.
    std::string log = c.file("log");
    EXPECT_EQ(wire_log_bytes(log).empty(), false);
    std::string sent, got;
    for (const std::string &l : {wire_log_bytes(log)}) {
        std::istringstream in(l);
        for (std::string line; std::getline(in, line);) (line[0] == '<' ? sent : got) += line + "\n";
    }
    EXPECT_EQ(sent, bytes_of(s, true));
    std::string read = bytes_of(s, false);
    size_t at = 0;
    std::istringstream answers_logged(got);
    for (std::string line; std::getline(answers_logged, line);) {
        at = read.find(line + "\n", at);
        ASSERT_NE(at, std::string::npos) << "an answer in the log that the kernel never read: " << line;
        at += line.size() + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Endings,
    ::testing::Values(Ending{"batch", 0, 2, "Error code -1"}, Ending{"TERM-wrapper", 1, 2, "Program interrupted"},
                      Ending{"INT-group", 2, 2, "Program interrupted"}, Ending{"HUP-wrapper", 3, 2, "Program interrupted"},
                      // a crash or a kill -9 leaves the run's first line
                      Ending{"SEGV-program", 4, 139, "Program .....      "},
                      Ending{"KILL-program", 5, 137, "Program .....      "},
                      Ending{"second", 6, 2, "Program interrupted"}, Ending{"capture", 7, 0, ""}),
    [](const auto &info) {
        std::string n = info.param.name;
        for (char &ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

// ---- the rest ------------------------------------------------------------------------------

// Against an ordinary PS/2 keyboard, which refuses every programming command: never
// "Program OK", the failure lines and exit status 2.
TEST_F(RealKernel, TheBatchRunFailsHonestly) {
    const Case &c = the("batch");
    EXPECT_EQ(c.fact("status"), "2");
    std::string log = c.file("log");
    EXPECT_NE(wire_log_bytes(log).find("<- EC\n-> FE\n<- EC\n-> FE\n<- EC\n-> FE\n"), std::string::npos) << log;
    EXPECT_EQ(c.fact("last"), "Error code -1");
}

TEST_F(RealKernel, ASecondWrapperOrProgramIsRefusedAndTheFirstGoesOn) {
    const Case &c = the("second");
    EXPECT_TRUE(std::regex_search(c.fact("second-wrapper"),
                                  std::regex(R"(^1 real-keyboard: serio0 is in use by process [0-9]+ \(real-keyboard )")))
        << c.fact("second-wrapper");
    EXPECT_TRUE(std::regex_search(c.fact("second-program"),
                                  std::regex(R"(^1 KBPROG_KEYBOARD: /dev/\S+: in use by process [0-9]+ \(kbprog78c )")))
        << c.fact("second-program");
    EXPECT_EQ(c.fact("first-runs"), "yes");
}

TEST_F(RealKernel, CaptureByExampleStoresTheKeyTypedOnTheKeyboard) {
    const Case &c = the("capture");
    EXPECT_NE(c.fact("expected-code"), c.fact("default-code")) << "the reference capture changed nothing";
    EXPECT_EQ(c.fact("code"), c.fact("expected-code")) << c.file("stderr");
}

TEST_F(RealKernel, DevicesThatAreNoKeyboardAreRefused) {
    const Case &c = the("refused");
    const std::string NO_KEYBOARD = "; the keyboard's device is serio_raw's";
    EXPECT_EQ(c.fact("/dev/zero").rfind("1 KBPROG_KEYBOARD: /dev/zero: a memory device (zero)" + NO_KEYBOARD, 0), 0u)
        << c.fact("/dev/zero");
    EXPECT_EQ(c.fact("/dev/null").rfind("1 KBPROG_KEYBOARD: /dev/null: a memory device (null)" + NO_KEYBOARD, 0), 0u)
        << c.fact("/dev/null");
    EXPECT_EQ(c.fact("/dev/tty0").rfind("1 KBPROG_KEYBOARD: /dev/tty0: a terminal (tty0)" + NO_KEYBOARD, 0), 0u)
        << c.fact("/dev/tty0");
    EXPECT_TRUE(std::regex_search(c.fact("aux-node"),
                                  std::regex(R"(^1 KBPROG_KEYBOARD: /dev/\S+: serio_raw on a port that is no keyboard port \(i8042 AUX port\))")))
        << c.fact("aux-node");
    EXPECT_EQ(c.fact("aux-port").rfind("1 real-keyboard: serio1 is not a keyboard port (i8042 AUX port", 0), 0u)
        << c.fact("aux-port");
    EXPECT_EQ(c.fact("driver-after"), "atkbd");
}

} // namespace

int main(int argc, char **argv) {
    if (system("qemu-system-x86_64 -version > /dev/null 2>&1") != 0) {
        printf("qemu-system-x86_64 cannot run here (scripts/deps.sh installs qemu-system-x86): skipped\n");
        return SKIPPED;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
