// KBDCMD, KYBISR1 and the keyboard reset against the simulated keyboard, timed in
// machine time.
#include <algorithm>

#include "link/kbdlink.h"
#include "platform/ROMDAT.h"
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
    bool stray = false; // KYBFLG_STRAY afterwards: an answer answered no byte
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
    EXPECT_EQ((KYBFLG & KYBFLG_STRAY) != 0, c.stray);
}

INSTANTIATE_TEST_SUITE_P(
    Link, KbdcmdTiming,
    ::testing::Values(
        // one byte, one answer 1 ms later, seen at the next poll
        Timed{"ack", "ack", "", 1, "<EC >FA", {0, 1}},
        // 3 attempts of 8000 polls: about 2 s
        Timed{"silent", "silent", "", 0, "<EC <EC <EC", {3 * 8000, 0}},
        // each 0xFE ends with the pause of 2000 polls inside the handler (0.16 s),
        // then up to 25 polls (2 ms) for an 0xFA of the same byte
        Timed{"resend", "resend", "", 0, "<EC >FE <EC >FE <EC >FE", {3 * (2000 + 25), 3}},
        Timed{"one_resend", "ack", "1:FE", 1, "<EC >FE <EC >FA", {2000 + 25, 2}},
        // An 0xFA that follows the 0xFE: one of the two answered nothing, and the
        // byte counts as taken, with the stray mark.
        Timed{"resend_then_ack", "ack", "1:FE+FA", 1, "<EC >FE >FA", {2000, 2}, true},
        // one attempt lost to silence costs its 8000 polls (about 0.65 s)
        Timed{"one_silent", "ack", "1:-", 1, "<EC <EC >FA", {8000, 1}},
        Timed{"resend_then_silent", "ack", "1:FE,2:-", 1, "<EC >FE <EC <EC >FA", {2000 + 25 + 8000, 1}}),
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

// The reset before a retry: REST_BYTES of 0xF4 bring the keyboard to rest, then the
// reset is confirmed only by the self-test result that follows its acknowledgement.
// PRIOR is taken by the keyboard first (each byte with KBDCMD), so that it may be
// inside a command when the reset comes; MEMORY is what it holds afterwards.
struct Reset {
    const char *name;
    const char *keyboard, *answers;
    const char *prior;
    int pause_ms; // after PRIOR
    INT16 confirmed;
    const char *wire; // from RESET_CONFIRMED on; REST stands for the REST_BYTES 0xF4, acknowledged
    Cost cost;        // of RESET_CONFIRMED
    const char *memory;
};
void PrintTo(const Reset &c, std::ostream *os) { *os << c.name; }

class ResetConfirmed : public LinkTest, public ::testing::WithParamInterface<Reset> {};

// The 0xF4 that come first, each acknowledged: "<F4 >FA <F4 >FA ...".
std::string rest_tokens() {
    std::string out;
    for (int i = 0; i < REST_BYTES; i++) out += std::string(i ? " " : "") + "<F4 >FA";
    return out;
}

TEST_P(ResetConfirmed, AwaitsTheSelfTest) {
    const Reset &c = GetParam();
    keyboard({{"KBPROG_SIM_KEYBOARD", c.keyboard}, {"KBPROG_SIM_ANSWERS", c.answers}});
    double poll = poll_seconds();
    for (uint8_t b : hex_bytes(c.prior)) EXPECT_EQ(send(b).ok, 1);
    PAUSE_MS(c.pause_ms);
    size_t from = wire_tokens().size();
    FARPTR before = sim::vector(9);
    double start = machine_seconds();
    EXPECT_EQ(RESET_CONFIRMED(), c.confirmed);
    double took = machine_seconds() - start;
    EXPECT_EQ(sim::vector(9), before);
    std::string wire = wire_tokens().substr(from);
    if (!wire.empty() && wire[0] == ' ') wire.erase(0, 1);
    std::string expected_wire = c.wire;
    size_t rest = expected_wire.find("REST");
    if (rest != std::string::npos) expected_wire.replace(rest, 4, rest_tokens());
    EXPECT_EQ(wire, expected_wire);
    double expected = c.cost.seconds(poll);
    EXPECT_NEAR(took, expected, 0.03 * expected + 3 * poll);
    EXPECT_FALSE(sim::progkbd_in_self_test() && c.confirmed);
    EXPECT_EQ(KYBFLG & (KYBFLG_SELFTEST | KYBFLG_STRAY), 0);
    EXPECT_EQ(sim::progkbd_memory_text(), c.memory);
}

constexpr double SELF_TEST = 0.3; // the simulated keyboard's self-test, in bytes of 1 ms: 300
constexpr double REST = REST_BYTES;
constexpr double REFUSED = 2000 + SECOND_ANSWER_POLLS; // the handler's pause, then a look for an 0xFA

INSTANTIATE_TEST_SUITE_P(
    Link, ResetConfirmed,
    ::testing::Values(
        // 0xFA after 1 ms, 0xAA after the 300 ms self-test
        Reset{"answered", "ack", "", "", 0, 1, "REST <FF >FA >AA", {0, REST + 1 + SELF_TEST * 1000}, ""},
        Reset{"first_refused", "ack", "17:FE", "", 0, 1, "REST <FF >FE <FF >FA >AA",
              {REFUSED, REST + 2 + SELF_TEST * 1000}, ""},
        // the first 0xF4 fails after three attempts of 8000 polls, then three resets
        Reset{"silent", "silent", "", "", 0, 0, "<F4 <F4 <F4 <FF <FF <FF", {6 * 8000, 0}, ""},
        Reset{"refused", "resend", "", "", 0, 0, "<F4 >FE <F4 >FE <F4 >FE <FF >FE <FF >FE <FF >FE",
              {6 * REFUSED, 6}, ""},
        // Inside a key definition the first two 0xF4 are its code and attribute; the
        // key is stored so, and the part sent again after the reset mends it.
        Reset{"inside_a_key", "ack", "", "EA 10 E9", 0, 1, "REST <FF >FA >AA", {0, REST + 1 + SELF_TEST * 1000},
              "key 10 F4 F4\n"},
        // Inside a key string the 0xF4 are string bytes up to the sixteenth.
        Reset{"inside_a_key_string", "ack", "", "EA 05 E8 12", 0, 1, "REST <FF >FA >AA",
              {0, REST + 1 + SELF_TEST * 1000},
              "string 05 12 F4 F4 F4 F4 F4 F4 F4 F4 F4 F4 F4 F4 F4 F4 F4\n"},
        // A self-test result that came before the reset does not confirm it.
        Reset{"old_self_test_result", "ack", "", "FF", 400, 1, "REST <FF >FA >AA", {0, REST + 1 + SELF_TEST * 1000},
              ""},
        // Nor does one that comes before the reset's own acknowledgement: here the
        // first 0xFF is not taken (0xAA first), and the 0xFA after it answers nothing.
        Reset{"self_test_result_before_the_acknowledgement", "ack", "17:AA+FA", "", 0, 1,
              "REST <FF >AA >FA <FF >FA >AA", {SELF_TEST_POLLS, REST + 3 + SELF_TEST * 1000}, ""},
        // The first 0xF4 is sent while the keyboard still tests itself: not taken,
        // and the self-test result of the earlier reset that comes meanwhile does not
        // confirm the new one.
        Reset{"during_a_self_test", "ack", "", "FF", 0, 1, "<F4 >AA REST <FF >FA >AA", {8000, REST + 1 + SELF_TEST * 1000}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// What KYBISR1 makes of the bytes the keyboard sends: an answer while the last one is
// still unclaimed is stray, 0xAA is the self-test result, anything else is dropped.
struct Heard {
    const char *name;
    const char *bytes;
    UINT8 flags;
};
void PrintTo(const Heard &c, std::ostream *os) { *os << c.name; }

class KybisrFlags : public LinkTest, public ::testing::WithParamInterface<Heard> {};

TEST_P(KybisrFlags, MarksTheAnswers) {
    const Heard &c = GetParam();
    keyboard({});
    KYBFLG = 0;
    HOOK_KYBISR1();
    std::vector<uint8_t> bytes = hex_bytes(c.bytes);
    sim::progkbd_send(bytes);
    PAUSE_MS(500);
    UNHOOK_KYBISR1();
    EXPECT_EQ(KYBFLG, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Link, KybisrFlags,
    ::testing::Values(Heard{"ack", "FA", KYBFLG_ACK},
                      Heard{"resend", "FE", KYBFLG_RESEND},
                      Heard{"two_acks", "FA FA", KYBFLG_ACK | KYBFLG_STRAY},
                      Heard{"resend_then_ack", "FE FA", KYBFLG_RESEND | KYBFLG_ACK | KYBFLG_STRAY},
                      Heard{"self_test_result", "AA", KYBFLG_SELFTEST},
                      Heard{"a_key_is_dropped", "1C F0 1C", 0}),
    [](const auto &info) { return std::string(info.param.name); });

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
