// The programming run: the byte stream of a whole layout, the keyboard's memory after
// it, the status lines and the outcome, against answering and failing keyboards.
#include <string>

#include "app/main.h"
#include "link/kbdcmds.h"
#include "link/program.h"
#include "model/layout.h"
#include "platform/ROMDAT.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "screen/draw.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

// Matrix code, key code and attribute come from three tables that share the index i, read at the
// moment of the call. Settings must therefore be in place before an expected stream is built.
std::string key_command(int i) {
    return "EA " + hex2(KBCFG->MATRIXTBL[i]) + " E9 " + hex2(FKYCODE[i]) + " " + hex2(KEYATRI[i]) + " F4";
}

// The stream of the model as it is, for a layout of code and null keys only.
std::string plain_stream(const char *options, const char *delay) {
    // No key string commands are emitted here, so a layout with a key string in use would not
    // match this stream. The delay is passed as text because its length varies: "01 00", but only
    // "00" for zero.
    std::string out = std::string("EC ") + options + " F4";
    for (int i = 0; i < NKEYS; i++) out += " " + key_command(i);
    out += std::string(" EA 81 E8 ") + delay + " F4";
    return out + lock_commands() + " FF";
}

// Batch text mode, as the batch road sets it up.
INT16 run_in_text_mode() {
    NOW_TEXT = 1;
    TEXT_CLEAR();
    return DO_PROGRAM();
}

class PlainLayout : public SimConfigTest {
protected:
    void TearDown() override {
        // The keyboard settings are cleared before the base class teardown, so that none of them
        // carries over into the next test.
        clear_keyboard_env();
        SimConfigTest::TearDown();
    }
};

TEST_P(PlainLayout, SendsEveryKeyOneDelayRecordAndSixLockPositions) {
    clear_keyboard_env();
    INIT_PROGRAM(GetParam());
    EXPECT_EQ(run_in_text_mode(), 0);
    EXPECT_EQ(received_text(), plain_stream("0A", "01 00"));
    // The keyboard holds the whole layout.
    for (int i = 0; i < NKEYS; i++) {
        // The simulated keyboard files keys by matrix code, not by index. The lookup must succeed
        // before the result is dereferenced below.
        auto key = sim::progkbd_key(uint8_t(KBCFG->MATRIXTBL[i]));
        ASSERT_TRUE(key) << "key index " << i;
        EXPECT_EQ(*key, (sim::ProgKey{FKYCODE[i], KEYATRI[i]})) << "key index " << i;
    }
    for (int p = 1; p <= 6; p++) ASSERT_TRUE(sim::progkbd_lock(uint8_t(p)));
    EXPECT_EQ(sim::progkbd_options(), 0x0A);
    EXPECT_EQ(sim::progkbd_delay(), 0x01);
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, PlainLayout, ::testing::ValuesIn(all_configs()), ConfigName());

using RunTest = KeyboardTest;

TEST_F(RunTest, StartsWithTheOptionsAndTheFirstDefaultKey) {
    keyboard({});
    run_in_text_mode();
    // Nine bytes as hex pairs with eight spaces make 26 characters. The literal text also checks
    // the table values, which key_command would merely copy.
    EXPECT_EQ(received_text().substr(0, 26), "EC 0A F4 EA 00 E9 76 00 F4");
}

// Four option settings and the delay go in; the options byte, the delay bytes on the wire and the
// delay the keyboard ends up holding are expected back.
struct OptionCase {
    const char *name;
    INT16 repeat, click, extkb, modekey, delay;
    const char *options, *delay_bytes, *memory_delay;
};
void PrintTo(const OptionCase &c, std::ostream *os) { *os << c.name; }

class OptionsByte : public KeyboardTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionsByte, FollowsTheOptions) {
    const OptionCase &c = GetParam();
    keyboard({});
    REPEAT = c.repeat;
    CLICK = c.click;
    EXTKB = c.extkb;
    MODEKEY = c.modekey;
    KDELAY = c.delay;
    run_in_text_mode();
    EXPECT_EQ(received_text(), plain_stream(c.options, c.delay_bytes));
    EXPECT_EQ(hex2(*sim::progkbd_delay()), c.memory_delay);
}

// Changing only CLICK from 1 to 0 turns 0A into 0B, so bit 0 is set when the click is off. The
// delay keeps its low byte: 300 is 0x12C and gives 2C, -1 gives FF. A delay of 0 is sent as a
// single 00, and 244 shows that F4 inside a record is data, not the close.
INSTANTIATE_TEST_SUITE_P(
    Run, OptionsByte,
    ::testing::Values(OptionCase{"initial", 0, 1, 1, 0, 1, "0A", "01 00", "01"},
                      OptionCase{"all_changed", 1, 0, 0, 1, 1, "11", "01 00", "01"},
                      OptionCase{"noclick_only", 0, 0, 1, 0, 1, "0B", "01 00", "01"},
                      OptionCase{"delay_0", 0, 1, 1, 0, 0, "0A", "00", "00"},
                      OptionCase{"delay_300_low_byte", 0, 1, 1, 0, 300, "0A", "2C 00", "2C"},
                      OptionCase{"delay_minus_1", 0, 1, 1, 0, -1, "0A", "FF 00", "FF"},
                      OptionCase{"delay_244_is_data", 0, 1, 1, 0, 244, "0A", "F4 00", "F4"}),
    [](const auto &info) { return std::string(info.param.name); });

// Key 5 a key string, key 7 a null key, key 9 a string of 16 codes, key 12 code 0
// with an attribute that names no slot.
void mixed_layout() {
    FKYCODE[4] = 0;
    // The attribute is the slot number counted from 1, while KEYSTR is indexed from 0: slot 5 is
    // KEYSTR[4].
    KEYATRI[4] = 5;
    const UINT8 s5[] = {0x1C, 0x32, 0x00};
    memcpy(KEYSTR[4], s5, sizeof s5);
    KEYSTR[4][KEYSTR_INUSE] = 1;
    FKYCODE[6] = 0;
    KEYATRI[6] = NULLKEY_ATRI;
    FKYCODE[8] = 0;
    KEYATRI[8] = 9;
    // Codes 0x12 to 0x21 fill all 16 places. The zero after them is stored in the slot but not
    // sent.
    for (int b = 0; b < 16; b++) KEYSTR[8][b] = uint8_t(0x12 + b);
    KEYSTR[8][16] = 0;
    KEYSTR[8][KEYSTR_INUSE] = 1;
    // Code 0 alone must not trigger a string command: with attribute 0 only the key definition is
    // expected.
    FKYCODE[11] = 0;
    KEYATRI[11] = 0;
}

TEST_F(RunTest, KeyStringsGoRightAfterTheirKey) {
    keyboard({});
    mixed_layout();
    run_in_text_mode();
    std::string expected = "EC 0A F4";
    for (int i = 0; i < NKEYS; i++) {
        expected += " " + key_command(i);
        if (i == 4) expected += " EA 05 E8 1C 32 00 F4";
        if (i == 8) expected += " EA 09 E8 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 F4";
    }
    expected += " EA 81 E8 01 00 F4" + lock_commands() + " FF";
    EXPECT_EQ(received_text(), expected);
    EXPECT_EQ(key_command(4), "EA 20 E9 00 05 F4");
    // The first nine characters, "EA", the matrix code, "E9" and their spaces, are skipped,
    // leaving the null key's code and attribute.
    EXPECT_EQ(key_command(6).substr(9), "00 81 F4");

    std::string memory = sim::progkbd_memory_text();
    EXPECT_NE(memory.find("\nkey 20 00 05\n"), std::string::npos) << memory;
    EXPECT_NE(memory.find("\nstring 05 1C 32\nstring 09 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21\ndelay 01\n"),
              std::string::npos)
        << memory;
}

TEST_F(RunTest, LeavesTheLayoutAndClearsTheShiftState) {
    keyboard({});
    mixed_layout();
    UINT8 before[MAXKEYS];
    memcpy(before, KEYATRI, sizeof before);
    // Nonzero values are planted first, so the zeros checked below can only come from the run.
    POKEB(BIOSDATA_SEG, SHFLGS, 0x03);
    POKEB(BIOSDATA_SEG, SHFLGS2, 0x01);
    POKEB(BIOSDATA_SEG, ALTDATA, 0x41);
    run_in_text_mode();
    EXPECT_EQ(memcmp(before, KEYATRI, sizeof before), 0);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS), 0);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS2), 0);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, ALTDATA), 0);
}

// A run of answered bytes waits for nothing but the answers (1 ms each, taken as they
// come), one look for a late answer at its end and the final second: in machine time
// within 2 % of that floor.
TEST_F(RunTest, AnsweredRunTakesAMillisecondPerByteAndTheFinalSecond) {
    keyboard({});
    double start = machine_seconds();
    EXPECT_EQ(run_in_text_mode(), 0);
    double took = machine_seconds() - start;
    double floor = double(sim::progkbd_bytes_received()) * 0.001 + 1.0;
    EXPECT_GT(took, floor);
    EXPECT_LT(took, 1.02 * floor);
}

} // namespace
