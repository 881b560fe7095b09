// The simulated PC keyboard and the programmable keyboard's own keys: the set 2 bytes
// each press and release sends.
#include <gtest/gtest.h>

#include <sstream>

#include "capture/capture.h"
#include "capture/kybisr.h"
#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "model/config.h"
#include "platform/pc.h"
#include "platform/sim/bios.h"
#include "platform/sim/machine.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/progkbd_keys.h"
#include "tests/support/keyfeed.h"
#include "tests/support/simfixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Compares, as hex text, the set 2 bytes that simulated keys send with byte streams written out in
// tables. The PC keyboard cases run small press and release scripts through sent_by. The
// programmable keyboard is checked first through its sequence functions alone, then after being
// programmed with PROGRAM_WHO, PROGRAM_STR and LOCK_PROG. The last tests let the bytes travel on,
// into the BIOS key buffer or into the capture code that must recognise the key again.
const auto hex = kbtest::hex_text;

// Runs "+Name -Name ..." on the keyboard and returns every byte it would send.
std::string sent_by(const std::string &keys) {
    std::istringstream in(keys);
    Bytes all;
    for (std::string k; in >> k;) {
        int key = sim::pckey_find(k.substr(1));
        EXPECT_GE(key, 0) << k;
        // The down and up calls return the bytes they send, so the script's output is gathered
        // here without reading the controller. A sign other than + counts as a release.
        Bytes b = k[0] == '+' ? sim::pckeyboard_down(key) : sim::pckeyboard_up(key);
        all.insert(all.end(), b.begin(), b.end());
    }
    return hex(all);
}

// The LED byte as the program sets it, through the keyboard's own command.
void set_leds(uint8_t leds) {
    // The command and its argument are two separate sends, 0xED first, and both need the program's
    // keyboard handler in place.
    HOOK_KYBISR1();
    ASSERT_TRUE(KBDCMD(0xED));
    ASSERT_TRUE(KBDCMD(leds));
    UNHOOK_KYBISR1();
    // If the keyboard has no LED byte yet, 0xEE stands in for it and matches none of the LED
    // values in the table.
    ASSERT_EQ(sim::progkbd_leds().value_or(0xEE), leds);
}

struct KeyCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char *name;
    // Zero sends no LED command; 0x02 turns on Num Lock and 0x06 adds Caps Lock.
    uint8_t leds;
    const char *keys;
    const char *bytes;
};

// Makes gtest print a failing case by its name instead of as raw bytes.
std::ostream &operator<<(std::ostream &os, const KeyCase &c) { return os << c.name; }

// Gray keys depend on Num Lock and Shift. With Num Lock alone, a press is wrapped in a made-up
// Shift, E0 12 before and E0 F0 12 after. With Shift alone, the held Shift is cancelled by E0 F0
// 12 and given back by E0 12 after the release. With both, nothing is added. Keypad slash cancels
// a held Shift in either Num Lock state and adds nothing by itself.
const KeyCase KEYS[] = {
    {"Letter", 0, "+A -A", "1C F0 1C"},
    {"F7", 0, "+F7 -F7", "83 F0 83"},
    {"Key102", 0, "+Key102 -Key102", "61 F0 61"},
    {"RightCtrl", 0, "+RCtrl -RCtrl", "E0 14 E0 F0 14"},
    {"RightAlt", 0, "+RAlt -RAlt", "E0 11 E0 F0 11"},
    {"KeypadEnter", 0, "+KPEnter -KPEnter", "E0 5A E0 F0 5A"},
    {"KeypadStar", 0, "+KPStar -KPStar", "7C F0 7C"},
    {"PrintScreenAlone", 0, "+PrtSc -PrtSc", "E0 12 E0 7C E0 F0 7C E0 F0 12"},
    {"ShiftPrintScreen", 0, "+LShift +PrtSc -PrtSc -LShift", "12 E0 7C E0 F0 7C F0 12"},
    {"CtrlPrintScreen", 0, "+RCtrl +PrtSc -PrtSc -RCtrl", "E0 14 E0 7C E0 F0 7C E0 F0 14"},
    {"AltPrintScreen", 0, "+LAlt +PrtSc -PrtSc -LAlt", "11 84 F0 84 F0 11"},
    {"Pause", 0, "+Pause -Pause", "E1 14 77 E1 F0 14 F0 77"},
    {"CtrlPause", 0, "+LCtrl +Pause -Pause -LCtrl", "14 E0 7E E0 F0 7E F0 14"},
    {"GrayUp", 0, "+Up -Up", "E0 75 E0 F0 75"},
    {"GrayUpNumLock", 0x02, "+Up -Up", "E0 12 E0 75 E0 F0 75 E0 F0 12"},
    {"GrayInsNumLockCaps", 0x06, "+Ins -Ins", "E0 12 E0 70 E0 F0 70 E0 F0 12"},
    {"LeftShiftGrayUp", 0, "+LShift +Up -Up -LShift", "12 E0 F0 12 E0 75 E0 F0 75 E0 12 F0 12"},
    {"RightShiftGrayDel", 0, "+RShift +Del -Del -RShift", "59 E0 F0 59 E0 71 E0 F0 71 E0 59 F0 59"},
    {"BothShiftsGrayEnd", 0, "+LShift +RShift +End -End -RShift -LShift",
     "12 59 E0 F0 12 E0 F0 59 E0 69 E0 F0 69 E0 12 E0 59 F0 59 F0 12"},
    {"ShiftGrayUpNumLock", 0x02, "+LShift +Up -Up -LShift", "12 E0 75 E0 F0 75 F0 12"},
    {"ShiftLetGoBeforeGray", 0, "+LShift +Up -LShift -Up", "12 E0 F0 12 E0 75 F0 12 E0 F0 75"},
    {"CtrlGrayHome", 0x02, "+LCtrl +Home -Home -LCtrl", "14 E0 12 E0 6C E0 F0 6C E0 F0 12 F0 14"},
    {"KeypadSlash", 0x02, "+KPSlash -KPSlash", "E0 4A E0 F0 4A"},
    {"ShiftKeypadSlash", 0, "+LShift +KPSlash -KPSlash -LShift", "12 E0 F0 12 E0 4A E0 F0 4A E0 12 F0 12"},
    {"ShiftKeypadSlashNumLock", 0x02, "+RShift +KPSlash -KPSlash -RShift", "59 E0 F0 59 E0 4A E0 F0 4A E0 59 F0 59"},
    {"Keypad8NumLock", 0x02, "+KP8 -KP8", "75 F0 75"},
    {"RepeatedPress", 0, "+A +A -A", "1C 1C F0 1C"},
    {"ReleaseOfAKeyNotDown", 0, "-A", ""},
};

class PcKeyboard : public kbtest::SimTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PcKeyboard, SendsTheSet2Bytes) {
    const KeyCase &c = GetParam();
    // The LED commands below are answered by interrupt, so interrupts must be on first.
    ENABLE();
    if (c.leds) set_leds(c.leds);
    EXPECT_EQ(sent_by(c.keys), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Sim, PcKeyboard, ::testing::ValuesIn(KEYS),
                         [](const ::testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

TEST(PcKeyboardNames, EveryScriptNameIsAKey) {
    const char *names[] = {"Esc", "Enter", "Backspace", "Tab", "Space", "LShift", "RShift", "LCtrl", "RCtrl",
                           "LAlt", "RAlt", "CapsLock", "NumLock", "ScrollLock", "PrtSc", "Pause", "Ins", "Del",
                           "Home", "End", "PgUp", "PgDn", "Up", "Down", "Left", "Right", "KPDot", "KPEnter",
                           "KPSlash", "KPStar", "KPMinus", "KPPlus", "Minus", "Equals", "LBracket", "RBracket",
                           "Backslash", "Semicolon", "Quote", "Backquote", "Comma", "Period", "Slash", "Key102"};
    for (const char *n : names) EXPECT_GE(sim::pckey_find(n), 0) << n;
    for (char c = 'A'; c <= 'Z'; c++) EXPECT_GE(sim::pckey_find(std::string(1, c)), 0) << c;
    for (char c = '0'; c <= '9'; c++) EXPECT_GE(sim::pckey_find(std::string(1, c)), 0) << c;
    for (int i = 0; i <= 9; i++) EXPECT_GE(sim::pckey_find("KP" + std::to_string(i)), 0) << i;
    for (int i = 1; i <= 12; i++) EXPECT_GE(sim::pckey_find("F" + std::to_string(i)), 0) << i;
    // 26 letters, 10 digits, 10 keypad digits, 12 function keys and the 44 names above make 102.
    // An added key fails here until it is listed.
    EXPECT_EQ(sim::pckey_count(), 26 + 10 + 10 + 12 + int(sizeof names / sizeof names[0]));
    EXPECT_EQ(sim::pckey_find("a"), -1) << "names are exact";
    EXPECT_EQ(sim::pckey_find("F13"), -1);
}

TEST(PcKeyboardNames, CharactersOfAUsKeyboard) {
    const struct { char c; const char *key; bool shift; } cases[] = {
        {'a', "A", false}, {'Z', "Z", true}, {'1', "1", false}, {'!', "1", true}, {'@', "2", true},
        {'~', "Backquote", true}, {'`', "Backquote", false}, {' ', "Space", false}, {'"', "Quote", true},
        {'?', "Slash", true}, {'\\', "Backslash", false}, {'|', "Backslash", true}, {'+', "Equals", true},
    };
    for (const auto &c : cases) {
        int key = -1;
        // Both outputs start out wrong, so a call that returns true without setting them fails.
        bool shift = !c.shift;
        ASSERT_TRUE(sim::pckey_for_char(c.c, &key, &shift)) << c.c;
        EXPECT_STREQ(sim::pckey_name(key), c.key) << c.c;
        EXPECT_EQ(shift, c.shift) << c.c;
    }
    int key;
    bool shift;
    // A character that no key types must be refused, and so must the line feed.
    EXPECT_FALSE(sim::pckey_for_char('\x82', &key, &shift));
    EXPECT_FALSE(sim::pckey_for_char('\n', &key, &shift));
}

// ---- the programmable keyboard's matrix keys and key lock ---------------------------------

struct CodeCase {
    // The bits of atri, as the cases show them: 0x01 Ctrl, 0x02 Shift, 0x04 Alt, 0x08 right Alt,
    // 0x10 a Caps Lock tap before and after, 0x20 Print Screen, 0x40 Pause, 0x80 the E0 prefix.
    uint8_t code, atri;
    const char *press, *release;
};

// Modifiers go down before the code and come up after it in reverse order: attribute 0x03 presses
// 14 12 05 and releases F0 05 F0 12 F0 14. A Pause is sent whole at the press, so its release is
// empty, or only lets go of Ctrl. Code 0 sends nothing, whatever its attribute.
TEST(ProgKeys, CodeWithItsAttributeByte) {
    const CodeCase cases[] = {
        {0x1C, 0x00, "1C", "F0 1C"},
        {0x16, 0x02, "12 16", "F0 16 F0 12"},
        {0x05, 0x03, "14 12 05", "F0 05 F0 12 F0 14"},
        {0x15, 0x08, "E0 11 15", "F0 15 E0 F0 11"},
        {0x0C, 0x04, "11 0C", "F0 0C F0 11"},
        {0x75, 0x80, "E0 75", "E0 F0 75"},
        {0x1C, 0x10, "58 F0 58 1C", "F0 1C 58 F0 58"},
        {0x16, 0x08, "E0 11 16", "F0 16 E0 F0 11"},
        {0x7C, 0x20, "E0 12 E0 7C", "E0 F0 7C E0 F0 12"},
        {0x7C, 0xA0, "E0 12 E0 7C", "E0 F0 7C E0 F0 12"},
        {0x7C, 0x22, "12 E0 7C", "E0 F0 7C F0 12"},
        {0x7C, 0x24, "11 84", "F0 84 F0 11"},
        {0x77, 0x40, "E1 14 77 E1 F0 14 F0 77", ""},
        {0x7E, 0xC1, "14 E0 7E E0 F0 7E", "F0 14"},
        {0x00, 0x02, "", ""},
    };
    for (const auto &c : cases) {
        sim::KeySequence s = sim::progkbd_code_sequence(c.code, c.atri);
        EXPECT_EQ(hex(s.press), c.press) << std::hex << int(c.code) << " " << int(c.atri);
        EXPECT_EQ(hex(s.release), c.release) << std::hex << int(c.code) << " " << int(c.atri);
    }
}

// Plain codes are sent as a press and a release at once. A modifier code stays down until its
// closing code, so 12 1C 99 sends 12, then 1C F0 1C, then F0 12. Other high codes stand for whole
// keys, such as 9C for keypad slash, while 83 is still the plain code of F7. A zero ends the
// string early.
TEST(ProgKeys, KeyStringBytes) {
    const struct { Bytes string; const char *sent; } cases[] = {
        {{0x1C, 0x32}, "1C F0 1C 32 F0 32"},
        {{0x12, 0x1C, 0x99}, "12 1C F0 1C F0 12"},
        {{0x14, 0x9A, 0x11, 0x9B}, "14 F0 14 11 F0 11"},
        {{0xA0, 0x15, 0xA1}, "E0 11 15 F0 15 E0 F0 11"},
        {{0x9C}, "E0 4A E0 F0 4A"},
        {{0x90, 0x84, 0x98}, "E0 75 E0 F0 75 E0 69 E0 F0 69 E0 7D E0 F0 7D"},
        {{0x9D}, "E0 12 E0 7C E0 F0 7C E0 F0 12"},
        {{0x14, 0x9D, 0x9A}, "14 E0 7C E0 F0 7C F0 14"},
        {{0x9E}, "E1 14 77 E1 F0 14 F0 77"},
        {{0x83, 0x5A}, "83 F0 83 5A F0 5A"},
        {{0x1C, 0x00, 0x32}, "1C F0 1C"},
        {{}, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(hex(sim::progkbd_string_sequence(c.string)), c.sent) << hex(c.string);
    Bytes seventeen(17, 0x1C);
    // The seventeenth code is dropped, and each of the other 16 gives three bytes, 1C F0 1C, which
    // makes 48.
    EXPECT_EQ(sim::progkbd_string_sequence(seventeen).size(), 16u * 3) << "16 bytes at most";
}

class ProgKeysProgrammed : public kbtest::SimTest {
protected:
    void SetUp() override {
        kbtest::SimTest::SetUp();
        ENABLE();
    }
};

TEST_F(ProgKeysProgrammed, SendsWhatTheKeyboardWasProgrammedWith) {
    ASSERT_EQ(PROGRAM_WHO(0x20, 0x16, 0x02), 0);   // a code key
    // The zero ends the string; the codes before it hold Shift around 0x23.
    UINT8 str[] = {0x12, 0x23, 0x99, 0};
    // With key code 0 the third argument no longer holds modifiers but the number of a key string,
    // which may be defined afterwards.
    ASSERT_EQ(PROGRAM_WHO(0x21, 0x00, 0x05), 0);   // a key-string key: string 5
    ASSERT_EQ(PROGRAM_STR(0x05, str), 0);
    ASSERT_EQ(PROGRAM_WHO(0x22, 0x00, 0x81), 0);   // a null key
    ASSERT_EQ(PROGRAM_WHO(0x24, 0x00, 0x07), 0);   // a key string never sent
    ASSERT_EQ(LOCK_PROG(3, 0x1C, 0x02), 0);
    // Gives the keyboard machine time to take in what was programmed before its keys are looked
    // at.
    sim::spend(10 * sim::MS);

    EXPECT_EQ(hex(sim::progkbd_matrix_sequence(0x20).press), "12 16");
    EXPECT_EQ(hex(sim::progkbd_matrix_sequence(0x20).release), "F0 16 F0 12");
    EXPECT_EQ(hex(sim::progkbd_matrix_sequence(0x21).press), "12 23 F0 23 F0 12");
    // A key string contains its own releases, so letting the key go adds nothing.
    EXPECT_EQ(hex(sim::progkbd_matrix_sequence(0x21).release), "");
    EXPECT_EQ(hex(sim::progkbd_matrix_sequence(0x22).press), "") << "null key";
    EXPECT_EQ(hex(sim::progkbd_matrix_sequence(0x23).press), "") << "never programmed";
    EXPECT_EQ(hex(sim::progkbd_matrix_sequence(0x24).press), "") << "its string never came";
    EXPECT_EQ(hex(sim::progkbd_lock_sequence(3).press), "12 1C");
    EXPECT_EQ(hex(sim::progkbd_lock_sequence(4).press), "") << "never programmed";

    // the bytes reach the program through the controller
    sim::progkbd_matrix_down(0x20);
    sim::progkbd_matrix_up(0x20);
    sim::progkbd_turn_lock(3);
    // Time for the bytes to pass the controller and for the BIOS to turn them into key words,
    // which needs the interrupts enabled in SetUp.
    sim::spend(50 * sim::MS);
    uint16_t w;
    std::vector<uint16_t> words;
    while (sim::kbd_buffer_take(&w)) words.push_back(w);
    // Shift with 0x16 arrives as scan code 0x02 and '!' (0x21), and the lock's Shift with 0x1C as
    // 0x1E and 'A' (0x41).
    EXPECT_EQ(words, (std::vector<uint16_t>{0x0221, 0x1E41}));
}

TEST_F(ProgKeysProgrammed, ReleaseUndoesWhatThePressSent) {
    ASSERT_EQ(PROGRAM_WHO(0x10, 0x16, 0x02), 0);
    sim::spend(10 * sim::MS);
    Bytes down = sim::progkbd_matrix_down(0x10);
    ASSERT_EQ(PROGRAM_WHO(0x10, 0x1C, 0x01), 0);   // reprogrammed while held
    // The release follows the bytes sent at the press, not the new definition. Otherwise F0 12
    // would never come and Shift would stay down.
    EXPECT_EQ(hex(sim::progkbd_matrix_up(0x10)), "F0 16 F0 12");
    EXPECT_EQ(hex(sim::progkbd_matrix_up(0x10)), "") << "already up";
    EXPECT_EQ(hex(down), "12 16");
}

// A definition captured from the PC keyboard, programmed, and pressed on the
// programmable keyboard, is captured again as the same key: what the key test relies on.
struct RoundTrip {
    const char *symbol;
    uint8_t code, atri;
    // Handed to READKEY, and it affects the attribute found: Print Scrn with 0x20 and with 0xA0
    // sends the same bytes, yet is expected back as 0x20 for job 1 and 0xA0 for job 0.
    INT16 job;
    // Chooses NOLOCK over HASLOCK before the key is read; the Caps Lock tap of attribute 0x10 is
    // the one case run with HASLOCK.
    bool frozen;
};

TEST_F(ProgKeysProgrammed, ProgrammedKeyIsCapturedAsDefined) {
    const RoundTrip cases[] = {
        {"!", 0x16, 0x02, 0, true},        {"q", 0x15, 0x08, 0, true},
        {"a", 0x1C, 0x01, 0, true},        {"F1", 0x05, 0x03, 0, true},
        {"F4", 0x0C, 0x04, 0, true},       {"Up", 0x75, 0x80, 1, true},
        {"8 Up", 0x75, 0x00, 1, true},     {"Enter (R)", 0x5A, 0x80, 1, true},
        {"/", 0x4A, 0x80, 1, true},        {"Print Scrn", 0x7C, 0x20, 1, true},
        {"Print Scrn", 0x7C, 0xA0, 0, true}, {"Pause", 0x77, 0x40, 1, true},
        {"Pause", 0x7E, 0xC1, 0, true},    {"A", 0x1C, 0x10, 0, false},
        {"Ctrl (R)", 0x14, 0x80, 1, true}, {"Shift (L)", 0x12, 0x00, 1, true},
        {"Caps Lock", 0x58, 0x00, 1, true},
    };
    // A constant, so the lambdas below can use it without capturing it.
    const uint8_t matrix = 0x30;
    for (const auto &c : cases) {
        // Each case starts on a new machine, so no definition or held key carries over from the
        // case before.
        kbtest::fresh_machine(&CONFIG_K128C);
        KYBFLG = 0;
        ENABLE();
        ASSERT_EQ(PROGRAM_WHO(matrix, c.code, c.atri), 0);
        ENTERKYBISR();
        if (c.frozen) NOLOCK();
        else HASLOCK();
        // Press and release are queued before READKEY is called, since they must happen while it
        // is reading. The key is held for 50 ms.
        sim::schedule(sim::now() + 10 * sim::MS, [] { sim::progkbd_matrix_down(matrix); });
        sim::schedule(sim::now() + 60 * sim::MS, [] { sim::progkbd_matrix_up(matrix); });
        READKEY(c.job);
        // Keeps the program's handler in place until well after the release at 60 ms, so those
        // bytes do not arrive once it has gone.
        sim::spend(200 * sim::MS);
        ENDKYBISR();
        CLEAR_STATE();
        EXPECT_STREQ(SYMBOL, c.symbol) << c.symbol;
        EXPECT_EQ(KEYCODE, c.code) << c.symbol;
        EXPECT_EQ(ATRI, c.atri) << c.symbol;
    }
    // The last case ends with NOLOCK in force, and this keeps it from reaching later tests in the
    // same process.
    HASLOCK();
}

} // namespace
