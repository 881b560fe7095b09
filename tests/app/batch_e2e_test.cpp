// The built kbprog128c on the batch road, as a user runs it: a code file made with
// kbtool, the keyboard steered by KBPROG_SIM_* variables, and what the run leaves:
// exit status, standard output, the byte log and the keyboard's memory dump. And the
// start of the editor's road: a code file named on the command line, no display.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/simfixture.h"
#include "tests/support/wirelog.h"

using namespace kbtest;

namespace {

// Drives the built program from outside, through the shell, and judges it by the files a run
// leaves in the current directory. The fixture first has kbtool write k128.cod there; each test
// then passes simulator variables and arguments to kbprog(), which returns the exit status and the
// files' text as one Result. The log holds one line per byte, "<- " for a byte sent to the
// keyboard and "-> " for its answer, so tests can count lines or cut out fixed lengths. Nothing is
// shared with the program but those files, the environment and the command line.
const std::string BIN = KB_BINARY_DIR;

struct Result {
    int status;
    std::string out, log, memory;
};

// Runs kbprog128c in the scratch directory with ENV (shell assignments) and ARGS.
Result kbprog(const std::string &env, const std::string &args) {
    std::string cmd = "env " + env + " KBPROG_SIM_LOG=wire.log KBPROG_SIM_MEMORY=memory.txt " + BIN +
                      "/kbprog128c " + args + " > out.txt 2> err.txt < /dev/null";
    Result r;
    r.status = run_command(cmd);
    r.out = read_file("out.txt");
    r.log = wire_log_bytes(read_file("wire.log"));
    r.memory = read_file("memory.txt");
    return r;
}

class Batch : public SimTest {
protected:
    // The base set-up must come first, because k128.cod is written under a relative name and has
    // to land in the directory the test will run in. If kbtool fails, the ASSERT keeps googletest
    // from running the test body.
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(std::system((BIN + "/kbtool k128c defaults k128.cod > /dev/null").c_str()), 0);
    }
};

// Counts a last line without a newline too, and gives 0 for empty text. Where fewer characters
// than the prefix remain, compare() sees a shorter string and finds no match.
int lines_starting(const std::string &text, const std::string &prefix) {
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0) n++;
        at = end + 1;
    }
    return n;
}

TEST_F(Batch, DefaultLayoutProgramsTheKeyboard) {
    Result r = kbprog("", "-PROGRAM=k128.cod");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Program OK      "), std::string::npos) << r.out;
    // Every log line is 6 characters long, so 36 characters are the first three sent bytes with
    // their answers, and the next 30 are five more lines.
    EXPECT_EQ(r.log.substr(0, 36), "<- EC\n-> FA\n<- 0A\n-> FA\n<- F4\n-> FA\n");
    EXPECT_EQ(r.log.substr(36, 30), "<- EA\n-> FA\n<- 00\n-> FA\n<- E9\n");
    // Each sent byte has one answer, except the closing FF, which gets both FA and AA; that makes
    // the answers one more than the bytes sent.
    EXPECT_EQ(lines_starting(r.log, "<- "), lines_starting(r.log, "-> ") - 1); // and the self-test's AA
    EXPECT_EQ(r.log.substr(r.log.size() - 18), "<- FF\n-> FA\n-> AA\n");
    // The first line takes 11 characters and the second 13, hence 24.
    EXPECT_EQ(r.memory.substr(0, 24), "options 0A\nkey 00 76 00\n");
    EXPECT_EQ(lines_starting(r.memory, "key "), 128);
    EXPECT_EQ(lines_starting(r.memory, "delay 01"), 1);
    EXPECT_EQ(lines_starting(r.memory, "lock "), 6);
    EXPECT_EQ(lines_starting(r.memory, "string "), 0);
}

struct OptionRun {
    const char *name;
    const char *args;
    const char *memory_line;
};
void PrintTo(const OptionRun &c, std::ostream *os) { *os << c.name; }

// Deriving from Batch gives every option case its own freshly made k128.cod.
class BatchOptions : public Batch, public ::testing::WithParamInterface<OptionRun> {};

// The line is looked for anywhere in the dump, so the delay cases begin with a newline to match
// only at the start of a line. Only the low byte of the delay arrives: 300 is 0x12C and shows as
// 2C, -1 shows as FF.
TEST_P(BatchOptions, ReachTheKeyboard) {
    const OptionRun &c = GetParam();
    Result r = kbprog("", c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.memory.find(c.memory_line), std::string::npos) << r.memory;
}

INSTANTIATE_TEST_SUITE_P(
    App, BatchOptions,
    ::testing::Values(OptionRun{"all_four", "-repeat -noclick -NOKB -MODEKEY -PROGRAM=k128.cod", "options 11\n"},
                      OptionRun{"delay_300", "-delay=300 -PROGRAM=k128.cod", "\ndelay 2C\n"},
                      OptionRun{"delay_minus_1", "-delay=-1 -PROGRAM=k128.cod", "\ndelay FF\n"},
                      OptionRun{"delay_7x", "-delay=7x -PROGRAM=k128.cod", "\ndelay 07\n"},
                      OptionRun{"after_batch_ignored", "-PROGRAM=k128.cod -repeat", "options 0A\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Batch, SilentKeyboardFailsWithStatus2) {
    Result r = kbprog("KBPROG_SIM_KEYBOARD=silent", "-PROGRAM=k128.cod");
    EXPECT_EQ(r.status, 2);
    // the options fail, and with no reset confirmed nothing more is sent
    size_t stopped = r.out.find("Options error\nKeyboard not reset: the rest not sent\n");
    ASSERT_NE(stopped, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Error code -1", stopped), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Program OK"), std::string::npos);
    EXPECT_EQ(lines_starting(r.log, "-> "), 0);
    EXPECT_GT(lines_starting(r.log, "<- "), 0);
    EXPECT_EQ(r.memory, "");
}

TEST_F(Batch, ResendingKeyboardFailsWithStatus2) {
    Result r = kbprog("KBPROG_SIM_KEYBOARD=resend", "-PROGRAM=k128.cod");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("Error code -1"), std::string::npos) << r.out;
    // As many FE answers as bytes sent: the keyboard refused every one, retries included.
    EXPECT_EQ(lines_starting(r.log, "-> FE"), lines_starting(r.log, "<- "));
    EXPECT_EQ(r.memory, "");
}

// The answers before the fifth go to EC, 0A, F4 and EA, so the FE falls on the 00 after EA. The
// log must show that 00 alone sent again, without a second EA, and the key's entry must come out
// as in an undisturbed run.
TEST_F(Batch, SingleResendIsCarried) {
    Result r = kbprog("KBPROG_SIM_ANSWERS=5:FE", "-PROGRAM=k128.cod");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.log.substr(36, 36), "<- EA\n-> FA\n<- 00\n-> FE\n<- 00\n-> FA\n");
    EXPECT_NE(r.memory.find("key 00 76 00\n"), std::string::npos);
}

TEST_F(Batch, MissingFileExitsWithStatus1) {
    Result r = kbprog("", "-PROGRAM=nofile.cod");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "File nofile.cod not found in program procedure\n");
    EXPECT_EQ(r.log, "");
    EXPECT_EQ(r.memory, "");
    // An empty name is still a batch run: it ends with the same status, and the message has two
    // blanks where the name would stand.
    r = kbprog("", "-PROGRAM=");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "File  not found in program procedure\n");
}


// ---- the usage -------------------------------------------------------------------------

// Each form prints the same usage and ends with status 0, without the editor (which
// would wait for keys on the display) and with nothing sent to the keyboard; a form
// after -PROGRAM= is not read.
TEST_F(Batch, EachUsageFormPrintsTheUsageAndEndsWithStatus0) {
    std::string usage;
    for (const char *args : {"--help", "--HELP", "'-?'", "'/?'", "-repeat --help -PROGRAM=k128.cod"}) {
        SCOPED_TRACE(args);
        Result r = kbprog("KBPROG_SIM_DISPLAY=vga", args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.log, "") << "the keyboard was used";
        if (usage.empty()) usage = r.out;
        EXPECT_EQ(r.out, usage);
    }
    EXPECT_EQ(usage.substr(0, usage.find('\n')), "128 Tavrello , Version 5.10C");
    for (const char *option : {"-PROGRAM=FILE", "-extkb=NAME", "-delay=N", "-repeat", "-noclick", "-NOKB", "-MODEKEY"})
        EXPECT_EQ(lines_starting(usage, std::string("  ") + option + " "), 1) << option;
    EXPECT_NE(usage.find("Exit status with -PROGRAM=: 0 Program OK; 1 FILE cannot be read or is no code\n"
                         "file of this build; 2 a part of the layout did not reach the keyboard.\n"),
              std::string::npos)
        << usage;
    EXPECT_NE(usage.find("exit status 3 when there is no graphics screen"), std::string::npos) << usage;
    EXPECT_NE(usage.find("else k128.cod"), std::string::npos) << usage;
    size_t longest = 0, at = 0;
    while (at < usage.size()) {
        size_t end = usage.find('\n', at);
        longest = std::max(longest, end - at);
        at = end + 1;
    }
    EXPECT_LE(longest, 79u) << "a line wider than the DOS screen";

    Result batch = kbprog("", "-PROGRAM=k128.cod --help");
    EXPECT_EQ(batch.status, 0);
    EXPECT_NE(batch.out.find("Program OK      "), std::string::npos) << batch.out;
}

// ---- the editor's road: the code file named, no display ----------------------------

// An edit saved (key number 5 made a null key, ALT-S, ALT-X) goes to the file the
// first argument without a leading '-' names, whatever the options around it; with
// -PROGRAM= that argument is not looked at, and a name too long for FILENAME is
// refused before the editor starts.
TEST_F(Batch, TheEditorSavesTheFileNamedOnTheCommandLine) {
    write_file("edit.script", "press Space\npress LAlt+N\ntype 5\npress Enter\npress Esc\npress LAlt+S\npress LAlt+X\n");
    const std::string defaults = read_file("k128.cod");
    const std::string long_name(80, 'n');
    const struct {
        const char *args;
        int status;
        const char *saved; // the file written, "" none
        std::string out;   // in standard output (its lines joined)
    } cases[] = {
        {"ed.cod", 0, "ed.cod", ""},
        {"-repeat ed.cod other.cod -Repeat", 0, "ed.cod", ""},
        {"ed.cod -PROGRAM=k128.cod", 0, "", "Program OK"},
        {long_name.c_str(), 1, "", "File name " + long_name + " too long (at most 79 characters)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        for (const char *f : {"ed.cod", "other.cod"}) std::remove(f);
        Result r = kbprog("KBPROG_SIM_SCRIPT=edit.script", c.args);
        EXPECT_EQ(r.status, c.status) << read_file("err.txt");
        std::string out = r.out;
        out.erase(std::remove(out.begin(), out.end(), '\n'), out.end()); // (the text screen wraps)
        EXPECT_NE(out.find(c.out), std::string::npos) << r.out;
        EXPECT_EQ(read_file("k128.cod"), defaults) << "the default code file was written";
        EXPECT_FALSE(file_exists("other.cod"));
        if (*c.saved) {
            std::string saved = read_file(c.saved);
            EXPECT_EQ(saved.size(), defaults.size());
            EXPECT_NE(saved, defaults) << "the edit is not in it";
        } else {
            EXPECT_FALSE(file_exists("ed.cod"));
        }
    }
}

// Without a display nobody can type to the editor: one line on stderr, what is missing
// and how to run without a display, status 3 (as without a display adapter), within
// the run's time-out; the batch road needs no display.
TEST_F(Batch, WithoutADisplayTheEditorSaysSoAndEnds) {
    const std::string unset = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u KBPROG_SIM_SCRIPT";
    for (const char *display : {"", "DISPLAY=:4711"}) { // none, and one with no server behind it
        SCOPED_TRACE(display);
        int status = run_command("env " + unset + " " + display + " timeout 60 " + BIN +
                                 "/kbprog128c > out.txt 2> err.txt < /dev/null");
        EXPECT_EQ(status, 3);
        std::string err = read_file("err.txt"), line = err.substr(err.rfind('\n', err.size() - 2) + 1);
        EXPECT_EQ(line.rfind("kbprog128c: no window for the editor: ", 0), 0u) << err;
        EXPECT_NE(line.find(" (without a display: -PROGRAM=FILE programs the keyboard, KBPROG_SIM_SCRIPT=FILE runs "
                            "the editor from an input script)\n"),
                  std::string::npos)
            << err;
        if (!*display) {
            EXPECT_EQ(err, line) << "one line";
            EXPECT_NE(line.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos);
        }
    }
    EXPECT_EQ(run_command("env " + unset + " timeout 60 " + BIN + "/kbprog128c -PROGRAM=k128.cod > out.txt"), 0);
}

} // namespace
