// Each part of a programming run refused by the keyboard: its status line, the final
// line and the batch road's exit status. A part refused at one send is sent again
// after a reset the keyboard confirmed and goes through; one refused at all five sends
// fails for good, and the run goes on and reports it at the end.
#include <functional>
#include <string>

#include "app/main.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/progkbd.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

// The default 128-key layout with key number 5 a key string.
void layout_with_a_key_string() { key_string_key(4, {0x1C, 0x32}); }

struct Batch {
    INT16 status;
    std::string shown, memory;
    std::vector<uint8_t> received;
};

// The batch road in-process with k.cod, the keyboard answering as ANSWERS say.
Batch batch(const std::string &answers) {
    set_keyboard_env({{"KBPROG_SIM_ANSWERS", answers}});
    INIT_PROGRAM(&CONFIG_K128C);
    Batch b;
    capture_console(&b.shown);
    b.status = BATCH_MAIN("k.cod");
    b.memory = sim::progkbd_memory_text();
    for (const auto &w : sim::progkbd_wire())
        if (w.to_keyboard) b.received.push_back(w.byte);
    return b;
}

// The answers that refuse byte OFFSET of COMMAND at SENDS sends, each at all three
// attempts, on the batch road with k.cod.
std::string refusals(const std::string &command, int offset, int sends) {
    return refuse_sends([](const std::string &answers) { return batch(answers).received; }, command, offset, sends);
}

struct Part {
    const char *name;
    std::function<std::string()> command; // the part's command as the clean run sends it
    int offset;                           // the refused byte in it (its closing 0xF4: the last)
    int sends;                            // sends refused, each at all three attempts
    const char *line;                     // the part's status line, "" for none
    const char *final_line;
    INT16 status;
    const char *after; // a line the run still shows after the part's, "" for none
};
void PrintTo(const Part &c, std::ostream *os) { *os << c.name; }

class RefusedPart : public KeyboardTest, public ::testing::WithParamInterface<Part> {};

TEST_P(RefusedPart, ShowsItsLineAndExitStatus) {
    const Part &c = GetParam();
    keyboard({});
    layout_with_a_key_string();
    ASSERT_EQ(WRITE_KEY("k.cod"), 0);
    Batch clean = batch("");
    ASSERT_EQ(clean.status, EXIT_PROGRAM_OK);

    Batch b = batch(refusals(c.command(), c.offset, c.sends));
    EXPECT_NE(b.received, clean.received); // the refusals came
    EXPECT_EQ(b.status, c.status);
    size_t line = c.line[0] ? b.shown.find(std::string(c.line) + "\n") : 0;
    EXPECT_NE(line, std::string::npos) << b.shown;
    size_t final_line = b.shown.find(std::string(c.final_line) + "\n", line);
    EXPECT_NE(final_line, std::string::npos) << b.shown;
    if (c.after[0]) {
        EXPECT_NE(b.shown.find(std::string(c.after) + "\n", line), std::string::npos) << b.shown;
    }
    if (c.status == EXIT_PROGRAM_OK) {
        EXPECT_EQ(b.memory, clean.memory);
    } else {
        EXPECT_EQ(b.shown.find("Program OK"), std::string::npos);
    }
}

std::string key_command(int i) {
    return "EA " + hex2(KBCFG->MATRIXTBL[i]) + " E9 " + hex2(FKYCODE[i]) + " " + hex2(KEYATRI[i]) + " F4";
}

INSTANTIATE_TEST_SUITE_P(
    Run, RefusedPart,
    ::testing::Values(
        // the options byte refused three times (bytes 2..4): sent again after the reset
        Part{"options_once", [] { return std::string("EC 0A F4"); }, 1, 1, "", "Program OK      ", 0, ""},
        Part{"options_for_good", [] { return std::string("EC 0A F4"); }, 1, 5, "Options error", "Error code -2", 2,
             "Lock key = 6"},
        Part{"options_close_for_good", [] { return std::string("EC 0A F4"); }, 2, 5, "Options error",
             "Error code -3", 2, "Lock key = 6"},
        Part{"key_3_for_good", [] { return key_command(2); }, 1, 5, "Key error at = 3", "Error code -2", 2,
             "Lock key = 6"},
        Part{"key_1_close_for_good", [] { return key_command(0); }, 5, 5, "Key error at = 1", "Error code -6", 2,
             "Lock key = 6"},
        Part{"key_string_once", [] { return std::string("EA 05 E8 1C 32 00 F4"); }, 3, 1, "", "Program OK      ", 0,
             ""},
        Part{"key_string_for_good", [] { return std::string("EA 05 E8 1C 32 00 F4"); }, 3, 5,
             "Key string error at = 5", "Error code -4", 2, "Key = 6"},
        Part{"key_string_close_for_good", [] { return std::string("EA 05 E8 1C 32 00 F4"); }, 6, 5,
             "Key string error at = 5", "Error code -5", 2, "Lock key = 6"},
        Part{"delay_once", [] { return std::string("EA 81 E8 01 00 F4"); }, 3, 1, "", "Program OK      ", 0, ""},
        Part{"delay_for_good", [] { return std::string("EA 81 E8 01 00 F4"); }, 3, 5, "Delay error",
             "Error code -4", 2, "Lock key = 6"},
        Part{"delay_close_for_good", [] { return std::string("EA 81 E8 01 00 F4"); }, 5, 5, "Delay error",
             "Error code -5", 2, "Lock key = 6"},
        Part{"lock_3_once", [] { return std::string("EB 03 04 00 F4"); }, 2, 1, "", "Program OK      ", 0, ""},
        Part{"lock_3_for_good", [] { return std::string("EB 03 04 00 F4"); }, 2, 5, "Key error at = 3",
             "Error code -3", 2, ""},
        Part{"lock_6_close_for_good", [] { return std::string("EB 06 0B 00 F4"); }, 4, 5, "Key error at = 6",
             "Error code -5", 2, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The last failure decides the code of the final line: a key-lock position's over the
// options'.
TEST_F(RefusedPart, TheLastFailureGivesTheCode) {
    keyboard({});
    ASSERT_EQ(WRITE_KEY("k.cod"), 0);
    Batch clean = batch("");
    std::string options = refusals("EC 0A F4", 1, 5);
    Batch first = batch(options);
    EXPECT_NE(first.shown.find("Error code -2\n"), std::string::npos) << first.shown;
    std::string lock = refuse_sends([&](const std::string &answers) { return batch(options + answers).received; },
                                    "EB 03 04 00 F4", 2, 5);
    Batch b = batch(options + lock);
    EXPECT_EQ(b.status, EXIT_KEY_FAILED);
    size_t at = b.shown.find("Options error\n");
    EXPECT_NE(at, std::string::npos) << b.shown;
    at = b.shown.find("Key error at = 3\n", at);
    EXPECT_NE(at, std::string::npos) << b.shown;
    EXPECT_NE(b.shown.find("Error code -3\n", at), std::string::npos) << b.shown;
}

// A part that failed, and no reset can be confirmed after it (the keyboard answers
// nothing from its closing byte on): the run stops there. The keys after it are never
// said to have gone, and nothing reaches the keyboard but the final reset.
TEST_F(RefusedPart, NoConfirmedResetStopsTheRun) {
    keyboard({});
    layout_with_a_key_string();
    ASSERT_EQ(WRITE_KEY("k.cod"), 0);
    Batch clean = batch("");
    int string = find_bytes(clean.received, hex_bytes("EA 05 E8 1C 32 00 F4"));
    ASSERT_GT(string, 0);
    std::string answers = refusals("EA 05 E8 1C 32 00 F4", 3, 1); // the 0x1C, three times
    for (int n = string + 6; n < string + 6 + 40; n++) answers += std::to_string(n) + ":-,";
    Batch b = batch(answers);
    EXPECT_EQ(b.status, EXIT_KEY_FAILED);
    EXPECT_NE(b.shown.find("Key = 5\nKey string error at = 5\nKeyboard not reset: the rest not sent\nError code -4\n"),
              std::string::npos)
        << b.shown;
    EXPECT_EQ(b.shown.find("Key = 6"), std::string::npos) << b.shown;
    // the closing byte, the first 0xF4 before the reset, three resets, the final one
    std::vector<uint8_t> after(b.received.begin() + string + 5, b.received.end());
    EXPECT_EQ(hex_text(after), "F4 F4 F4 F4 F4 F4 FF FF FF FF");
    EXPECT_EQ(b.memory.find("string 05"), std::string::npos) << b.memory;
}

// The built program, as the technician runs it.
struct Program {
    const char *name;
    std::function<std::string()> answers; // found in-process with k.cod, the same default layout
    int status;
    const char *line;    // in its output
    const char *memory;  // a line of the keyboard's memory afterwards, "" for none
    const char *missing; // a memory line that must not be there, "" for none
};
void PrintTo(const Program &c, std::ostream *os) { *os << c.name; }

class BuiltProgram : public KeyboardTest, public ::testing::WithParamInterface<Program> {};

TEST_P(BuiltProgram, EndsWithItsLineAndStatus) {
    const Program &c = GetParam();
    const std::string bin = KB_BINARY_DIR;
    keyboard({});
    ASSERT_EQ(WRITE_KEY("k.cod"), 0);
    std::string answers = c.answers();
    clear_keyboard_env();
    ASSERT_EQ(run_command(bin + "/kbtool k128c defaults k128.cod > /dev/null"), 0);
    int status = run_command("env KBPROG_SIM_ANSWERS=" + answers + " KBPROG_SIM_MEMORY=m " + bin +
                             "/kbprog128c -PROGRAM=k128.cod > out.txt 2>&1 < /dev/null");
    std::string out = read_file("out.txt"), memory = read_file("m");
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    if (c.status != 0) {
        EXPECT_EQ(out.find("Program OK"), std::string::npos) << out;
    }
    if (c.memory[0]) {
        EXPECT_NE(memory.find(c.memory), std::string::npos) << memory;
    }
    if (c.missing[0]) {
        EXPECT_EQ(memory.find(c.missing), std::string::npos) << memory;
    }
}

std::string given(const char *answers) { return answers; }

INSTANTIATE_TEST_SUITE_P(
    Run, BuiltProgram,
    ::testing::Values(
        // Key 1's code byte (7..9) and its closing 0xF4 (10..12) refused three times
        // each, then the first 0xF4 before the reset (13) once: key 1 then goes whole
        // after the confirmed reset.
        Program{"burst_in_key_1", [] { return given("7:FE,8:FE,9:FE,10:FE,11:FE,12:FE,13:FE"); }, 0,
                "Program OK      ", "key 00 76 00\n", "key 00 EA"},
        // the options byte at all five sends
        Program{"options_for_good", [] { return refusals("EC 0A F4", 1, 5); }, 2, "Options error", "key 00 76 00\n",
                "options"},
        // Self-test results in the delay record (bytes 772..777): the record is not
        // given up, the keyboard takes none of the closing bytes as its value, and
        // the whole layout goes again after a confirmed reset.
        Program{"self_test_results_in_the_delay", [] { return given("773:FA+AA,774:FA+AA,775:FA+AA"); }, 0,
                "Keyboard out of step: all sent again", "\ndelay 01\n", "delay F4"}),
    [](const auto &info) { return info.param.name; });

} // namespace
