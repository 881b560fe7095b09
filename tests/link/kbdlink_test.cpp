// KBDCMD, KYBISR1 and the keyboard reset against the simulated keyboard, timed in
// machine time.
#include <algorithm>

#include "capture/ROMDAT.h"
#include "link/kbdlink.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

using LinkTest = KeyboardTest;

// One timer read (GETTICKETTE) costs 7 platform calls of about 1 us each, so a pause
// measured on the count ends up to two reads after its 94 clocks (and a timer
// interrupt may fall into it).
constexpr double READ_US = 7;
constexpr double POLL_MAX_US = 78.8 + 3 * READ_US;

// KBDCMD with KYBISR1 hooked, as the commands use it: its result and how long it took.
struct Outcome {
    INT16 ok;
    double seconds;
};
Outcome send(UINT8 b) {
    HOOK_KYBISR1();
    double start = machine_seconds();
    INT16 ok = KBDCMD(b);
    double took = machine_seconds() - start;
    UNHOOK_KYBISR1();
    return {ok, took};
}

// Expected times in answer polls, bytes on the wire (1 ms each) and seconds.
struct Cost {
    double polls, bytes;
    double seconds(double poll) const { return polls * poll + bytes * 0.001; }
};

struct Timed {
    const char *name;
    const char *keyboard;
    const char *answers;
    INT16 ok;
    const char *wire;
    Cost cost;        // machine time of the KBDCMD
};
void PrintTo(const Timed &c, std::ostream *os) { *os << c.name; }

class KbdcmdTiming : public LinkTest, public ::testing::WithParamInterface<Timed> {};

TEST_P(KbdcmdTiming, TakesItsTime) {
    const Timed &c = GetParam();
    keyboard({{"KBPROG_SIM_KEYBOARD", c.keyboard}, {"KBPROG_SIM_ANSWERS", c.answers}});
    double poll = poll_seconds();
    Outcome o = send(0xEC);
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(wire_tokens(), c.wire);
    double expected = c.cost.seconds(poll);
    EXPECT_NEAR(o.seconds, expected, 0.03 * expected + 2 * poll);
}

INSTANTIATE_TEST_SUITE_P(
    Link, KbdcmdTiming,
    ::testing::Values(
        // one byte, one answer 1 ms later, seen at the next poll
        Timed{"ack", "ack", "", 1, "<EC >FA", {0, 1}},
        // 3 attempts of 8000 polls: about 2 s
        Timed{"silent", "silent", "", 0, "<EC <EC <EC", {3 * 8000, 0}},
        // each 0xFE ends with the pause of 2000 polls inside the handler (0.16 s)
        Timed{"resend", "resend", "", 0, "<EC >FE <EC >FE <EC >FE", {3 * 2000, 3}},
        Timed{"one_resend", "ack", "1:FE", 1, "<EC >FE <EC >FA", {2000, 2}},
        // one attempt lost to silence costs its 8000 polls (about 0.65 s)
        Timed{"one_silent", "ack", "1:-", 1, "<EC <EC >FA", {8000, 1}},
        Timed{"resend_then_silent", "ack", "1:FE,2:-", 1, "<EC >FE <EC <EC >FA", {2000 + 8000, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

// 94 timer clocks (78.8 us), and at most the two timer reads it takes to see them
// pass; also across the reloads of the count, of which 20000 pauses see about 50.
TEST_F(LinkTest, Dly100LastsAbout79MicrosecondsAlsoAcrossReloads) {
    keyboard({});
    double shortest = 1, longest = 0, start = machine_seconds();
    for (int i = 0; i < 20000; i++) {
        double s = machine_seconds();
        DLY100();
        double took = machine_seconds() - s;
        shortest = std::min(shortest, took);
        longest = std::max(longest, took);
    }
    EXPECT_GE(shortest * 1e6, 78.8 - 8.4); // a reload seen late shortens it by one read
    EXPECT_LE(longest * 1e6, POLL_MAX_US);
    EXPECT_NEAR((machine_seconds() - start) / 20000 * 1e6, 78.8 + READ_US, READ_US);
}

TEST_F(LinkTest, GettickettIsHalfTheFallingTimerCount) {
    keyboard({});
    UINT16 a = GETTICKETTE();
    sim::spend(10 * sim::US); // about 12 timer clocks
    UINT16 b = GETTICKETTE();
    EXPECT_LT(a, 0x8000);
    EXPECT_LT(b, 0x8000);
    int fell = (int(a) - int(b) + 0x8000) % 0x8000;
    EXPECT_GE(fell, 10);
    EXPECT_LE(fell, 30);
}

TEST_F(LinkTest, KybisrHookPutsBackWhatItFound) {
    keyboard({});
    FARPTR bios = sim::vector(9);
    HOOK_KYBISR1();
    EXPECT_EQ(sim::handler_name(sim::vector(9)), "KYBISR1");
    UNHOOK_KYBISR1();
    EXPECT_EQ(sim::vector(9), bios);
    EXPECT_TRUE(sim::interrupt_flag());
}

TEST_F(LinkTest, ResetIsOneAttemptAndTheSelfTestResultIsLeftToWhoeverHoldsVector9) {
    keyboard({{"KBPROG_SIM_KEYBOARD", "silent"}});
    double poll = poll_seconds();
    double start = machine_seconds();
    RESET_KEYBOARD();
    EXPECT_NEAR(machine_seconds() - start, 8000 * poll, 0.03 * 8000 * poll); // a single attempt, no retries
    EXPECT_EQ(received_text(), "FF");

    keyboard({});
    RESET_KEYBOARD();
    EXPECT_EQ(wire_tokens(), "<FF >FA");
    EXPECT_TRUE(sim::progkbd_in_self_test());
    // While the keyboard tests itself it takes nothing: the next byte is carried by
    // a later attempt.
    Outcome o = send(0xF4);
    EXPECT_EQ(o.ok, 1);
    EXPECT_EQ(wire_tokens(), "<FF >FA <F4 >AA <F4 >FA");
}

TEST_F(LinkTest, ClearShiftZeroesTheThreeShiftBytes) {
    keyboard({});
    POKEB(BIOSDATA_SEG, SHFLGS, 0x43);
    POKEB(BIOSDATA_SEG, SHFLGS2, 0x02);
    POKEB(BIOSDATA_SEG, ALTDATA, 0x31);
    POKEB(BIOSDATA_SEG, 0x16, 0x77); // a neighbour stays
    CLEAR_SHIFT();
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS), 0);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS2), 0);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, ALTDATA), 0);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, 0x16), 0x77);
}

} // namespace
