// The programming run against failing keyboards: the status lines it leaves on the
// text screen, what reached the keyboard, its memory afterwards, the outcome and
// the machine time it took.
#include <algorithm>
#include <string>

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
    // the options failed, key 1 failed, the delay record failed, lock position 1
    // failed, then the result
    size_t options = r.shown.find("Options error");
    size_t key = r.shown.find("Key error at = 1", options);
    size_t delay = r.shown.find("Delay error", key);
    size_t lock = r.shown.find("Key error at = 1", delay);
    size_t end = r.shown.find("Error code -1", lock);
    EXPECT_NE(options, std::string::npos) << r.shown;
    EXPECT_NE(key, std::string::npos) << r.shown;
    EXPECT_NE(delay, std::string::npos) << r.shown;
    EXPECT_NE(lock, std::string::npos) << r.shown;
    EXPECT_NE(end, std::string::npos) << r.shown;
    EXPECT_EQ(r.shown.find("Key = "), std::string::npos);
    EXPECT_EQ(r.shown.find("Lock key = "), std::string::npos);

    // Every command tried its first byte and its close three times each; no reset
    // was acknowledged, so nothing was sent again.
    std::string failed = " F4 F4 F4 FF FF FF";
    EXPECT_EQ(received_text(), "EC EC EC" + failed + " EA EA EA" + failed + " EA EA EA" + failed + " EB EB EB" + failed + " FF");
    EXPECT_EQ(wire_tokens().find('>'), std::string::npos); // the keyboard never answered
    EXPECT_EQ(sim::progkbd_memory_text(), "");
    // Before the final line (which stays 1 s): 8 failed KBDCMDs of 3 attempts, 4
    // unconfirmed resets of 3 and the final reset of one, each attempt 8000 polls;
    // about 24 s with polls of 81 us.
    double polls = (8 * 3 + 4 * 3 + 1) * 8000.0;
    EXPECT_NEAR(polls * 81e-6, 24.0, 0.1);
    EXPECT_NEAR(r.seconds - 1.0, polls * poll, 0.03 * polls * poll);
}

TEST_F(FaultTest, KeyboardThatResendsEverything) {
    keyboard({{"KBPROG_SIM_KEYBOARD", "resend"}});
    RunResult r = program_in_text_mode();
    EXPECT_EQ(r.result, -1);
    EXPECT_TRUE(starts_with(r.lower, "Error code -1")) << r.lower;
    EXPECT_NE(r.shown.find("Key error at = 1"), std::string::npos);
    // every byte refused; a reset is refused too
    std::string tokens = wire_tokens();
    EXPECT_EQ(tokens.find(">FA"), std::string::npos);
    EXPECT_EQ(tokens.substr(0, 47), "<EC >FE <EC >FE <EC >FE <F4 >FE <F4 >FE <F4 >FE");
    EXPECT_EQ(sim::progkbd_memory_text(), "");
}

// Key number 3 refused for good at its matrix code byte: bytes 1..3 are the options
// command, 4..9 and 10..15 keys 1 and 2; key 3 starts at byte 16. Each send is its
// 0xEA, the matrix code three times, the closing 0xF4 and the reset, whose self-test
// the program awaits before it sends again.
TEST_F(FaultTest, KeyThreeRefusedForGood) {
    std::string answers;
    for (int send = 0, n = 17; send < 5; send++, n += 6)
        for (int a = 0; a < 3; a++) answers += std::to_string(n + a) + ":FE,";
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
    std::string expected = "EC 0A F4 EA 00 E9 76 00 F4 EA " + hex2(KBCFG->MATRIXTBL[1]) + " E9 " +
                           hex2(FKYCODE[1]) + " " + hex2(KEYATRI[1]) + " F4";
    expected += " EA " + m3 + " " + m3 + " " + m3 + " F4";
    for (int i = 0; i < 4; i++) expected += " FF EA " + m3 + " " + m3 + " " + m3 + " F4";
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
    // one more byte on the wire and the pause of 2000 polls (about 0.16 s)
    EXPECT_NEAR(r.seconds - clean.seconds, 2000 * poll + 0.001, 0.005);
    EXPECT_EQ(wire_tokens().substr(0, 47), "<EC >FA <0A >FA <F4 >FA <EA >FA <00 >FE <00 >FA");
}

TEST_F(FaultTest, LockPositionFailureEndsTheLockLoop) {
    // position 2's code byte: bytes of the run up to it are counted from the model
    keyboard({});
    int before = 3 + 6 * NKEYS + 6 + 5; // options, keys, delay, position 1
    int n = before + 3;                 // EB 02 code
    std::string answers;
    for (int send = 0; send < 5; send++) {
        for (int a = 0; a < 3; a++) answers += std::to_string(n + a) + ":-,";
        n += 3 + 1 + 1 + 2; // three tries, F4, FF, EB, 02
    }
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

// Stray bytes from the keyboard in the middle of a run: the command they came in is
// sent again after a confirmed reset, and the run still programs the whole layout.
// Byte 5 is key 1's matrix code, byte 8 its attribute.
struct StrayRun {
    const char *name;
    const char *answers;
};
void PrintTo(const StrayRun &c, std::ostream *os) { *os << c.name; }

class StrayInARun : public KeyboardTest, public ::testing::WithParamInterface<StrayRun> {};

TEST_P(StrayInARun, IsRetriedAndTheLayoutGoesThrough) {
    keyboard({});
    RunResult clean = program_in_text_mode();
    std::string memory = sim::progkbd_memory_text();
    keyboard({{"KBPROG_SIM_ANSWERS", GetParam().answers}});
    RunResult r = program_in_text_mode();
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(starts_with(r.lower, "Program OK      ")) << r.lower;
    EXPECT_EQ(sim::progkbd_memory_text(), memory);
    // key 1 went again whole after a confirmed reset
    EXPECT_NE(wire_tokens().find("<FF >FA >AA <EA >FA <00 >FA <E9 >FA <76 >FA <00 >FA <F4 >FA <EA"), std::string::npos)
        << wire_tokens().substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Run, StrayInARun,
                         ::testing::Values(StrayRun{"second_ack", "5:FA+FA"}, StrayRun{"resend_after_an_ack", "5:FA+FE"},
                                           StrayRun{"self_test_result", "5:FA+AA"},
                                           StrayRun{"after_the_close", "9:FA+FA"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
