// The programming commands on the wire: what each sends, which error code the first
// failed byte gives, and that the command always closes with 0xF4.
#include <functional>
#include <string>

#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

const UINT8 STR_1C_32[] = {0x1C, 0x32, 0x00, 0x55};
const UINT8 DELAY_0[] = {0x00, 0x00};
const UINT8 DELAY_1[] = {0x01, 0x00};
const UINT8 STR_16[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A,
                        0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00};
const UINT8 STR_EMPTY[] = {0x00, 0x44};

struct Sent {
    const char *name;
    std::function<INT16()> run;
    const char *bytes; // what the keyboard receives
};
void PrintTo(const Sent &c, std::ostream *os) { *os << c.name; }

class CommandBytes : public KeyboardTest, public ::testing::WithParamInterface<Sent> {};

TEST_P(CommandBytes, SendsItsBytesAndCloses) {
    const Sent &c = GetParam();
    keyboard({});
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(received_text(), c.bytes);
    // every byte answered with 0xFA
    std::string expected;
    for (uint8_t b : hex_bytes(c.bytes)) expected += (expected.empty() ? "<" : " <") + hex_text({b}) + " >FA";
    EXPECT_EQ(wire_tokens(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandBytes,
    ::testing::Values(
        Sent{"options", [] { return START_PROG(0x0A); }, "EC 0A F4"},
        Sent{"default_key_1", [] { return PROGRAM_WHO(0x00, 0x76, 0x00); }, "EA 00 E9 76 00 F4"},
        Sent{"keystring_key_5", [] { return PROGRAM_WHO(0x20, 0x00, 0x05); }, "EA 20 E9 00 05 F4"},
        Sent{"null_key", [] { return PROGRAM_WHO(0x21, 0x00, 0x81); }, "EA 21 E9 00 81 F4"},
        Sent{"string_1C_32", [] { return PROGRAM_STR(5, STR_1C_32); }, "EA 05 E8 1C 32 00 F4"},
        Sent{"delay_0", [] { return PROGRAM_STR(0x81, DELAY_0); }, "EA 81 E8 00 F4"},
        Sent{"delay_1", [] { return PROGRAM_STR(0x81, DELAY_1); }, "EA 81 E8 01 00 F4"},
        Sent{"string_16_without_zero", [] { return PROGRAM_STR(9, STR_16); },
             "EA 09 E8 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F F4"},
        Sent{"empty_string", [] { return PROGRAM_STR(7, STR_EMPTY); }, "EA 07 E8 00 F4"},
        Sent{"lock", [] { return LOCK_PROG(3, 0x5A, 0x80); }, "EB 03 5A 80 F4"}),
    [](const auto &info) { return std::string(info.param.name); });

// Byte number POSITION of the command refused three times: the command stops there
// with CODE, sends none of the rest, and still closes.
struct Refused {
    const char *name;
    std::function<INT16()> run;
    int position;
    INT16 code;
    const char *bytes;
};
void PrintTo(const Refused &c, std::ostream *os) { *os << c.name; }

class RefusedByte : public KeyboardTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedByte, GivesItsErrorCode) {
    const Refused &c = GetParam();
    std::string answers;
    for (int n = c.position; n < c.position + 3; n++) answers += std::to_string(n) + ":FE,";
    keyboard({{"KBPROG_SIM_ANSWERS", answers}});
    FARPTR before = sim::vector(9);
    EXPECT_EQ(c.run(), c.code);
    EXPECT_EQ(received_text(), c.bytes);
    EXPECT_EQ(sim::vector(9), before);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedByte,
    ::testing::Values(
        Refused{"options_EC", [] { return START_PROG(0x0A); }, 1, -1, "EC EC EC F4"},
        Refused{"options_byte", [] { return START_PROG(0x0A); }, 2, -2, "EC 0A 0A 0A F4"},
        Refused{"key_EA", [] { return PROGRAM_WHO(0x00, 0x76, 0x00); }, 1, -1, "EA EA EA F4"},
        Refused{"key_matrix", [] { return PROGRAM_WHO(0x00, 0x76, 0x00); }, 2, -2, "EA 00 00 00 F4"},
        Refused{"key_E9", [] { return PROGRAM_WHO(0x00, 0x76, 0x00); }, 3, -3, "EA 00 E9 E9 E9 F4"},
        Refused{"key_code", [] { return PROGRAM_WHO(0x00, 0x76, 0x00); }, 4, -4, "EA 00 E9 76 76 76 F4"},
        Refused{"key_attribute", [] { return PROGRAM_WHO(0x00, 0x76, 0x00); }, 5, -5, "EA 00 E9 76 00 00 00 F4"},
        Refused{"string_EA", [] { return PROGRAM_STR(5, STR_1C_32); }, 1, -1, "EA EA EA F4"},
        Refused{"string_number", [] { return PROGRAM_STR(5, STR_1C_32); }, 2, -1, "EA 05 05 05 F4"},
        Refused{"string_E8", [] { return PROGRAM_STR(5, STR_1C_32); }, 3, -1, "EA 05 E8 E8 E8 F4"},
        Refused{"string_first_byte", [] { return PROGRAM_STR(5, STR_1C_32); }, 4, -4, "EA 05 E8 1C 1C 1C F4"},
        Refused{"string_zero", [] { return PROGRAM_STR(5, STR_1C_32); }, 6, -4, "EA 05 E8 1C 32 00 00 00 F4"},
        Refused{"lock_EB", [] { return LOCK_PROG(1, 0x16, 0x00); }, 1, -1, "EB EB EB F4"},
        Refused{"lock_position", [] { return LOCK_PROG(1, 0x16, 0x00); }, 2, -2, "EB 01 01 01 F4"},
        Refused{"lock_code", [] { return LOCK_PROG(1, 0x16, 0x00); }, 3, -3, "EB 01 16 16 16 F4"},
        Refused{"lock_attribute", [] { return LOCK_PROG(1, 0x16, 0x00); }, 4, -4, "EB 01 16 00 00 00 F4"},
        // The closing byte refused for good: the keyboard may still be inside the
        // command, so the command fails with the closing byte's own code.
        Refused{"options_close", [] { return START_PROG(0x0A); }, 3, -3, "EC 0A F4 F4 F4"},
        Refused{"key_close", [] { return PROGRAM_WHO(0x00, 0x76, 0x00); }, 6, -6, "EA 00 E9 76 00 F4 F4 F4"},
        Refused{"string_close", [] { return PROGRAM_STR(5, STR_1C_32); }, 7, -5, "EA 05 E8 1C 32 00 F4 F4 F4"},
        Refused{"lock_close", [] { return LOCK_PROG(1, 0x16, 0x00); }, 5, -5, "EB 01 16 00 F4 F4 F4"}),
    [](const auto &info) { return std::string(info.param.name); });

// Bytes from the keyboard that answer no byte, in the first of two commands sent back
// to back as a run sends them (key 1, then key 2), and the wait for a late answer
// after them. A second answer for one byte fails the command at the byte during whose
// wait it came (the closing 0xF4 is still sent) and leaves the stray mark for the
// caller; one that comes only after the next byte was sent shifts every later answer
// by one, which only the late answer at the end shows. A self-test result or key
// bytes fail nothing.
struct Stray {
    const char *name;
    const char *answers;
    INT16 first, second; // the two results
    bool stray;          // KYBFLG_STRAY after the first command
    bool selftest;       // KYBFLG_SELFTEST after both
    bool late;           // LATE_ANSWER after both
    const char *wire;    // when the first command returned
};
void PrintTo(const Stray &c, std::ostream *os) { *os << c.name; }

class StrayAnswer : public KeyboardTest, public ::testing::WithParamInterface<Stray> {};

TEST_P(StrayAnswer, MarksTheCommand) {
    const Stray &c = GetParam();
    keyboard({{"KBPROG_SIM_ANSWERS", c.answers}});
    KYBFLG = 0;
    EXPECT_EQ(PROGRAM_WHO(0x00, 0x76, 0x00), c.first);
    EXPECT_EQ((KYBFLG & KYBFLG_STRAY) != 0, c.stray);
    EXPECT_EQ(wire_tokens(), c.wire);
    EXPECT_EQ(PROGRAM_WHO(0x01, 0x05, 0x00), c.second);
    EXPECT_EQ(LATE_ANSWER(), c.late) << wire_tokens();
    EXPECT_EQ((KYBFLG & KYBFLG_SELFTEST) != 0, c.selftest);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StrayAnswer,
    ::testing::Values(
        // the matrix code's 0xFA and 1 ms later a stray 0xFE, in 0xE9's wait, and
        // then 0xE9's own 0xFA
        Stray{"resend_after_an_ack", "2:FA+FE", -3, 0, true, false, false, "<EA >FA <00 >FA <E9 >FE >FA <F4 >FA"},
        // A second 0xFA is taken for 0xE9's, and from then on each answer for the next
        // byte's (0xE9's own comes even before the 0x76 has gone); the last one is
        // still to come after the second command.
        Stray{"second_ack", "2:FA+FA", 0, 0, false, false, true, "<EA >FA <00 >FA <E9 >FA >FA <76 <00 >FA >FA <F4"},
        // refused, and then acknowledged after all: the answer is not trusted
        Stray{"ack_after_a_resend", "1:FE+FA", -1, 0, true, false, false, "<EA >FE >FA <F4 >FA"},
        // after the closing byte's answer: the 0xFE comes in the next command's wait
        // for its 0xEA, and that byte's own 0xFA after it
        Stray{"after_the_close", "6:FA+FE", 0, -1, false, false, false,
              "<EA >FA <00 >FA <E9 >FA <76 >FA <00 >FA <F4 >FA"},
        Stray{"self_test_result_inside", "4:FA+AA", 0, 0, false, true, false,
              "<EA >FA <00 >FA <E9 >FA <76 >FA <00 >AA >FA <F4 >FA"},
        Stray{"key_bytes_inside", "3:FA+1C+F0+1C", 0, 0, false, false, false,
              "<EA >FA <00 >FA <E9 >FA <76 >1C >F0 >1C >FA <00 >FA <F4 >FA"}),
    [](const auto &info) { return std::string(info.param.name); });

using CommandFaults = KeyboardTest;

TEST_F(CommandFaults, ASingleResendIsCarriedByTheRetry) {
    keyboard({{"KBPROG_SIM_ANSWERS", "2:FE"}});
    double poll = poll_seconds();
    double start = machine_seconds();
    EXPECT_EQ(PROGRAM_WHO(0x00, 0x76, 0x00), 0);
    double took = machine_seconds() - start;
    EXPECT_EQ(wire_tokens(), "<EA >FA <00 >FE <00 >FA <E9 >FA <76 >FA <00 >FA <F4 >FA");
    ASSERT_TRUE(sim::progkbd_key(0x00));
    EXPECT_EQ(*sim::progkbd_key(0x00), (sim::ProgKey{0x76, 0x00}));
    // 7 bytes of about 1 ms each, the pause of 2000 polls (0.16 s) of the 0xFE and
    // the look for an 0xFA of the same byte after it
    EXPECT_NEAR(took, 0.007 + (2000 + SECOND_ANSWER_POLLS) * poll, 0.002);
}

TEST_F(CommandFaults, SilentKeyboardFailsEveryCommandWithMinusOne) {
    keyboard({{"KBPROG_SIM_KEYBOARD", "silent"}});
    EXPECT_EQ(START_PROG(0x0A), -1);
    EXPECT_EQ(PROGRAM_WHO(0x00, 0x76, 0x00), -1);
    EXPECT_EQ(PROGRAM_STR(5, STR_1C_32), -1);
    EXPECT_EQ(LOCK_PROG(1, 0x16, 0x00), -1);
    // first byte three times, then the closing byte three times
    EXPECT_EQ(received_text(), "EC EC EC F4 F4 F4 EA EA EA F4 F4 F4 EA EA EA F4 F4 F4 EB EB EB F4 F4 F4");
    EXPECT_EQ(sim::progkbd_memory_text(), "");
}

TEST_F(CommandFaults, ResendToEverythingFailsWithMinusOne) {
    keyboard({{"KBPROG_SIM_KEYBOARD", "resend"}});
    EXPECT_EQ(PROGRAM_WHO(0x00, 0x76, 0x00), -1);
    EXPECT_EQ(wire_tokens(), "<EA >FE <EA >FE <EA >FE <F4 >FE <F4 >FE <F4 >FE");
    EXPECT_EQ(sim::progkbd_memory_text(), "");
}

TEST_F(CommandFaults, CommandThatFailedIsNotStored) {
    // the attribute refused for good: the keyboard drops the whole definition
    keyboard({{"KBPROG_SIM_ANSWERS", "5:FE,6:-,7:FE"}});
    EXPECT_EQ(PROGRAM_WHO(0x10, 0x76, 0x02), -5);
    EXPECT_FALSE(sim::progkbd_key(0x10));
    // and the next command is taken whole
    EXPECT_EQ(PROGRAM_WHO(0x11, 0x05, 0x02), 0);
    EXPECT_EQ(sim::progkbd_memory_text(), "key 11 05 02\n");
}

TEST_F(CommandFaults, KeyPressedDuringACommandIsLost) {
    keyboard({});
    UINT16 word = 0;
    // A key pressed (set 2 make and break of A) while the command runs
    sim::progkbd_send({0x1C, 0xF0, 0x1C});
    EXPECT_EQ(PROGRAM_WHO(0x00, 0x76, 0x00), 0);
    PAUSE_MS(20);
    EXPECT_EQ(BIOS_KBD_PEEK(&word), 0);
    // The same key with the BIOS handler in place reaches the buffer.
    sim::progkbd_send({0x1C, 0xF0, 0x1C});
    PAUSE_MS(20);
    ASSERT_EQ(BIOS_KBD_PEEK(&word), 1);
    EXPECT_EQ(word, 0x1E61);
}

TEST_F(CommandFaults, ReadOneKeyReturnsTheBiosKeystroke) {
    keyboard({});
    sim::progkbd_send({0x1C, 0xF0, 0x1C});
    EXPECT_EQ(READONEKEY(), 0x1E61);
}

} // namespace
