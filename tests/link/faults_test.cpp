// The programming run against failing keyboards: the status lines it leaves on the
// text screen, what reached the keyboard, its memory afterwards, the outcome and
// the machine time it took.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/main.h"
#include "link/kbdlink.h"
#include "link/program.h"
#include "model/layout.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "screen/draw.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

struct RunResult {
    INT16 result;
    double seconds;
    std::string upper, lower; // text rows 1 and 2 afterwards
    std::string shown;        // everything written to the console, in order
};

RunResult program_in_text_mode() {
    RunResult r;
    NOW_TEXT = 1;
    TEXT_CLEAR();
    capture_console(&r.shown);
    double start = machine_seconds();
    r.result = DO_PROGRAM();
    r.seconds = machine_seconds() - start;
    r.upper = text_row(1);
    r.lower = text_row(2);
    return r;
}

bool starts_with(const std::string &s, const std::string &p) { return s.compare(0, p.size(), p) == 0; }

using FaultTest = KeyboardTest;

TEST_F(FaultTest, SilentKeyboard) {
    keyboard({{"KBPROG_SIM_KEYBOARD", "silent"}});
    double poll = poll_seconds();
    RunResult r = program_in_text_mode();
    EXPECT_EQ(r.result, -1);
    EXPECT_TRUE(starts_with(r.upper, "Program .....      ")) << r.upper;
    EXPECT_TRUE(starts_with(r.lower, "Error code -1")) << r.lower;
    // the options failed, no reset could be confirmed: the run stopped there
    size_t options = r.shown.find("Options error\n");
    size_t stopped = r.shown.find("Keyboard not reset: the rest not sent\n", options);
    size_t end = r.shown.find("Error code -1", stopped);
    EXPECT_NE(options, std::string::npos) << r.shown;
    EXPECT_NE(stopped, std::string::npos) << r.shown;
    EXPECT_NE(end, std::string::npos) << r.shown;
    EXPECT_EQ(r.shown.find("Key "), std::string::npos) << r.shown;

    // The options' first byte and close three times each, the first 0xF4 before the
    // reset three times, three resets, and the final reset.
    EXPECT_EQ(received_text(), "EC EC EC F4 F4 F4 F4 F4 F4 FF FF FF FF");
    EXPECT_EQ(wire_tokens().find('>'), std::string::npos); // the keyboard never answered
    EXPECT_EQ(sim::progkbd_memory_text(), "");
    // Before the final line (which stays 1 s): 13 attempts of 8000 polls, about 8.4 s
    // with polls of 81 us.
    double polls = 13 * 8000.0;
    EXPECT_NEAR(r.seconds - 1.0, polls * poll, 0.03 * polls * poll);
}

TEST_F(FaultTest, KeyboardThatResendsEverything) {
    keyboard({{"KBPROG_SIM_KEYBOARD", "resend"}});
    RunResult r = program_in_text_mode();
    EXPECT_EQ(r.result, -1);
    EXPECT_TRUE(starts_with(r.lower, "Error code -1")) << r.lower;
    EXPECT_NE(r.shown.find("Options error\nKeyboard not reset: the rest not sent\n"), std::string::npos) << r.shown;
    // every byte refused; the 0xF4 and the resets too
    std::string tokens = wire_tokens();
    EXPECT_EQ(tokens.find(">FA"), std::string::npos);
    EXPECT_EQ(received_text(), "EC EC EC F4 F4 F4 F4 F4 F4 FF FF FF FF");
    EXPECT_EQ(sim::progkbd_memory_text(), "");
}

// Programs in text mode with the answers ANSWERS; the bytes the keyboard received.
std::vector<uint8_t> received_with(const std::string &answers) {
    std::string shown;
    program_with(answers, [] { INIT_PROGRAM(&CONFIG_K128C); }, &shown);
    return received_bytes();
}

std::string key_command(int i) {
    return "EA " + hex2(KBCFG->MATRIXTBL[i]) + " E9 " + hex2(FKYCODE[i]) + " " + hex2(KEYATRI[i]) + " F4";
}

// Key number 3 refused for good at its matrix code byte. Each send is its 0xEA, the
// matrix code three times, the closing 0xF4, and before the next the 0xF4 that bring
// the keyboard to rest and the reset, whose self-test the program awaits.
TEST_F(FaultTest, KeyThreeRefusedForGood) {
    keyboard({});
    std::string answers = refuse_sends(received_with, key_command(2), 1, 5);
    keyboard({{"KBPROG_SIM_ANSWERS", answers}});
    RunResult r = program_in_text_mode();
    EXPECT_EQ(r.result, -2);
    EXPECT_TRUE(starts_with(r.lower, "Error code -2")) << r.lower;
    size_t error = r.shown.find("Key error at = 3");
    ASSERT_NE(error, std::string::npos) << r.shown;
    EXPECT_NE(r.shown.find("Key = 2"), std::string::npos);
    EXPECT_EQ(r.shown.find("Key = 3"), std::string::npos);
    EXPECT_NE(r.shown.find("Lock key = 6", error), std::string::npos);

    std::string m3 = hex2(KBCFG->MATRIXTBL[2]);
    std::string expected = "EC 0A F4 " + key_command(0) + " " + key_command(1);
    expected += " EA " + m3 + " " + m3 + " " + m3 + " F4";
    for (int i = 0; i < 4; i++) expected += " " + rest_text() + " FF EA " + m3 + " " + m3 + " " + m3 + " F4";
    expected += " EA 81 E8 01 00 F4" + lock_commands() + " FF";
    EXPECT_EQ(received_text(), expected);
    EXPECT_EQ(wire_tokens().find("<FF >FA >AA <EA"), wire_tokens().find("<FF")); // self-test awaited

    // keys 1 and 2, the delay and the six positions, nothing of key 3 or later
    std::string memory = sim::progkbd_memory_text();
    EXPECT_EQ(std::count(memory.begin(), memory.end(), '\n'), 1 + 2 + 1 + 6) << memory;
    EXPECT_FALSE(sim::progkbd_key(uint8_t(KBCFG->MATRIXTBL[2])));
    EXPECT_FALSE(sim::progkbd_key(uint8_t(KBCFG->MATRIXTBL[3])));
    EXPECT_TRUE(sim::progkbd_lock(6));
}

TEST_F(FaultTest, ASingleResendCostsItsPauseAndNothingElse) {
    keyboard({});
    double poll = poll_seconds();
    RunResult clean = program_in_text_mode();
    keyboard({{"KBPROG_SIM_ANSWERS", "5:FE"}});
    RunResult r = program_in_text_mode();
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(starts_with(r.lower, "Program OK      ")) << r.lower;
    // one more byte on the wire, the pause of 2000 polls (about 0.16 s) and the
    // look for an 0xFA after the 0xFE
    EXPECT_NEAR(r.seconds - clean.seconds, (2000 + SECOND_ANSWER_POLLS) * poll + 0.001, 0.002);
    EXPECT_EQ(wire_tokens().substr(0, 47), "<EC >FA <0A >FA <F4 >FA <EA >FA <00 >FE <00 >FA");
}

TEST_F(FaultTest, LockPositionFailureEndsTheLockLoop) {
    // position 2's code byte unanswered at all five sends
    keyboard({});
    std::string lock2 = "EB 02 " + hex2(LKYCODE[1]) + " " + hex2(LKEYATRI[1]) + " F4";
    std::string answers = refuse_sends(received_with, lock2, 2, 5, "-");
    keyboard({{"KBPROG_SIM_ANSWERS", answers}});
    RunResult r = program_in_text_mode();
    EXPECT_EQ(r.result, -3);
    EXPECT_TRUE(starts_with(r.lower, "Error code -3")) << r.lower;
    EXPECT_NE(r.shown.find("Key error at = 2"), std::string::npos);
    EXPECT_EQ(r.shown.find("Lock key = 3"), std::string::npos);
    EXPECT_TRUE(sim::progkbd_lock(1));
    EXPECT_FALSE(sim::progkbd_lock(2));
    EXPECT_FALSE(sim::progkbd_lock(3));
}

// Stray bytes from the keyboard in the middle of a run: the keyboard may be out of
// step, so after a confirmed reset the whole layout goes again, and the run still
// programs it. Byte 5 is key 1's matrix code, byte 9 its closing 0xF4.
struct StrayRun {
    const char *name;
    const char *answers;
};
void PrintTo(const StrayRun &c, std::ostream *os) { *os << c.name; }

class StrayInARun : public KeyboardTest, public ::testing::WithParamInterface<StrayRun> {};

TEST_P(StrayInARun, SendsTheWholeLayoutAgain) {
    keyboard({});
    RunResult clean = program_in_text_mode();
    std::string memory = sim::progkbd_memory_text();
    std::string once = received_text();
    keyboard({{"KBPROG_SIM_ANSWERS", GetParam().answers}});
    RunResult r = program_in_text_mode();
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(starts_with(r.lower, "Program OK      ")) << r.lower;
    EXPECT_NE(r.shown.find("Keyboard out of step: all sent again\n"), std::string::npos) << r.shown;
    EXPECT_EQ(sim::progkbd_memory_text(), memory);
    // after the 0xF4 that bring the keyboard to rest and a confirmed reset, the whole
    // clean run once more, to its end
    std::string received = received_text();
    std::string again = rest_text() + " FF " + once;
    ASSERT_GE(received.size(), again.size());
    EXPECT_EQ(received.substr(received.size() - again.size()), again);
    EXPECT_NE(wire_tokens().find("<FF >FA >AA <EC"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Run, StrayInARun,
                         ::testing::Values(StrayRun{"second_ack", "5:FA+FA"}, StrayRun{"resend_after_an_ack", "5:FA+FE"},
                                           StrayRun{"ack_after_a_resend", "5:FE+FA"},
                                           StrayRun{"self_test_result", "5:FA+AA"},
                                           StrayRun{"after_the_close", "9:FA+FA"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A 78-key layout whose key string 1 holds command bytes as data; a stray 0xFE comes
// after the acknowledgement of each byte of that string in turn. The byte after it
// counts as refused and then acknowledged: the keyboard may have taken it or not, and
// may have taken what follows as commands of its own. The whole layout goes again,
// and the keyboard ends up holding exactly the layout.
TEST_F(FaultTest, StrayRefusalInAStringOfCommandBytes) {
    auto layout = [] { key_string_key(0, {0xEA, 0xE9, 0xF4, 0xFF, 0xEB, 0xEC}); };
    keyboard({}, &CONFIG_K78C);
    layout();
    program_in_text_mode();
    int string = find_bytes(received_bytes(), hex_bytes("EA 01 E8 EA E9 F4 FF EB EC 00 F4"));
    ASSERT_GT(string, 0);
    for (int at = string; at < string + 11; at++) {
        keyboard({{"KBPROG_SIM_ANSWERS", std::to_string(at) + ":FA+FE"}}, &CONFIG_K78C);
        layout();
        RunResult r = program_in_text_mode();
        EXPECT_EQ(r.result, 0) << "stray at byte " << at << "\n" << r.shown;
        EXPECT_NE(r.shown.find("Keyboard out of step: all sent again\n"), std::string::npos) << at;
        EXPECT_EQ(held_memory(), layout_memory()) << "stray at byte " << at;
    }
}

} // namespace
