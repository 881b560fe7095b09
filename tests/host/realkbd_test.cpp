// The real keyboard on the controller's line (KBPROG_KEYBOARD), without the hardware:
// in-process against the other end of a pty (bytes both ways, raw mode, the clock,
// the PC keyboard beside it), and the built programs against the stand-in keyboard
// (host/standin), whose runs must end exactly as the same runs against the simulated
// keyboard: exit status, lines, the keyboard's memory and the bytes on the wire.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "capture/codetables.h"
#include "link/kbdlink.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/bios.h"
#include "platform/sim/kbc_regs.h"
#include "platform/sim/machine.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/realkbd.h"
#include "platform/sim/snapshot.h"
#include "platform/sim/testapi.h"
#include "platform/sim/wallclock.h"
#include "tests/support/simfixture.h"
#include "tests/support/wirelog.h"

namespace fs = std::filesystem;
using namespace kbtest;

namespace {

const std::string BIN = KB_BINARY_DIR;

// ---- in-process: the line against the other end of a pty --------------------------------

class Line : public SimTest {
protected:
    int master = -1;
    void SetUp() override {
        SimTest::SetUp();
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        setenv("KBPROG_KEYBOARD", ptsname(master), 1);
        sim::reset_with_env({});
        ASSERT_TRUE(sim::realkbd_attached());
    }
    void TearDown() override {
        sim::power_off();
        unsetenv("KBPROG_KEYBOARD");
        sim::reset_with_env({});
        if (master >= 0) close(master);
        SimTest::TearDown();
    }
    // What the keyboard got, waiting up to a second for COUNT bytes.
    std::string keyboard_got(size_t count) {
        std::string got;
        for (int n = 0; n < 100 && got.size() < count; n++) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char b[16];
            ssize_t r = read(master, b, sizeof b);
            if (r > 0) got.append(b, size_t(r));
        }
        return got;
    }
    void keyboard_sends(const std::string &bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    static void run_ms(uint64_t ms) {
        sim::set_interrupt_flag(true);
        sim::spend(ms * sim::MS);
    }
};

TEST_F(Line, BytesForTheKeyboardGoToTheDeviceAndItsBytesComeAsTheyAre) {
    // Bytes that came before power-on are not the machine's. The byte is let reach the
    // raw terminal first: taken in while the power-off has given the terminal its own
    // mode back, it would be echoed to this side as "^^".
    keyboard_sends("\x1E");
    int slave = open(ptsname(master), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    pollfd arrived{slave, POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, 1000), 1) << "the byte never reached the terminal";
    close(slave);
    sim::reset_with_env({});
    // The program's bytes, as the controller passes them on; control characters too.
    for (uint8_t b : {0xED, 0x03, 0x0D, 0x0A, 0x11, 0x13, 0xF4}) {
        sim::port_out(sim::kbc::PORT_DATA, b);
        sim::spend(10 * sim::US);
    }
    EXPECT_EQ(keyboard_got(7), "\xED\x03\x0D\x0A\x11\x13\xF4");
    // Set 1 from the device reaches the BIOS untranslated: 'a' (set 2 would make it '2').
    keyboard_sends("\x1E\x9E");
    run_ms(30);
    EXPECT_EQ(sim::keyboard_buffer(), std::vector<uint16_t>{0x1E61});
}

TEST_F(Line, ThePcKeyboardBesideItIsStillTranslated) {
    sim::pckeyboard_press(sim::pckey_find("A"));
    run_ms(30);
    keyboard_sends("\x30\xB0"); // b, from the real keyboard
    run_ms(30);
    EXPECT_EQ(sim::keyboard_buffer(), (std::vector<uint16_t>{0x1E61, 0x3062}));
    EXPECT_EQ(keyboard_got(1), "") << "the PC keyboard's keys never go to the device";
}

TEST_F(Line, ATerminalIsRawWhileAttachedAndGivenBackAtPowerOff) {
    termios t;
    ASSERT_EQ(tcgetattr(master, &t), 0);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_iflag & (ICRNL | IXON));
    EXPECT_FALSE(t.c_oflag & OPOST);
    sim::power_off();
    ASSERT_EQ(tcgetattr(master, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON) << "the terminal's own mode back";
    EXPECT_TRUE(t.c_lflag & ECHO);
}

TEST_F(Line, MachineTimeRunsLevelWithTheWallClock) {
    auto start = std::chrono::steady_clock::now();
    uint64_t machine = sim::now();
    run_ms(300);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(sim::now() - machine, 300 * sim::MS);
    EXPECT_GE(wall, 0.29) << "machine time ran ahead of the wall clock";
    // The byte that comes in the middle of a pause is there at once, not at its end.
    keyboard_sends("\x1E");
    start = std::chrono::steady_clock::now();
    sim::set_interrupt_flag(false);
    EXPECT_TRUE(sim::wait_until([] { return (sim::port_in(sim::kbc::PORT_STATUS) & sim::kbc::STAT_OBF) != 0; },
                                2000 * sim::MS));
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(wall, 1.0);
}

// The tests' setting: a line quiet for N ms no longer holds machine time to the wall
// clock; the next byte from the keyboard makes them level again.
TEST_F(Line, AQuietLineLetsMachineTimeRunAheadUntilAByteComes) {
    setenv("KBPROG_KEYBOARD_TEST_QUIET_MS", "50", 1);
    sim::reset_with_env({});
    unsetenv("KBPROG_KEYBOARD_TEST_QUIET_MS");
    ASSERT_TRUE(sim::realkbd_attached());
    run_ms(1000);
    // level for the first 50 ms, then free: ahead unless 950 ms took nearly as long
    EXPECT_GT(sim::wallclock_lead(), 100 * int64_t(sim::MS));
    keyboard_sends("\x1E");
    run_ms(5);
    EXPECT_LT(sim::wallclock_lead(), 20 * int64_t(sim::MS)) << "level again once a byte came";
}

TEST_F(Line, ADeviceThatGoesAwayLeavesASilentLine) {
    close(master);
    master = -1;
    run_ms(5);
    EXPECT_TRUE(sim::realkbd_gone());
    sim::port_out(sim::kbc::PORT_DATA, 0xF4); // nowhere to go, and no answer
    run_ms(20);
    EXPECT_EQ(sim::port_in(sim::kbc::PORT_STATUS) & sim::kbc::STAT_OBF, 0);
}

// ---- the built programs ------------------------------------------------------------------

struct Outcome {
    int status = -1;
    std::string out, err, log, memory;
};

// Runs PROGRAM ARGS in the scratch directory with ENV: against the simulated keyboard,
// or (STANDIN, with its OPTIONS) against the stand-in over a pty. Files get PREFIX.
Outcome run(const std::string &prefix, bool standin, const std::string &env, const std::string &program,
        const std::string &args, const std::string &options = "") {
    std::string keyboard = "KBPROG_SIM_LOG=" + prefix + "wire.log KBPROG_SIM_MEMORY=" + prefix + "memory.txt ";
    std::string cmd = "env " + keyboard + env + " " + (standin ? BIN + "/standin " + options + " -- " : "") + BIN +
                      "/" + program + " " + args + " > " + prefix + "out.txt 2> " + prefix + "err.txt < /dev/null";
    Outcome r;
    r.status = run_command(cmd);
    r.out = read_file(prefix + "out.txt");
    r.err = read_file(prefix + "err.txt");
    r.log = wire_log_bytes(read_file(prefix + "wire.log"));
    r.memory = read_file(prefix + "memory.txt");
    return r;
}

// The lines of a keyboard log going one way ("<- " to the keyboard, "-> " from it).
std::string wire_direction(const std::string &log, const std::string &way) {
    std::string out;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        if (log.compare(at, way.size(), way) == 0) out += log.substr(at, end - at + 1);
        at = end + 1;
    }
    return out;
}

// A 78-key layout with key strings, null keys, key-lock positions of its own.
void write_rich_layout(const std::string &file) {
    fresh_machine(&CONFIG_K78C);
    ASSERT_EQ(READ_CODEFILE("missing.cod"), -1);
    for (int k : {4, 30}) {
        FKYCODE[k] = 0;
        KEYATRI[k] = UINT8(k + 1);
        memset(KEYSTR[k], 0, KEYSTR_CODES);
        const UINT8 codes[] = {0x12, 0x1C, 0x99, 0x9D, 0x85};
        memcpy(KEYSTR[k], codes, sizeof codes);
        KEYSTR[k][KEYSTR_INUSE] = 1;
    }
    for (int k : {7, 77}) {
        FKYCODE[k] = 0;
        KEYATRI[k] = NULLKEY_ATRI;
    }
    LKYCODE[2] = 0x1C;
    LKEYATRI[2] = 0x01;
    LKYCODE[5] = 0x7C;
    LKEYATRI[5] = 0x22;
    ASSERT_EQ(WRITE_KEY(file.c_str()), 0);
}

// KBPROG_SIM_ANSWERS that refuse key number 3 for good (at its matrix code byte, in
// all five sends: options are bytes 1..3, keys 1 and 2 bytes 4..15; a send is 0xEA,
// three tries of the matrix code and the closing 0xF4, then the 0xF4 before the reset
// and the reset).
std::string key_3_refused() {
    std::string answers;
    for (int send = 0, n = 17; send < 5; send++, n += 6 + REST_BYTES)
        for (int a = 0; a < 3; a++) answers += std::to_string(n + a) + ":FE,";
    return answers;
}

// Bytes FIRST and later unanswered, as the stand-in leaves them when it hangs up there.
std::string unanswered_from(int first) {
    std::string answers;
    for (int n = first; n < first + 200; n++) answers += std::to_string(n) + ":-,";
    return answers;
}

// A line quiet for a second no longer holds the machine to the wall clock (the
// simulated PC's setting for tests): far longer than the stand-in's answers take, even
// its self-test after a reset.
const std::string QUIET = "KBPROG_KEYBOARD_TEST_QUIET_MS=1000";

struct Case {
    const char *name;
    std::string env;     // the keyboard's variables
    std::string args;    // the program's
    int status;
    std::string line;    // the last line of the run's text
    std::string standin; // the stand-in's options
    std::string sim_env; // the simulated keyboard's variables for the same run, when not ENV
    bool timed;          // the run's bytes depend on when a stray answer comes (real time
                         // over the pty): the outcome must be the same, the bytes need not
};
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class OverThePty : public SimTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OverThePty, EndsAsAgainstTheSimulatedKeyboard) {
    const Case &c = GetParam();
    ASSERT_EQ(run_command(BIN + "/kbtool k78c defaults k78.cod > /dev/null"), 0);
    write_rich_layout("rich.cod");
    std::string before = read_file(c.args.substr(c.args.find('=') + 1));
    Outcome sim = run("sim-", false, c.sim_env.empty() ? c.env : c.sim_env, "kbprog78c", c.args);
    Outcome pty = run("pty-", true, c.env, "kbprog78c", c.args, c.standin);
    EXPECT_EQ(sim.status, c.status) << sim.out << sim.err;
    std::string last = sim.out.substr(sim.out.rfind('\n', sim.out.size() - 2) + 1);
    EXPECT_EQ(last, c.line + "\n") << "the run against the simulated keyboard";

    EXPECT_EQ(pty.status, sim.status) << pty.err;
    if (c.timed) { // whether the layout went twice depends on when the stray answer came
        EXPECT_EQ(pty.out.substr(pty.out.rfind('\n', pty.out.size() - 2) + 1), last) << pty.out;
    } else {
        EXPECT_EQ(pty.out, sim.out);
    }
    EXPECT_EQ(pty.memory, sim.memory);
    if (c.status == 0) {
        EXPECT_NE(sim.memory, "");
    }
    if (c.standin.empty()) {
        // The same bytes each way (a stray answer may fall before or after the next byte).
        if (!c.timed) {
            EXPECT_EQ(wire_direction(pty.log, "<- "), wire_direction(sim.log, "<- "));
            EXPECT_EQ(wire_direction(pty.log, "-> "), wire_direction(sim.log, "-> "));
        }
        EXPECT_EQ(pty.err, sim.err);
    } else {
        EXPECT_NE(pty.err.find("the keyboard went away"), std::string::npos) << pty.err;
    }
    EXPECT_EQ(read_file(c.args.substr(c.args.find('=') + 1)), before) << "the code file untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Batch, OverThePty,
    ::testing::Values(Case{"default_layout", "", "-PROGRAM=k78.cod", 0, "Program OK      ", "", "", false},
                      Case{"strings_nulls_locks_options", "", "-repeat -noclick -delay=244 -PROGRAM=rich.cod", 0,
                           "Program OK      ", "", "", false},
                      // a burst: key 1's code byte and close refused three times each, then the reset
                      Case{"burst_in_key_1", "KBPROG_SIM_ANSWERS=7:FE,8:FE,9:FE,10:FE,11:FE,12:FE,13:FE",
                           "-PROGRAM=k78.cod", 0, "Program OK      ", "", "", false},
                      // a stray second FA: when it comes decides whether the layout goes twice
                      Case{"stray_second_ack", "KBPROG_SIM_ANSWERS=5:FA+FA", "-PROGRAM=k78.cod", 0, "Program OK      ", "", "", true},
                      Case{"key_3_refused_for_good", "KBPROG_SIM_ANSWERS=" + key_3_refused(), "-PROGRAM=k78.cod", 2,
                           "Error code -2", "", "", false},
                      // the time-outs of a keyboard that never answers (or has gone) in
                      // machine time once the line has been quiet for a second
                      Case{"silent", "KBPROG_SIM_KEYBOARD=silent " + QUIET, "-PROGRAM=rich.cod", 2, "Error code -1", "", "", false},
                      // gone in key-lock position 1, at its code byte
                      Case{"device_gone", QUIET, "-PROGRAM=k78.cod", 2, "Error code -3", "--hang-up-after 480",
                           "KBPROG_SIM_ANSWERS=" + unanswered_from(480), false}),
    [](const auto &info) { return std::string(info.param.name); });

class BuiltProgram : public SimTest {};

// A PATH that is no keyboard: a message and exit status 1 before anything is sent, and
// nothing written anywhere.
TEST_F(BuiltProgram, AKeyboardPathThatIsNoKeyboardEndsTheRunAtOnce) {
    ASSERT_EQ(run_command(BIN + "/kbtool k78c defaults k78.cod > /dev/null"), 0);
    std::string code = read_file("k78.cod");
    fs::create_directory("folder");
    write_file("plain.txt", "a file\n");
    const std::string NO_KEYBOARD = "; the keyboard's device is serio_raw's on the keyboard port (such as "
                                    "/dev/serio_raw0, made by real-keyboard) or, in tests, a pseudo-terminal";
    struct {
        std::string path, says;
    } cases[] = {{"missing", "No such file or directory"},
                 {"folder", "Is a directory"},
                 {"plain.txt", "not a character device (the keyboard's device, such as /dev/serio_raw0)"},
                 // a device that never runs dry, one that swallows everything, a console
                 {"/dev/zero", "a memory device (zero)" + NO_KEYBOARD},
                 {"/dev/null", "a memory device (null)" + NO_KEYBOARD},
                 {"/dev/tty0", "a terminal (tty0)" + NO_KEYBOARD},
                 {"/dev/ptmx", "a terminal (ptmx)" + NO_KEYBOARD}};
    for (const auto &c : cases) {
        if (c.path[0] == '/' && !fs::exists(c.path)) continue; // a machine without a console
        for (const std::string args : {"-PROGRAM=k78.cod", ""}) {
            SCOPED_TRACE(c.path + " " + args);
            // at once: "timeout" would end a run that spins or waits with 124
            int status = run_command("env KBPROG_KEYBOARD=" + c.path + " timeout 10 " + BIN + "/kbprog78c " + args +
                                     " > out.txt 2> err.txt < /dev/null");
            EXPECT_EQ(status, 1);
            EXPECT_EQ(read_file("err.txt"), "KBPROG_KEYBOARD: " + c.path + ": " + c.says + "\n");
            EXPECT_EQ(read_file("out.txt"), "") << "the program did not start";
        }
    }
    EXPECT_EQ(read_file("plain.txt"), "a file\n");
    EXPECT_EQ(read_file("k78.cod"), code);
}

// ---- a run stopped by a signal, the wire log, two programs on one line -------------------

// The lines of a wire log (platform/sim/wirelog.h) that are not in its form, and whether
// its times go forward; the time of the first note holding NOTE and of the last byte.
struct LogCheck {
    std::vector<std::string> bad;
    bool forward = true;
    double note_ms = -1, last_ms = -1;
};
LogCheck check_log(const std::string &log, const std::string &note) {
    static const std::regex byte_line(R"( {0,9}[0-9]+\.[0-9]{3} (<-|->) [0-9A-F]{2})");
    static const std::regex note_line(R"(# {0,9}[0-9]+\.[0-9]{3} .+)");
    LogCheck c;
    std::istringstream in(log);
    std::string line;
    for (int n = 0; std::getline(in, line); n++) {
        if (n < 3) { // the heading
            if (line.rfind("# ", 0) != 0) c.bad.push_back(line);
            continue;
        }
        bool is_byte = std::regex_match(line, byte_line) && line.size() == 16;
        if (!is_byte && !std::regex_match(line, note_line)) {
            c.bad.push_back(line);
            continue;
        }
        double ms = std::stod(line.substr(is_byte ? 0 : 2, 10));
        if (is_byte) {
            if (ms < c.last_ms) c.forward = false;
            c.last_ms = ms;
        } else if (c.note_ms < 0 && line.find(note) != std::string::npos) {
            c.note_ms = ms;
        }
    }
    return c;
}

bool starts_with(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

struct Stop {
    const char *name;
    int byte;         // the byte at whose arrival the stand-in sends the signal
    const char *sig;
};
void PrintTo(const Stop &c, std::ostream *os) { *os << c.name; }

class Stopped : public SimTest, public ::testing::WithParamInterface<Stop> {};

// The run ends at a command boundary: "Program interrupted", exit status 2, within 2 s
// of machine time after the signal; the keyboard at rest, and atkbd's probe after the
// end changes nothing in it. The program's wire log is in its form and holds every byte
// the stand-in's keyboard saw, each way, in order.
TEST_P(Stopped, EndsAtACommandBoundary) {
    const Stop &c = GetParam();
    write_rich_layout("rich.cod");
    int status = run_command("env KBPROG_SIM_LOG=kbd.log KBPROG_KEYBOARD_LOG=pc.log " + BIN + "/standin --then-atkbd --signal " +
                             std::to_string(c.byte) + ":" + c.sig + " -- " + BIN +
                             "/kbprog78c -delay=244 -PROGRAM=rich.cod > out.txt 2> err.txt < /dev/null");
    std::string out = read_file("out.txt"), err = read_file("err.txt");
    EXPECT_EQ(status, 2) << err;
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "Program interrupted\n") << out;
    EXPECT_NE(err.find("kbprog (simulated PC): stopped by signal "), std::string::npos) << err;
    EXPECT_NE(err.find("standin: at PROGRAM's end the keyboard was at rest; atkbd's probe changed nothing"),
              std::string::npos)
        << err;

    std::string pc = read_file("pc.log"), kbd = read_file("kbd.log");
    EXPECT_TRUE(starts_with(pc, "# kbprog keyboard wire: the keyboard on /dev/pts/")) << pc.substr(0, 200);
    LogCheck log = check_log(pc, "asked to stop by signal");
    EXPECT_TRUE(log.bad.empty()) << "not in the log's form: " << (log.bad.empty() ? "" : log.bad[0]);
    EXPECT_TRUE(log.forward) << "the times go back";
    ASSERT_GE(log.note_ms, 0) << "the stop is not noted";
    EXPECT_LT(log.last_ms - log.note_ms, 2000.0) << "machine time from the signal to the run's last byte";
    // The stand-in's keyboard saw the same bytes, then atkbd's probe and its answers.
    std::string sent = wire_direction(wire_log_bytes(pc), "<- "), got = wire_direction(wire_log_bytes(pc), "-> ");
    EXPECT_GT(sent.size(), 0u);
    EXPECT_TRUE(starts_with(wire_direction(wire_log_bytes(kbd), "<- "), sent));
    EXPECT_TRUE(starts_with(wire_direction(wire_log_bytes(kbd), "-> "), got));
    EXPECT_EQ(wire_direction(wire_log_bytes(kbd), "<- ").substr(sent.size()),
              "<- F2\n<- F5\n<- ED\n<- 00\n<- F3\n<- 00\n<- F4\n");
}

// Bytes of the rich layout's run: options 1..3, key 1 4..9, key 5 (a key string) 28..33
// and its string 34..43, key-lock positions from 498.
INSTANTIATE_TEST_SUITE_P(
    Signals, Stopped,
    ::testing::Values(Stop{"TERM_in_the_options", 2, "TERM"}, Stop{"INT_after_a_keys_EA", 4, "INT"},
                      Stop{"HUP_at_a_keys_code", 7, "HUP"}, Stop{"TERM_after_a_key", 9, "TERM"},
                      Stop{"INT_in_a_string_key", 30, "INT"}, Stop{"TERM_after_a_strings_E8", 36, "TERM"},
                      Stop{"HUP_in_a_string", 39, "HUP"}, Stop{"TERM_at_a_strings_zero", 42, "TERM"},
                      Stop{"INT_among_the_keys", 250, "INT"}, Stop{"HUP_in_the_delay_record", 492, "HUP"},
                      Stop{"TERM_in_a_lock_position", 505, "TERM"}),
    [](const auto &info) { return std::string(info.param.name); });

// A second program on a line that a run holds is refused at once, naming the holder,
// and the run goes on undisturbed.
TEST_F(BuiltProgram, ASecondProgramOnTheLineIsRefusedAndTheFirstGoesOn) {
    ASSERT_EQ(run_command(BIN + "/kbtool k78c defaults k78.cod > /dev/null"), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        execl("/bin/sh", "sh", "-c",
              ("exec env KBPROG_SIM_KEYBOARD=silent KBPROG_SIM_LOG=kbd.log " + BIN +
               "/standin -- sh -c 'echo $KBPROG_KEYBOARD > line.txt; exec env KBPROG_KEYBOARD_LOG=pc.log " + BIN +
               "/kbprog78c -PROGRAM=k78.cod' > first.out 2> first.err < /dev/null")
                  .c_str(),
              (char *)nullptr);
        _exit(127);
    }
    std::string line;
    for (int n = 0; n < 200 && read_file("pc.log").find("<- EC") == std::string::npos; n++) usleep(20000);
    line = read_file("line.txt");
    ASSERT_FALSE(line.empty());
    line.pop_back();
    int status = run_command("env KBPROG_KEYBOARD=" + line + " timeout 10 " + BIN +
                             "/kbprog78c -PROGRAM=k78.cod > second.out 2> second.err < /dev/null");
    std::string err = read_file("second.err");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read_file("second.out"), "");
    std::smatch holder;
    ASSERT_TRUE(std::regex_search(err, holder,
                                  std::regex("^KBPROG_KEYBOARD: " + line + ": in use by process ([0-9]+) \\(" + BIN +
                                             "/kbprog78c -PROGRAM=k78.cod\\); one program at a time\n$")))
        << err;
    // The first run still runs, and ends as asked: the second took nothing from it.
    kill(pid_t(std::stol(holder[1])), SIGTERM);
    int first_status = 0;
    waitpid(first, &first_status, 0);
    EXPECT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 2) << read_file("first.err");
    std::string out = read_file("first.out");
    EXPECT_NE(out.find("Program interrupted"), std::string::npos) << out;
    EXPECT_EQ(read_file("first.err").find("went away"), std::string::npos) << read_file("first.err");
    EXPECT_EQ(wire_direction(wire_log_bytes(read_file("pc.log")), "<- "),
              wire_direction(wire_log_bytes(read_file("kbd.log")), "<- "))
        << "the first run's bytes, and only they, reached the keyboard";
}

// The editor asked to stop while it waits for a key: switched off there, nothing
// written, ended as killed by the signal.
TEST_F(BuiltProgram, TheEditorStoppedAtItsKeyWaitWritesNothing) {
    ASSERT_EQ(run_command(BIN + "/kbtool k78c defaults k78.cod > /dev/null"), 0);
    std::string code = read_file("k78.cod");
    // a change to key number 1 (ALT-N makes it a null key), then a long wait for a key
    write_file("session.script", "wait 300\npress Space\npress LAlt+U\npress Enter\npress LAlt+N\nsnap changed\nwait 60000\npress LAlt+X\n");
    pid_t run = fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        execl("/bin/sh", "sh", "-c",
              ("exec env KBPROG_SIM_SCRIPT=session.script KBPROG_KEYBOARD_LOG=pc.log " + BIN + "/standin -- " + BIN +
               "/kbprog78c > out.txt 2> err.txt < /dev/null")
                  .c_str(),
              (char *)nullptr);
        _exit(127);
    }
    for (int n = 0; n < 500 && !file_exists("changed.png"); n++) usleep(20000);
    ASSERT_TRUE(file_exists("changed.png"));
    usleep(200000);
    kill(run, SIGTERM); // the stand-in passes it on
    int status = 0;
    waitpid(run, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << read_file("err.txt");
    EXPECT_NE(read_file("err.txt").find("kbprog (simulated PC): stopped by signal 15"), std::string::npos)
        << read_file("err.txt");
    EXPECT_EQ(read_file("k78.cod"), code) << "nothing saved";
    for (const auto &e : fs::directory_iterator("."))
        EXPECT_TRUE(e.path().filename() == "k78.cod" || e.path().extension() == ".txt" ||
                    e.path().extension() == ".log" || e.path().extension() == ".png" ||
                    e.path().filename() == "session.script")
            << "written: " << e.path();
}

// ---- an editor session: programming, a capture and the key-lock test over the pty ----------

bool same_screen(const std::string &a, const std::string &b) {
    sim::Screen x, y;
    return sim::read_png(a, x) && sim::read_png(b, y) && x.width == y.width && x.height == y.height && x.rgb == y.rgb;
}

// The session's input script; KEY and LOCKS are the matrix key and the six lock turns
// (the simulated keyboard's, in the script) or the waits during which the stand-in
// does them.
std::string session(const std::string &key, const std::string &locks) {
    return "wait 300\npress Space\n"
           "press LAlt+P\n"                      // program the keyboard
           "press LAlt+U\npress Enter\nsnap press\n" + // Function redefine of key number 1
           key + "snap defined\npress Esc\n"
           "press LAlt+Y\nsnap locktest\n" +     // the key-lock test
           locks + "snap finish\npress Space\n"
           "press LAlt+S\npress LAlt+X\n";
}

TEST_F(BuiltProgram, AnEditorSessionProgramsCapturesAndTestsTheKeyboardOnThePty) {
    USE_CONFIG(&CONFIG_K78C);
    char key10[8];
    snprintf(key10, sizeof key10, "%02X", KBCFG->MATRIXTBL[9] & 0x7F);
    std::string locks;
    for (int p = 1; p <= 6; p++) locks += "lock " + std::to_string(p) + "\n";

    fs::create_directories("sim/snaps");
    write_file("sim/session.script", session("matrix 10\n", locks));
    int status = run_command("cd sim && env KBPROG_SIM_SCRIPT=session.script KBPROG_SIM_SNAPDIR=snaps " + BIN +
                             "/kbprog78c > out.txt 2> err.txt < /dev/null");
    ASSERT_EQ(status, 0) << read_file("sim/err.txt");

    // Over the pty the stand-in presses matrix key 10 once the capture asks for it,
    // and turns the lock once the test runs, 150 ms a turn; the script waits meanwhile.
    fs::create_directories("pty/snaps");
    write_file("pty/session.script", session("wait 1500\n", "wait 2000\n"));
    std::string keys = "seen snaps/press.png\nmatrix " + std::string(key10) + "\nseen snaps/locktest.png\n";
    for (int p = 1; p <= 6; p++) keys += std::string(p > 1 ? "wait 150\n" : "") + "lock " + std::to_string(p) + "\n";
    write_file("pty/keys.txt", keys);
    status = run_command("cd pty && env KBPROG_SIM_SCRIPT=session.script KBPROG_SIM_SNAPDIR=snaps KBPROG_SIM_MEMORY=memory.txt " +
                         BIN + "/standin --keys keys.txt -- " + BIN + "/kbprog78c > out.txt 2> err.txt < /dev/null");
    ASSERT_EQ(status, 0) << read_file("pty/err.txt");

    std::string saved = read_file("pty/k78.cod");
    EXPECT_EQ(saved, read_file("sim/k78.cod")) << "the capture stored what the simulated keyboard's stores";
    ASSERT_EQ(run_command(BIN + "/kbtool k78c defaults default.cod > /dev/null"), 0);
    EXPECT_NE(saved, read_file("default.cod")) << "key number 1 took key number 10's definition";
    for (const char *snap : {"press", "defined", "locktest", "finish"})
        EXPECT_TRUE(same_screen(std::string("sim/snaps/") + snap + ".png", std::string("pty/snaps/") + snap + ".png"))
            << snap;
    EXPECT_FALSE(same_screen("pty/snaps/locktest.png", "pty/snaps/finish.png")) << "the six positions marked";
    EXPECT_NE(read_file("pty/memory.txt").find("lock 6 "), std::string::npos) << "programmed with ALT-P";
}

} // namespace
