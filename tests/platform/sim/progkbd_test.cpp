// The simulated programmable keyboard's parser: raw byte streams in, its memory out,
// including commands cut short by refused bytes and resets in the middle.
#include <string>

#include "link/kbdlink.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/wirelog.h"
#include "tests/link/wire.h"
#include "tests/support/wirelog.h"

using namespace kbtest;

namespace {

// Each byte with KBDCMD (up to 3 attempts, so a refused byte goes out again by
// itself), KYBISR1 hooked; then time for a self-test to end.
void send_all(const std::string &bytes) {
    HOOK_KYBISR1();
    for (uint8_t b : hex_bytes(bytes)) KBDCMD(b);
    UNHOOK_KYBISR1();
    PAUSE_MS(400);
}

struct Stream {
    const char *name;
    const char *answers;
    const char *bytes;
    const char *memory;
};
void PrintTo(const Stream &c, std::ostream *os) { *os << c.name; }

class KeyboardMemory : public KeyboardTest, public ::testing::WithParamInterface<Stream> {};

TEST_P(KeyboardMemory, HoldsWhatWasTaken) {
    const Stream &c = GetParam();
    keyboard({{"KBPROG_SIM_ANSWERS", c.answers}});
    send_all(c.bytes);
    EXPECT_EQ(sim::progkbd_memory_text(), c.memory);
}

INSTANTIATE_TEST_SUITE_P(
    Progkbd, KeyboardMemory,
    ::testing::Values(
        Stream{"key", "", "EA 10 E9 05 02 F4", "key 10 05 02\n"},
        Stream{"sorted_by_matrix_code", "", "EA 31 E9 05 02 F4 EA 02 E9 06 00 F4", "key 02 06 00\nkey 31 05 02\n"},
        Stream{"redefined", "", "EA 10 E9 05 02 F4 EA 10 E9 06 00 F4", "key 10 06 00\n"},
        // the code byte 06 refused at all three attempts (bytes 10..12), then the close
        Stream{"cut_short_keeps_the_old_one", "10:FE,11:-,12:FE", "EA 10 E9 05 02 F4 EA 10 E9 06 F4",
               "key 10 05 02\n"},
        Stream{"ff_and_f4_where_a_value_belongs", "", "EA 10 E9 FF F4 F4", "key 10 FF F4\n"},
        Stream{"reset_where_e9_belongs", "", "EA 10 FF EA 11 E9 01 02 F4", "key 11 01 02\n"},
        // refused byte then reset: the command is dropped, the keyboard resets
        Stream{"reset_after_a_refused_byte", "4:FE,5:FE,6:FE", "EA 10 E9 05 FF EA 12 E9 03 04 F4",
               "key 12 03 04\n"},
        // A value the keyboard refused and then took is that value, also when it is
        // 0xF4 or 0xFF.
        Stream{"refused_delay_of_244_sent_again", "4:FE", "EA 81 E8 F4 00 F4", "delay F4\n"},
        Stream{"refused_code_ff_sent_again", "4:-", "EA 10 E9 FF 02 F4", "key 10 FF 02\n"},
        // after a refusal any other byte ends the command and is taken at rest
        Stream{"other_byte_after_a_refusal", "4:FE,5:FE,6:FE", "EA 10 E9 05 EB 01 16 00 F4", "lock 1 16 00\n"},
        // the byte awaited is the first one refused: the closing 0xF4, refused once
        // and then taken, ends the command
        Stream{"close_refused_after_a_refusal", "4:FE,5:FE,6:FE,7:FE", "EA 10 E9 05 F4 EA 11 E9 01 02 F4",
               "key 11 01 02\n"},
        Stream{"next_command_without_close", "", "EA 10 E9 05 02 EB 01 16 00 F4", "key 10 05 02\nlock 1 16 00\n"},
        Stream{"not_a_definition_after_all", "", "EA 10 77 EC 0B F4", "options 0B\n"},
        Stream{"matrix_code_out_of_range", "", "EA 80 E9 05 02 F4", ""},
        Stream{"lock_position_out_of_range", "", "EB 07 16 00 F4 EB 00 16 00 F4", ""},
        Stream{"string", "", "EA 05 E8 1C 32 00 F4", "string 05 1C 32\n"},
        Stream{"empty_string", "", "EA 07 E8 00 F4", "string 07\n"},
        Stream{"string_of_16_without_zero", "", "EA 09 E8 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 F4",
               "string 09 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10\n"},
        Stream{"string_cut_short", "6:FE,7:FE,8:FE", "EA 05 E8 1C 32 32 32 F4", ""},
        Stream{"delay_record", "", "EA 81 E8 2C 00 F4", "delay 2C\n"},
        Stream{"delay_record_of_0", "", "EA 81 E8 00 F4", "delay 00\n"},
        Stream{"options_locks_order", "", "EB 02 5A 80 F4 EC 11 F4 EB 01 16 00 F4",
               "options 11\nlock 1 16 00\nlock 2 5A 80\n"},
        Stream{"memory_kept_across_reset", "", "EC 0A F4 FF", "options 0A\n"},
        Stream{"led_command_is_not_memory", "", "ED 02 F4", ""},
        Stream{"malformed_answers_ignored", "x:FE,3:zz,0:FE,2:-", "EC 0A F4", "options 0A\n"},
        Stream{"malformed_answer_lists_ignored", "2:FA+,2:F,2:+FA,2:FAFE,2:-+FA", "EC 0A F4", "options 0A\n"}),
    [](const auto &info) { return std::string(info.param.name); });

using Progkbd = KeyboardTest;

TEST_F(Progkbd, ResetAnswersThenTestsItselfThenSendsAA) {
    keyboard({});
    send_all("ED 04 FF");
    EXPECT_EQ(sim::progkbd_leds(), 0x04);
    const auto &wire = sim::progkbd_wire();
    ASSERT_EQ(wire_tokens(), "<ED >FA <04 >FA <FF >FA >AA");
    EXPECT_EQ(wire[5].at_ns - wire[4].at_ns, 1000000u);
    EXPECT_EQ(wire[6].at_ns - wire[5].at_ns, 300000000u);
}

// An answer list: every byte in turn, 1 ms apart; the byte is taken when the first
// is 0xFA. The bytes go straight to the controller, 10 ms apart.
TEST_F(Progkbd, AnswerListsSendTheirBytesInTurn) {
    keyboard({{"KBPROG_SIM_ANSWERS", "1:FA+FE+AA,2:FE+FA,3:1C"}});
    for (uint8_t b : {0xED, 0x04, 0x04, 0x04}) {
        OUTPORTB(0x60, b);
        PAUSE_MS(10);
    }
    const auto &wire = sim::progkbd_wire();
    ASSERT_EQ(wire_tokens(), "<ED >FA >FE >AA <04 >FE >FA <04 >1C <04 >FA");
    EXPECT_EQ(wire[2].at_ns - wire[1].at_ns, 1000000u);
    EXPECT_EQ(wire[3].at_ns - wire[2].at_ns, 1000000u);
    // the LED byte was taken at its third send, not at the first or second
    EXPECT_EQ(sim::progkbd_leds(), 0x04);
    EXPECT_EQ(sim::progkbd_memory_text(), "");
}

TEST_F(Progkbd, KeyBytesGoOutAMillisecondApartInOrder) {
    keyboard({});
    sim::progkbd_send({0x1C, 0xF0});
    sim::progkbd_send({0x1C});
    PAUSE_MS(10);
    const auto &wire = sim::progkbd_wire();
    ASSERT_EQ(wire_tokens(), ">1C >F0 >1C");
    EXPECT_EQ(wire[1].at_ns - wire[0].at_ns, 1000000u);
    EXPECT_EQ(wire[2].at_ns - wire[1].at_ns, 1000000u);
}

TEST_F(Progkbd, LogAndMemoryFilesAtPowerOff) {
    keyboard({{"KBPROG_SIM_LOG", "wire.log"}, {"KBPROG_SIM_MEMORY", "memory.txt"}, {"KBPROG_SIM_ANSWERS", "2:FE"}});
    send_all("EB 03 5A 80 F4");
    sim::power_off();
    EXPECT_EQ(wire_log_bytes(read_file("wire.log")), "<- EB\n-> FA\n<- 03\n-> FE\n<- 03\n-> FA\n<- 5A\n-> FA\n<- 80\n-> FA\n<- F4\n-> FA\n");
    EXPECT_EQ(read_file("memory.txt"), "lock 3 5A 80\n");
}

// The log's form (platform/sim/wirelog.h), which a technician reads and tests parse:
// the heading, then a byte a line with its time in ms, right-aligned in ten columns.
TEST_F(Progkbd, TheLogHasTheTimeOfEveryByte) {
    keyboard({{"KBPROG_SIM_LOG", "wire.log"}});
    uint64_t start = sim::now();
    send_all("EC 0A");
    sim::power_off();
    std::string log = read_file("wire.log");
    const std::string heading = "# kbprog keyboard wire: the simulated programmable keyboard\n"
                                "# the simulated PC's machine time\n"
                                "# ms since switched on, \"<-\" a byte to the keyboard, \"->\" a byte from it\n";
    ASSERT_EQ(log.substr(0, heading.size()), heading);
    const auto &wire = sim::progkbd_wire();
    ASSERT_EQ(wire_tokens(), "<EC >FA <0A >FA");
    std::string lines;
    for (const auto &w : wire) lines += sim::wire_log_line(w.to_keyboard, w.byte, w.at_ns);
    EXPECT_EQ(log.substr(heading.size()), lines);
    EXPECT_GE(wire[0].at_ns, start);
    EXPECT_EQ(wire[1].at_ns - wire[0].at_ns, 1000000u); // answered 1 ms later
}

TEST(WireLog, LinesNotesAndTheHeadingsClock) {
    struct {
        bool to_keyboard;
        uint8_t byte;
        uint64_t at_ns;
        const char *line;
    } bytes[] = {{true, 0xEC, 0, "     0.000 <- EC\n"},
                 {false, 0xFA, 1000000, "     1.000 -> FA\n"},
                 {true, 0x0A, 412345, "     0.412 <- 0A\n"},
                 {false, 0x00, 123456789012ull, "123456.789 -> 00\n"}};
    for (const auto &b : bytes) EXPECT_EQ(sim::wire_log_line(b.to_keyboard, b.byte, b.at_ns), b.line);
    EXPECT_EQ(sim::wire_log_note("switched off", 2031114000), "#   2031.114 switched off\n");
    EXPECT_EQ(sim::wire_log_monotonic_start("# kbprog keyboard wire: x\n# switched on 2025-03-04 10:11:12.345 (local "
                                            "time); monotonic clock 5123.456789 s\n     0.000 <- EC\n"),
              5123456789000ll);
    EXPECT_EQ(sim::wire_log_monotonic_start("# kbprog keyboard wire: x\n# the simulated PC's machine time\n"), -1);
    // only the heading counts: a note further down names no clock of power-on
    EXPECT_EQ(sim::wire_log_monotonic_start("# a\n     0.000 <- EC\n# monotonic clock 12 s\n"), -1);
}

TEST_F(Progkbd, NothingProgrammedGivesAnEmptyMemoryFile) {
    keyboard({{"KBPROG_SIM_MEMORY", "memory.txt"}});
    sim::power_off();
    EXPECT_TRUE(file_exists("memory.txt"));
    EXPECT_EQ(read_file("memory.txt"), "");
}

} // namespace
