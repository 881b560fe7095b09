// Input scripts: parsing, what reaches the controller and when, matrix keys and the
// key lock, snapshots, the end of a used-up script, and whole runs of a small probe
// program under KBPROG_SIM_SCRIPT.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "model/config.h"
#include "platform/pc.h"
#include "platform/sim/bios.h"
#include "platform/sim/machine.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/script.h"
#include "platform/sim/snapshot.h"
#include "screen/draw.h"
#include "tests/support/keyfeed.h"
#include "tests/support/simfixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
const auto hex = kbtest::hex_text;

// ---- parsing -----------------------------------------------------------------------------

TEST(ScriptParse, RefusesWithTheLineNumber) {
    const struct { const char *text, *error; } cases[] = {
        {"press A\n\nfrobnicate 3\n", "line 3: unknown command 'frobnicate'"},
        {"press LAlt+Foo\n", "line 1: unknown key name 'Foo'"},
        {"# c\ndown a\n", "line 2: unknown key name 'a'"},
        {"up\n", "line 1: 'up' takes one argument"},
        {"press A B\n", "line 1: 'press' takes one argument"},
        {"press A+\n", "line 1: unknown key name ''"},
        {"wait -5\n", "line 1: 'wait' needs milliseconds"},
        {"wait 1x\n", "line 1: 'wait' needs milliseconds"},
        {"matrix 0\n", "line 1: 'matrix' needs a key number 1..128"},
        {"matrix 129\n", "line 1: 'matrix' needs a key number 1..128"},
        {"lock 7\n", "line 1: 'lock' needs a position 1..6"},
        {"snap ../x\n", "line 1: 'snap' needs a plain file name"},
        {"type caf\xc3\xa9\n", "line 1: cannot type the character 0xC3"},
        {"Press A\n", "line 1: unknown command 'Press'"},
    };
    for (const auto &c : cases) {
        std::vector<sim::ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(sim::script_parse(c.text, &steps, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

std::string steps_text(const std::vector<sim::ScriptStep> &steps) {
    std::string s;
    for (const auto &st : steps) {
        if (!s.empty()) s += ' ';
        switch (st.kind) {
        case sim::ScriptStep::Down: s += "+" + std::string(sim::pckey_name(st.value)); break;
        case sim::ScriptStep::Up: s += "-" + std::string(sim::pckey_name(st.value)); break;
        case sim::ScriptStep::MatrixDown: s += "m+" + std::to_string(st.value); break;
        case sim::ScriptStep::MatrixUp: s += "m-" + std::to_string(st.value); break;
        case sim::ScriptStep::Lock: s += "lock" + std::to_string(st.value); break;
        case sim::ScriptStep::Wait: s += "wait" + std::to_string(st.value); break;
        case sim::ScriptStep::Snap: s += "snap:" + st.name; break;
        }
        s += "@" + std::to_string(st.line);
    }
    return s;
}

TEST(ScriptParse, CommandsBecomeKeyEvents) {
    // A chord goes down in the order written and comes up in reverse. Typing presses and releases
    // Shift separately for each shifted character, so "B!" holds it twice. A # starts a comment
    // after press, but within the text of type it is a character, Shift+3 here.
    const struct { const char *text, *steps; } cases[] = {
        {"press LAlt+F\n", "+LAlt@1 +F@1 -F@1 -LAlt@1"},
        {"press LCtrl+LAlt+Del  # the three\n", "+LCtrl@1 +LAlt@1 +Del@1 -Del@1 -LAlt@1 -LCtrl@1"},
        {"  # only a comment\r\ndown RShift\r\nup RShift\r\n", "+RShift@2 -RShift@3"},
        {"type aB!\n", "+A@1 -A@1 +LShift@1 +B@1 -B@1 -LShift@1 +LShift@1 +1@1 -1@1 -LShift@1"},
        {"type a#b c\n", "+A@1 -A@1 +LShift@1 +3@1 -3@1 -LShift@1 +B@1 -B@1 +Space@1 -Space@1 +C@1 -C@1"},
        {"type\n", ""},
        {"wait 250\nmatrix 17\nlock 6\nsnap grid-1\n", "wait250@1 m+17@2 m-17@2 lock6@3 snap:grid-1@4"},
    };
    for (const auto &c : cases) {
        std::vector<sim::ScriptStep> steps;
        std::string error;
        // A failed parse stops the test here, as comparing its steps would say nothing; the
        // refusal cases above go on to the next one instead.
        ASSERT_TRUE(sim::script_parse(c.text, &steps, &error)) << c.text << ": " << error;
        EXPECT_EQ(steps_text(steps), c.steps) << c.text;
    }
}

// ---- running -------------------------------------------------------------------------------

// What the controller delivered to vector 9, with the machine time of each byte.
struct Delivered {
    uint8_t byte;
    // Nanoseconds of machine time, taken when the interrupt handler read the byte.
    uint64_t at;
};
// At namespace scope because the interrupt handler is a plain function that can capture nothing.
// It outlives a test, so SetUp empties it.
std::vector<Delivered> delivered;

// Stands in for the BIOS handler and does not call it, so while it is hooked no keystrokes reach
// the BIOS buffer and poll returns no words. The 0x20 written to port 0x20 ends the interrupt;
// without it the next keyboard byte would not be let through.
void recording_isr() {
    delivered.push_back({INPORTB(0x60), sim::now()});
    OUTPORTB(0x20, 0x20);
}

// Runs a script inside the test process. A script moves only when the program asks for input, so a
// test calls start and then asks, through poll or directly, and compares script_events (what the
// keyboard sent) with the delivered bytes or the words read.
class ScriptRun : public kbtest::SimTest {
protected:
    void SetUp() override {
        kbtest::SimTest::SetUp();
        delivered.clear();
        ENABLE();
    }
    void TearDown() override {
        // The end callbacks set by tests capture their local variables by reference, and those are
        // gone by now, so the callback is removed before the machine is touched again.
        sim::script_set_end(nullptr);
        kbtest::fresh_machine(&CONFIG_K128C);   // no script left running
        kbtest::SimTest::TearDown();
    }
    void start(const std::string &text) {
        std::vector<sim::ScriptStep> steps;
        std::string error;
        // A failed assertion here returns from start only: the failure is recorded, no script
        // runs, and the calling test continues.
        ASSERT_TRUE(sim::script_parse(text, &steps, &error)) << error;
        sim::script_start(steps);
    }
    void record_bytes() {
        // Interrupts stay off while vector 9 changes, so no keyboard byte arrives halfway through.
        DISABLE();
        SETVECT(9, ISR_VECTOR(recording_isr));
        ENABLE();
    }
    // A program that asks whether a key waits every MS milliseconds, taking what it
    // finds, until the script is used up and the keyboard has been quiet 100 ms.
    std::vector<uint16_t> poll(unsigned ms, unsigned limit_ms = 20000) {
        std::vector<uint16_t> words;
        uint64_t end = sim::now() + uint64_t(limit_ms) * sim::MS;
        // 0 means the script is not used up yet. The time is set once, when that is first seen,
        // and the 100 ms after it let the last bytes arrive and be read.
        uint64_t quiet_from = 0;
        while (sim::now() < end) {
            UINT16 w;
            // The peek is the ask that lets the script send its next event. The read follows only
            // when a key waits, so it cannot block, and at most one key is taken per pass.
            if (BIOS_KBD_PEEK(&w)) words.push_back(BIOS_KBD_READ());
            if (sim::script_used_up()) {
                if (!quiet_from) quiet_from = sim::now();
                if (sim::now() - quiet_from > 100 * sim::MS) break;
            }
            PAUSE_MS(UINT16(ms));
        }
        return words;
    }
};

std::string delivered_text() {
    Bytes b;
    for (const auto &d : delivered) b.push_back(d.byte);
    return hex(b);
}

TEST_F(ScriptRun, ControllerGetsTheSet1CodesOfChordsAndTypingTwentyMsApart) {
    record_bytes();
    start("press LShift+B\ntype a!\npress Up\n");
    poll(1);
    // LShift+B is 2A 30 B0 AA: both makes, then the breaks in reverse, each the make code plus
    // 0x80. The twelve events are 4 for the chord, 2 for a, 4 for the shifted 1 and 2 for Up.
    EXPECT_EQ(delivered_text(), "2A 30 B0 AA 1E 9E 2A 02 82 AA E0 48 E0 C8");
    const auto &events = sim::script_events();
    ASSERT_EQ(events.size(), 12u);
    for (size_t i = 1; i < events.size(); i++) {
        uint64_t gap = events[i].at_ns - events[i - 1].at_ns;
        EXPECT_GE(gap, sim::SCRIPT_EVENT_SPACING) << i;
        EXPECT_LT(gap, sim::SCRIPT_EVENT_SPACING + 2 * sim::MS) << i << ": a program that asks every 1 ms";
    }
    // Events hold the keyboard's own set 2 codes, before the controller translates them: 12 and 32
    // here arrive as 2A and 30 above.
    EXPECT_EQ(hex(events[0].bytes), "12");
    EXPECT_EQ(hex(events[1].bytes), "32");
    EXPECT_EQ(hex(events.back().bytes), "E0 F0 75");
    EXPECT_EQ(events.back().line, 3);
    // each event's first byte is on the controller within about a byte time
    EXPECT_LT(delivered[0].at - events[0].at_ns, 2 * sim::MS);
}

TEST_F(ScriptRun, KeystrokesWithShiftAsThePersonTyped) {
    start("type Hi, you!\npress Enter\n");
    auto words = poll(3);
    std::string typed;
    for (uint16_t w : words) typed += char(w & 0xFF);
    EXPECT_EQ(typed, "Hi, you!\r");
    // The high byte is the scan code, 23 for H, and the low byte the character, 48.
    EXPECT_EQ(words.front(), 0x2348);
}

TEST_F(ScriptRun, NothingReachesAProgramThatDoesNotAsk) {
    record_bytes();
    start("press A\n");
    // Time passes here without an ask. 300 ms would be room for both events of the press if time
    // alone moved the script.
    sim::spend(300 * sim::MS);
    EXPECT_TRUE(sim::script_events().empty());
    EXPECT_TRUE(delivered.empty());
    UINT16 w;
    BIOS_KBD_PEEK(&w);
    EXPECT_EQ(sim::script_events().size(), 1u) << "one event per ask";
    sim::spend(100 * sim::MS);
    EXPECT_EQ(sim::script_events().size(), 1u) << "the release waits for the next ask";
    EXPECT_EQ(delivered_text(), "1E");
    DOS_KBHIT();   // DOS asks too
    EXPECT_EQ(sim::script_events().size(), 2u);
    // The event is recorded at the ask, but its bytes still need machine time to reach the
    // handler.
    sim::spend(10 * sim::MS);
    EXPECT_EQ(delivered_text(), "1E 9E");
}

TEST_F(ScriptRun, AskTooSoonWaitsForTheSpacing) {
    start("press A\n");
    UINT16 w;
    BIOS_KBD_PEEK(&w);
    // Taken after the ask, so no earlier than the event itself; the spacing measured from here is
    // at least as strict as from the event.
    uint64_t first = sim::now();
    sim::spend(5 * sim::MS);
    BIOS_KBD_PEEK(&w);
    EXPECT_EQ(sim::script_events().size(), 1u) << "5 ms after the last event";
    sim::spend(20 * sim::MS);
    BIOS_KBD_PEEK(&w);
    ASSERT_EQ(sim::script_events().size(), 2u);
    EXPECT_GE(sim::script_events()[1].at_ns - first, sim::SCRIPT_EVENT_SPACING);
}

TEST_F(ScriptRun, WaitHoldsTheNextEventBack) {
    start("press A\nwait 300\npress B\n");
    poll(1);
    const auto &e = sim::script_events();
    // The wait is a step but not an event: A down, A up, B down, B up. The 300 ms lie between the
    // second and the third.
    ASSERT_EQ(e.size(), 4u);
    uint64_t gap = e[2].at_ns - e[1].at_ns;
    EXPECT_GE(gap, 300 * sim::MS);
    EXPECT_LT(gap, 340 * sim::MS);
    EXPECT_LT(e[1].at_ns - e[0].at_ns, 22 * sim::MS);
}

TEST_F(ScriptRun, BlockingReadGetsEveryKey) {
    start("type ok\n");
    uint16_t a = BIOS_KBD_READ(), b = BIOS_KBD_READ();
    EXPECT_EQ(a, 0x186F);
    EXPECT_EQ(b, 0x256B);
    const auto &e = sim::script_events();
    // O down, O up, K down. The second read returns at K's press, and with no further ask its
    // release is never sent.
    ASSERT_EQ(e.size(), 3u) << "the K is read as soon as it is down";
    for (size_t i = 1; i < e.size(); i++) {
        EXPECT_GE(e[i].at_ns - e[i - 1].at_ns, sim::SCRIPT_EVENT_SPACING);
        // A blocking read repeats its ask at intervals, so an event can come later than the
        // spacing by about one interval.
        EXPECT_LE(e[i].at_ns - e[i - 1].at_ns, sim::SCRIPT_EVENT_SPACING + sim::INPUT_ASK_INTERVAL + sim::MS);
    }
}

TEST_F(ScriptRun, MatrixKeysAndLockPositionsSendTheirProgramming) {
    // Key numbers in scripts start at 1, the table at 0: key 5 is entry 4.
    auto matrix = [](int number) { return uint8_t(KBCFG->MATRIXTBL[number - 1]); };
    ASSERT_EQ(PROGRAM_WHO(matrix(5), 0x16, 0x02), 0);   // "!"
    ASSERT_EQ(PROGRAM_WHO(matrix(6), 0x00, 0x81), 0);   // a null key
    UINT8 str[] = {0x33, 0x24, 0x4B, 0x4B, 0x44, 0};   // h e l l o
    ASSERT_EQ(PROGRAM_WHO(matrix(7), 0x00, 0x07), 0);
    ASSERT_EQ(PROGRAM_STR(0x07, str), 0);
    ASSERT_EQ(LOCK_PROG(2, 0x1C, 0x02), 0);           // "A"
    start("matrix 5\nlock 2\nmatrix 6\nmatrix 9\nmatrix 7\n");
    auto words = poll(2);
    std::string typed;
    for (uint16_t w : words) typed += char(w & 0xFF);
    EXPECT_EQ(typed, "!Ahello");
    const auto &e = sim::script_events();
    // Two events for each of the four matrix keys, press and release, even when they send nothing,
    // and one for the lock position, which sends its press and release codes together.
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(hex(e[0].bytes), "12 16");
    EXPECT_EQ(hex(e[1].bytes), "F0 16 F0 12");
    EXPECT_EQ(hex(e[2].bytes), "12 1C F0 1C F0 12");
    EXPECT_EQ(hex(e[3].bytes), "") << "null key";
    EXPECT_EQ(hex(e[5].bytes), "") << "unprogrammed key";
    EXPECT_EQ(hex(e[7].bytes), "33 F0 33 24 F0 24 4B F0 4B 4B F0 4B 44 F0 44");
    EXPECT_EQ(hex(e[8].bytes), "") << "a key string sends all on the press";
}

TEST_F(ScriptRun, SnapshotsGoToTheSnapshotFolder) {
    setenv("KBPROG_SIM_SNAPDIR", dir.c_str(), 1);
    ASSERT_EQ(INIT_GRAPH(), 0);
    start("snap first\npress A\nsnap second\n");
    poll(1);
    CLOSE_GRAPH();
    unsetenv("KBPROG_SIM_SNAPDIR");
    for (const char *name : {"first", "second"}) {
        sim::Screen s;
        ASSERT_TRUE(sim::read_png(dir + "/" + name + ".png", s)) << name;
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.height, 480);
    }
}

TEST_F(ScriptRun, UsedUpScriptEndsTheRunAfterTenSecondsOfWaiting) {
    uint64_t ended = 0;
    // Records the time in place of ending the run, so the test can go on and measure it.
    sim::script_set_end([&] { ended = sim::now(); });
    start("press A\n");
    // Reads the A, so the buffer is empty and the asks that follow count as waiting.
    poll(5, 500);
    ASSERT_TRUE(sim::script_used_up());
    uint64_t last = sim::script_events().back().at_ns;
    UINT16 w;
    while (!ended && sim::now() < last + 12000 * sim::MS) {
        BIOS_KBD_PEEK(&w);
        PAUSE_MS(10);
    }
    ASSERT_NE(ended, 0u);
    EXPECT_GE(ended - last, sim::SCRIPT_IDLE_LIMIT);
    EXPECT_LT(ended - last, sim::SCRIPT_IDLE_LIMIT + 200 * sim::MS);
}

TEST_F(ScriptRun, KeysLeftInTheBufferAreNotWaiting) {
    uint64_t ended = 0;
    sim::script_set_end([&] { ended = sim::now(); });
    start("press A\n");
    UINT16 w;
    for (int i = 0; i < 1200; i++) {   // 12 s of asking with the A never read
        // A peek leaves the key in the buffer. With a key there to take, the program is not
        // waiting for input, so the idle limit of 10 s passes without the end being called.
        BIOS_KBD_PEEK(&w);
        PAUSE_MS(10);
    }
    EXPECT_EQ(ended, 0u);
    EXPECT_EQ(BIOS_KBD_READ(), 0x1E61);
}

// ---- whole runs of the probe program ----------------------------------------------------------

struct RunResult {
    // The exit status, or -1 when the program could not be started or did not exit normally.
    int status;
    std::string output;
};

RunResult run_probe(const std::string &dir, const std::string &script) {
    std::string path = dir + "/input.txt";
    kbtest::write_file(path, script);
    // The script path is used after the cd, so dir must be absolute. Standard error joins the
    // output, where the tests look for the messages.
    std::string cmd = "cd '" + dir + "' && KBPROG_SIM_SCRIPT='" + path + "' '" SCRIPT_PROBE "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    RunResult r{-1, ""};
    if (!p) return r;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class ScriptProbe : public kbtest::SimTest {};

TEST_F(ScriptProbe, MalformedScriptIsRefusedBeforeTheRun) {
    // The two good lines come first to show that the whole script is parsed before the program
    // starts.
    RunResult r = run_probe(dir, "type abc\n# fine so far\npress LAlt+Fx\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("line 3: unknown key name 'Fx'"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("probe started"), std::string::npos) << "the program never ran";
}

TEST_F(ScriptProbe, ScriptTypesIntoTheProgram) {
    // Q without Shift types 'q', which ends the probe's loop before it is printed; hence three
    // codes, 48 65 79, and status 0.
    RunResult r = run_probe(dir, "type Hey\npress Q\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("probe started\n48\n65\n79\nprobe done"), std::string::npos) << r.output;
}

TEST_F(ScriptProbe, UsedUpScriptEndsWithStatus3) {
    // With no 'q' the probe prints both characters and stays in its read until the idle limit ends
    // the run.
    RunResult r = run_probe(dir, "type ab\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.output.find("61\n62\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("script ended while the program waited for input"), std::string::npos) << r.output;
}

} // namespace
