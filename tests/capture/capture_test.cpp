// Key capture through the simulated external keyboard: keys pressed while READKEY
// waits, and the captured key it leaves.
#include <gtest/gtest.h>

#include <sstream>

#include "capture/capture.h"
#include "capture/codetables.h"
#include "capture/kybisr.h"
#include "link/kbdlink.h"
#include "model/config.h"
#include "platform/ROMDAT.h"
#include "platform/pc.h"
#include "platform/sim/hercules.h"
#include "platform/sim/machine.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/testapi.h"
#include "platform/sim/vga.h"
#include "screen/draw.h"
#include "tests/support/keyfeed.h"
#include "tests/support/simfixture.h"

namespace {

// Schedules KEYS ("+Name" press, "-Name" release, separated by blanks) on the external
// keyboard, 20 ms apart, starting 10 ms from now.
void schedule_keys(const std::string &keys) {
    std::istringstream in(keys);
    uint64_t at = sim::now() + 10 * sim::MS;
    for (std::string k; in >> k; at += 20 * sim::MS) {
        int key = sim::pckey_find(k.substr(1));
        ASSERT_GE(key, 0) << k;
        bool down = k[0] == '+';
        sim::schedule(at, [key, down] {
            if (down) sim::pckeyboard_press(key);
            else sim::pckeyboard_release(key);
        });
    }
}

// One capture as an edit command makes it: install, lock mode, READKEY, remove.
void capture(const std::string &keys, INT16 job, bool frozen) {
    ENTERKYBISR();
    if (frozen) NOLOCK();
    else HASLOCK();
    schedule_keys(keys);
    READKEY(job);
    kbtest::run_ms(400);   // the rest of the keys, released after the capture ended
    ENDKYBISR();
    CLEAR_STATE();
    kbtest::take_keystrokes();
}

struct CaptureCase {
    const char *name;
    INT16 job;
    bool frozen;
    const char *keys;
    const char *symbol;        // all builds but the 120-key ones
    const char *symbol120;     // the 120-key builds (nullptr: the same)
    UINT16 code, atri;
};

const CaptureCase CASES[] = {
    {"Mode1LeftShift", 1, true, "+LShift -LShift", "Shift (L)", "Shft (L)", 0x12, 0x00},
    {"Mode1RightShift", 1, true, "+RShift -RShift", "Shift (R)", "Shft (R)", 0x59, 0x00},
    {"Mode1LeftAlt", 1, true, "+LAlt -LAlt", "Alt (L)", nullptr, 0x11, 0x00},
    {"Mode1RightAlt", 1, true, "+RAlt -RAlt", "Alt (R)", nullptr, 0x11, 0x80},
    {"Mode1LeftCtrl", 1, true, "+LCtrl -LCtrl", "Ctrl (L)", nullptr, 0x14, 0x00},
    {"Mode1RightCtrl", 1, true, "+RCtrl -RCtrl", "Ctrl (R)", nullptr, 0x14, 0x80},
    {"Mode0Shift1", 0, true, "+LShift +1 -1 -LShift", "!", nullptr, 0x16, 0x02},
    {"Mode0RightAltQ", 0, true, "+RAlt +Q -Q -RAlt", "q", nullptr, 0x15, 0x08},
    {"Mode0RightCtrlA", 0, true, "+RCtrl +A -A -RCtrl", "a", nullptr, 0x1C, 0x01},
    {"Mode0CtrlShiftF1", 0, true, "+LCtrl +LShift +F1 -F1 -LShift -LCtrl", "F1", nullptr, 0x05, 0x03},
    {"Mode0AltF4", 0, true, "+LAlt +F4 -F4 -LAlt", "F4", nullptr, 0x0C, 0x04},
    {"Mode1GrayUp", 1, true, "+Up -Up", "Up", "\x18", 0x75, 0x80},
    {"Mode1Keypad8", 1, true, "+KP8 -KP8", "8 Up", "8 \x18", 0x75, 0x00},
    {"Mode0ShiftKeypad8", 0, true, "+LShift +KP8 -KP8 -LShift", "8", nullptr, 0x75, 0x02},
    {"Mode1KeypadEnter", 1, true, "+KPEnter -KPEnter", "Enter (R)", "CR (R)", 0x5A, 0x80},
    {"Mode1MainEnter", 1, true, "+Enter -Enter", "Enter (L)", "CR (L)", 0x5A, 0x00},
    {"Mode1KeypadSlash", 1, true, "+KPSlash -KPSlash", "/", nullptr, 0x4A, 0x80},
    {"Mode1KeypadStar", 1, true, "+KPStar -KPStar", "*", nullptr, 0x7C, 0x00},
    {"Mode1Pause", 1, true, "+Pause -Pause", "Pause", "Paus", 0x77, 0x40},
    {"Mode2Pause", 2, true, "+Pause -Pause", "Pause", "Paus", 0x77, 0x40},
    {"Mode0CtrlBreak", 0, true, "+LCtrl +Pause -Pause -LCtrl", "Pause", "Paus", 0x7E, 0xC1},
    {"Mode1PrintScreen", 1, true, "+PrtSc -PrtSc", "Print Scrn", "Prn Scrn", 0x7C, 0x20},
    {"Mode0PrintScreen", 0, true, "+PrtSc -PrtSc", "Print Scrn", "Prn Scrn", 0x7C, 0xA0},
    {"Mode1FrozenCapsLock", 1, true, "+CapsLock -CapsLock", "Caps Lock", nullptr, 0x58, 0x00},
    {"Mode0FrozenCapsLock", 0, true, "+CapsLock -CapsLock", "Caps Lock", nullptr, 0x58, 0x00},
    {"Mode2FrozenNumLock", 2, true, "+NumLock -NumLock", "Num Lock", nullptr, 0x77, 0x00},
    {"Mode1NormalNumLock", 1, false, "+NumLock -NumLock", "Num Lock", nullptr, 0x77, 0x00},
    {"Mode1NormalScrollLock", 1, false, "+ScrollLock -ScrollLock", "Scrl Lock", nullptr, 0x7E, 0x00},
    {"Mode2CtrlAlone", 2, true, "+LCtrl -LCtrl", "Ctrl (L)", nullptr, 0x14, 0x00},
    {"Mode2ShiftA", 2, true, "+LShift +A -A -LShift", "A", nullptr, 0x1C, 0x02},
    {"Mode0CapsLockA", 0, false, "+CapsLock -CapsLock +A -A", "A", nullptr, 0x1C, 0x10},
    {"Mode0CapsLock1", 0, false, "+CapsLock -CapsLock +1 -1", "1", nullptr, 0x16, 0x08},
    {"Mode0CapsLockShiftA", 0, false, "+CapsLock -CapsLock +LShift +A -A -LShift", "a", nullptr, 0x1C, 0x0A},
    {"Mode0NumLockKeypad7", 0, false, "+NumLock -NumLock +KP7 -KP7", "7", nullptr, 0x6C, 0x00},
    {"Mode0NumLockKeypadDot", 0, false, "+NumLock -NumLock +KPDot -KPDot", ".", nullptr, 0x71, 0x00},
    {"Mode0NumLockGrayHome", 0, false, "+NumLock -NumLock +Home -Home", "Home", nullptr, 0x6C, 0x80},
    {"Mode1Key102", 1, true, "+Key102 -Key102", "\\", nullptr, 0x61, 0x00},
    {"Mode1F12", 1, true, "+F12 -F12", "F12", nullptr, 0x07, 0x00},
        // Alt with a gray key stores no 0xE0 character, so the keypad position is found
    {"Mode0AltGrayDel", 0, true, "+LAlt +Del -Del -LAlt", ". Del", nullptr, 0x71, 0x84},
    // Ctrl+Alt+Del leaves no scan code to place: the capture is empty
    {"Mode0CtrlAltDelEmpty", 0, true, "+LCtrl +LAlt +KPDot -KPDot -LAlt -LCtrl", "", nullptr, 0x00, 0x00},
};

struct BuildCase {
    const KBCONFIG *cfg;
    CaptureCase c;
};

std::vector<BuildCase> build_cases() {
    std::vector<BuildCase> out;
    for (const KBCONFIG *cfg : {&CONFIG_K128C, &CONFIG_K120M, &CONFIG_K78C})
        for (const auto &c : CASES) out.push_back({cfg, c});
    return out;
}

void PrintTo(const BuildCase &b, std::ostream *os) { *os << b.cfg->NAME << " " << b.c.name; }

class CaptureTable : public ::testing::TestWithParam<BuildCase> {};

TEST_P(CaptureTable, KeysGiveTheCapturedKey) {
    const BuildCase &b = GetParam();
    kbtest::fresh_machine(b.cfg);
    ENABLE();
    // a previous capture's values, which an empty capture must not keep
    strcpy(SYMBOL, "old");
    KEYCODE = 0x33;
    ATRI = 0x44;
    capture(b.c.keys, b.c.job, b.c.frozen);
    const char *want = b.cfg->KEYS == 120 && b.c.symbol120 ? b.c.symbol120 : b.c.symbol;
    EXPECT_STREQ(SYMBOL, want);
    EXPECT_EQ(KEYCODE, b.c.code);
    EXPECT_EQ(ATRI, b.c.atri);
    if (*want == 0) EXPECT_EQ(POS, -1);
    else EXPECT_GE(POS, 0);
    // the end of every capture leaves no flag, label state, shift byte or lock on
    EXPECT_EQ(READPAUSE() | READPSCRN() | READDELKEY() | READPNUML() | READPCAPS() | READPSCRL(), 0);
    EXPECT_EQ(CAPS | NUM | SCROLL | ALT | LALT | RALT | CTRL | LCTRL | RCTRL | SHIFT | LSHIFT | RSHIFT, 0);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS), 0);
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureTable, ::testing::ValuesIn(build_cases()),
                         [](const ::testing::TestParamInfo<BuildCase> &i) {
                             return std::string(i.param.cfg->NAME) + "_" + i.param.c.name;
                         });

// ---- national layouts ---------------------------------------------------------------------

struct CountryCase {
    const char *country;
    const char *keys;
    INT16 job;
    const char *symbol;
    UINT16 code, atri;
};

void PrintTo(const CountryCase &c, std::ostream *os) { *os << c.country << " " << c.keys; }

class CountryTable : public ::testing::TestWithParam<CountryCase> {};

TEST_P(CountryTable, SymbolFollowsTheLayoutCodeFollowsThePosition) {
    const CountryCase &c = GetParam();
    kbtest::fresh_machine(&CONFIG_K128C);
    SET_COUNTRY(c.country);
    ENABLE();
    capture(c.keys, c.job, true);
    EXPECT_STREQ(SYMBOL, c.symbol);
    EXPECT_EQ(KEYCODE, c.code);
    EXPECT_EQ(ATRI, c.atri);
}

const CountryCase COUNTRIES[] = {
    {"france", "+Q -Q", 1, "a", 0x15, 0x00},            // index 16: the a of AZERTY
    {"france", "+A -A", 1, "q", 0x1C, 0x00},
    {"france", "+LShift +1 -1 -LShift", 0, "1", 0x16, 0x02},
    {"france", "+2 -2", 1, "\x82", 0x1E, 0x00},         // e acute
    {"france", "+Key102 -Key102", 1, "<", 0x61, 0x00},
    {"italy", "+Semicolon -Semicolon", 1, "\x95", 0x4C, 0x00},                  // o grave
    {"italy", "+LShift +Semicolon -Semicolon -LShift", 0, "\x87", 0x4C, 0x02},  // c cedilla
    {"italy", "+LBracket -LBracket", 1, "\x8A", 0x54, 0x00},
    {"US", "+Semicolon -Semicolon", 1, ";", 0x4C, 0x00},
};

INSTANTIATE_TEST_SUITE_P(Capture, CountryTable, ::testing::ValuesIn(COUNTRIES));

// The national characters at 0xC0 and above, where the US table holds a character:
// each is the character itself, never the key name its code would be in the US
// table (German sharp s 0xE1 is not ". Del", Spanish 0xEF not "F10"). The French key
// left of 1 has no shifted character (0xFF): the symbol is empty.
struct HighCharacter {
    const char *country;
    int index;          // PC key index
    const char *key;    // the key there
    bool shifted;
    UINT8 ch;           // the table's byte
    const char *symbol;
};

const HighCharacter HIGH_CHARACTERS[] = {
    {"france", 0, "Backquote", false, 0xFD, "\xFD"},    // superscript two
    {"france", 0, "Backquote", true, 0xFF, ""},          // none
    {"france", 11, "Minus", true, 0xF8, "\xF8"},        // degree
    {"france", 26, "LBracket", true, 0xF9, "\xF9"},
    {"france", 28, "Backslash", true, 0xE6, "\xE6"},    // micro
    {"germany", 0, "Backquote", true, 0xF8, "\xF8"},
    {"germany", 11, "Minus", false, 0xE1, "\xE1"},      // sharp s
    {"spain", 3, "3", true, 0xFA, "\xFA"},
    {"spain", 40, "Quote", false, 0xEF, "\xEF"},
    {"spain", 40, "Quote", true, 0xFA, "\xFA"},
    {"italy", 40, "Quote", true, 0xF8, "\xF8"},
};

// The list is every such byte of every national table (the UK has none).
TEST(NationalCharacters, TheListHoldsEveryCharacterOfEveryTableAt0xC0AndAbove) {
    kbtest::fresh_machine(&CONFIG_K128C);
    const struct {
        const char *country;
        const UINT8 *table[2];
    } tables[] = {{"uk", {UKNORMLKEY, UKSHIFTKEY}},     {"france", {FRNORMLKEY, FRSHIFTKEY}},
                  {"germany", {GMNORMLKEY, GMSHIFTKEY}}, {"spain", {SPNORMLKEY, SPSHIFTKEY}},
                  {"italy", {ITNORMLKEY, ITSHIFTKEY}}};
    size_t found = 0;
    for (const auto &t : tables)
        for (int shifted = 0; shifted < 2; shifted++)
            for (int i = 0; i < PCKEYS; i++) {
                if (USNORMLKEY[i] >= 0xC0 || t.table[shifted][i] < 0xC0) continue;
                bool listed = false;
                for (const HighCharacter &h : HIGH_CHARACTERS)
                    listed |= !strcmp(h.country, t.country) && h.index == i && h.shifted == (shifted == 1) &&
                              h.ch == t.table[shifted][i];
                EXPECT_TRUE(listed) << t.country << " index " << i << (shifted ? " shifted" : " normal");
                found += listed;
            }
    EXPECT_EQ(found, sizeof HIGH_CHARACTERS / sizeof HIGH_CHARACTERS[0]) << "no entry the tables lack";
}

struct HighCase {
    HighCharacter c;
    INT16 job;
    bool caps;   // Caps Lock switched on first (mode 0, normal lock mode)
};

std::vector<HighCase> high_cases() {
    std::vector<HighCase> out;
    for (const HighCharacter &c : HIGH_CHARACTERS) {
        out.push_back({c, 0, false});
        out.push_back({c, 0, true});
        if (!c.shifted) out.push_back({c, 1, false});   // in mode 1 a Shift alone is the key
        out.push_back({c, 2, false});
    }
    return out;
}

void PrintTo(const HighCase &h, std::ostream *os) { *os << h.c.country << " " << h.c.key; }

class NationalHighCharacters : public ::testing::TestWithParam<HighCase> {};

TEST_P(NationalHighCharacters, AreCapturedAsTheCharacter) {
    const HighCase &h = GetParam();
    kbtest::fresh_machine(&CONFIG_K128C);
    SET_COUNTRY(h.c.country);
    ENABLE();
    std::string press = std::string("+") + h.c.key + " -" + h.c.key;
    if (h.c.shifted) press = "+LShift " + press + " -LShift";
    if (h.caps) press = "+CapsLock -CapsLock " + press;
    capture(press, h.job, !h.caps);
    EXPECT_STREQ(SYMBOL, h.c.symbol);
    EXPECT_EQ(KEYCODE, NORMCODE[h.c.index]) << "the code of the position";
    EXPECT_EQ(POS, h.c.index);
    // Caps Lock on a key whose symbol is a character (and no capital letter): bit 3
    UINT16 atri = (h.c.shifted ? 0x02 : 0x00) | (h.caps ? 0x08 : 0x00);
    EXPECT_EQ(ATRI, atri);
}

INSTANTIATE_TEST_SUITE_P(Capture, NationalHighCharacters, ::testing::ValuesIn(high_cases()),
                         [](const ::testing::TestParamInfo<HighCase> &i) {
                             const HighCase &h = i.param;
                             return std::string(h.c.country) + "_" + h.c.key + (h.c.shifted ? "_Shift" : "") +
                                    (h.caps ? "_CapsLock" : "") + "_Mode" + std::to_string(h.job);
                         });

// ---- what the capture leaves and shows ------------------------------------------------------

class CaptureTest : public kbtest::SimTest {
protected:
    void SetUp() override {
        kbtest::SimTest::SetUp();
        ENABLE();
    }
};

TEST_F(CaptureTest, Mode1NumLockInNormalModeTurnsTheLockOffAgain) {
    capture("+NumLock -NumLock", 1, false);
    EXPECT_STREQ(SYMBOL, "Num Lock");
    kbtest::run_ms(50);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS) & 0x20, 0);
    EXPECT_EQ(sim::progkbd_leds().value_or(0xEE), 0x00) << "LEDs dark again";
}

TEST_F(CaptureTest, Mode2ClearsTheLocksFirst) {
    POKEB(BIOSDATA_SEG, SHFLGS, 0x40);
    KYBFLG = (UINT8)((KYBFLG & ~KYBFLG_LEDS) | 0x04);   // Caps Lock LED on
    capture("+A -A", 2, false);
    EXPECT_STREQ(SYMBOL, "a") << "Caps Lock was cleared before the key came";
    EXPECT_EQ(ATRI, 0x00);
}

TEST_F(CaptureTest, ModifierHeldBeforeTheCaptureCountsOnlyWhenPressedAgain) {
    ENTERKYBISR();
    NOLOCK();
    sim::pckeyboard_press(sim::pckey_find("LShift"));
    kbtest::run_ms(20);
    schedule_keys("+A -A");
    READKEY(0);
    kbtest::run_ms(100);
    ENDKYBISR();
    EXPECT_STREQ(SYMBOL, "a");
    EXPECT_EQ(ATRI, 0x00);
}

TEST_F(CaptureTest, KeystrokeIsTakenFromTheBuffer) {
    capture("+B -B", 1, true);
    EXPECT_STREQ(SYMBOL, "b");
    EXPECT_EQ(KEY, 0x3062);
    EXPECT_TRUE(kbtest::take_keystrokes().empty());
}

TEST_F(CaptureTest, SearchPassesTheGrayBlockOverForKeypadKeys) {
    EXPECT_EQ(SEARCH(0x48, SYSTEMCODE, 0x00), 95) << "keypad 8";
    EXPECT_EQ(SEARCH(0x48, SYSTEMCODE, 0xE0), 82) << "gray Up";
    EXPECT_EQ(SEARCH(0x52, SYSTEMCODE, 0x30), 98) << "keypad 0 with Shift";
    EXPECT_EQ(SEARCH(0x1E, SYSTEMCODE, 0x61), 30);
    EXPECT_EQ(SEARCH(0x00, SYSTEMCODE, 0x00), -1);
    EXPECT_EQ(SEARCH(0x59, SYSTEMCODE, 0x00), -1);
}

TEST_F(CaptureTest, DoNumberTurnsKeypadWordsIntoDigits) {
    const struct { UINT16 key; const char *symbol; } cases[] = {
        {0x5300, "."}, {0x5200, "0"}, {0x4F00, "1"}, {0x4C00, "5"}, {0x4900, "9"},
        {0x48E0, "x"}, {0x1E61, "x"},
    };
    for (const auto &c : cases) {
        strcpy(SYMBOL, "x");
        DO_NUMBER(c.key);
        EXPECT_STREQ(SYMBOL, c.symbol) << std::hex << c.key;
    }
}

// The label box of WHO on a colour display: bars at y = 460, 80 pixels per label.
int lit_pixels(INT16 who) {
    int n = 0;
    for (int y = 460; y < 468; y++)
        for (int x = (who - 1) * 80; x < who * 80; x++) n += sim::vga_pixel(x, y) != 0;
    return n;
}

TEST_F(CaptureTest, LabelsAreDrawnAndErasedUnlessATestRuns) {
    ASSERT_EQ(INIT_GRAPH(), 0);
    SHOW_STATE(0x0040 | 0x0104 | 0x0001, 0);   // Caps Lock on, left Ctrl, right Shift
    EXPECT_GT(lit_pixels(1), 0) << "CAPS";
    EXPECT_EQ(lit_pixels(2), 0) << "NUM";
    EXPECT_GT(lit_pixels(5), 0) << "CTRL";
    EXPECT_GT(lit_pixels(6), 0) << "SHIFT";
    EXPECT_EQ(CAPS, 1);
    EXPECT_EQ(LCTRL, 1);
    EXPECT_EQ(RCTRL, 0);
    EXPECT_EQ(RSHIFT, 1);
    SHOW_STATE(0x0040, 0);   // mode 0: what is not in the state goes
    EXPECT_GT(lit_pixels(1), 0);
    EXPECT_EQ(lit_pixels(5), 0);
    EXPECT_EQ(CTRL, 0);
    SHOW_STATE(0x0008, 2);   // mode 2 keeps every label
    EXPECT_GT(lit_pixels(1), 0);
    EXPECT_GT(lit_pixels(4), 0);
    EXPECT_EQ(RALT, 1) << "Alt without the left-Alt bit is the right one";
    CLEAR_STATE();
    for (INT16 w = 1; w <= 6; w++) EXPECT_EQ(lit_pixels(w), 0) << w;
    EXPECT_EQ(CAPS | ALT | RALT, 0);

    TESTFLAG = 1;
    SHOW_STATE(0x0040 | 0x0003, 0);
    for (INT16 w = 1; w <= 6; w++) EXPECT_EQ(lit_pixels(w), 0) << w;
    EXPECT_EQ(CAPS, 1) << "the flags are still kept";
    EXPECT_EQ(SHIFT, 1);
    CLEAR_STATE();
    EXPECT_EQ(SHIFT, 0);
    TESTFLAG = 0;
    CLOSE_GRAPH();
}

TEST_F(CaptureTest, HerculesLabelsStandBesideTheGrid) {
    sim::reset_with_env({{"KBPROG_SIM_DISPLAY", "hercules"}});
    ASSERT_EQ(INIT_GRAPH(), 0);
    ASSERT_EQ(GRAPHDEVICE, HERCMONO);
    // label WHO at x = X2 + 8, y = Y1 + 4 * YOFF + 10 * (WHO - 1) + 5
    CBL = 1;
    X2 = 640;
    Y1 = 106;
    YOFF = 30;
    auto lit = [](int who) {
        int n = 0, y0 = 106 + 4 * 30 + 10 * (who - 1) + 5;
        for (int y = y0; y < y0 + 8; y++)
            for (int x = 648; x < 648 + 7 * 8; x++) n += sim::hercules_pixel(x, y);
        return n;
    };
    SHOW(2, 0x0020);
    EXPECT_GT(lit(2), 0) << "NUM";
    EXPECT_EQ(lit(1), 0);
    EXPECT_EQ(lit(3), 0);
    CLEAR(2);
    EXPECT_EQ(lit(2), 0);
    CLOSE_GRAPH();
    CBL = 0;
    Y1 = 0;
    sim::reset_with_env({});
}

} // namespace
