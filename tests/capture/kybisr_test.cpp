// The replacement keyboard service: a set 1 stream in through the controller, and
// the keystroke words, shift bytes, capture flags and LASTSCAN it leaves.
#include <gtest/gtest.h>

#include "capture/kybisr.h"
#include "link/kbdlink.h"
#include "platform/ROMDAT.h"
#include "platform/pc.h"
#include "platform/sim/bios.h"
#include "platform/sim/machine.h"
#include "platform/sim/pic.h"
#include "platform/sim/progkbd.h"
#include "tests/support/keyfeed.h"
#include "tests/support/simfixture.h"

using kbtest::Bytes;

namespace {

// Feeds set 1 scan codes to the keyboard handler on the simulated machine and checks the state
// they leave. The table suite sends each stream through one shared body: choose the lock mode,
// install, clear, feed, compare. The Service tests look at what a final state cannot show, such as
// a half-finished Alt value, a full buffer, the interrupt vectors and the LED commands on the
// wire. The last suite presses the same keys on two fresh machines, one with the BIOS handler and
// one with this one, and compares the words. Results are read from the BIOS data area and from the
// handler's own flags.
struct Flags {
    uint8_t pause = 0, pscrn = 0, del = 0, pnuml = 0, pcaps = 0, pscrl = 0;
};

// The expected values describe the state after the whole stream, so a case that releases its
// modifiers expects zero in the shift bytes, and the "Held" cases stop before the release on
// purpose.
struct ServiceCase {
    const char *name;
    bool frozen;
    Bytes stream;                 // set 1, as the handler reads it
    // Scan code in the high byte, character in the low byte: 0x1E61 is key 0x1E giving 'a'. An
    // empty list means that nothing may be stored.
    std::vector<uint16_t> words;  // keystrokes stored
    uint8_t shflgs, shflgs2, k101;
    Flags flags;
    // A make code without its break bit or prefix. It stays 0 where the handler records no key,
    // and that can happen even though a word was stored, as in GraySlash.
    uint8_t lastscan;
};

// gtest prints a parameter through this operator, so a failure shows the case name instead of a
// dump of the struct's bytes.
std::ostream &operator<<(std::ostream &os, const ServiceCase &c) { return os << c.name; }

// 1 stands for Pause or Ctrl+Num Lock, 2 for Ctrl+Pause.
Flags F_PAUSE(uint8_t v) { Flags f; f.pause = v; return f; }
// 1 stands for Print Screen alone or Shift with the keypad star, 2 for Ctrl+Print Screen, 3 for
// Alt+SysRq.
Flags F_PSCRN(uint8_t v) { Flags f; f.pscrn = v; return f; }

// Alt+keypad digits build a decimal value kept in eight bits: 0x51 0x52 0x52 is 3, 0, 0, and 300 -
// 256 = 44 gives the word 0x002C. Del drops the value, so letting go of Alt then stores nothing.
// CtrlA expects 0x1E61, the same word as plain A, because Ctrl selects no table for letters.
// CapsLockHeldToggleOnce repeats the make code as a held key does: only the first one toggles, and
// 0x40 in the second shift byte marks the key as still down.
const ServiceCase CASES[] = {
    // Pause: 0xE1 0x1D 0x45 0xE1 0x9D 0xC5 touches neither the shift bytes nor the prefix
    {"Pause", false, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, 0, 0, 0, F_PAUSE(1), 0},
    {"CtrlNumLockIsPause", false, {0x1D, 0x45, 0xC5, 0x9D}, {}, 0, 0, 0, F_PAUSE(1), 0},
    {"CtrlPauseFrozen", true, {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}, {}, 0, 0, 0,
     [] { Flags f; f.pause = 2; f.pscrl = 1; return f; }(), 0x46},
    {"CtrlPauseNormal", false, {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}, {}, 0, 0, 0, F_PAUSE(2), 0},
    {"CtrlAltDel", false, {0x1D, 0x38, 0x53, 0xD3, 0xB8, 0x9D}, {}, 0, 0, 0,
     [] { Flags f; f.del = 1; return f; }(), 0},
    {"CtrlAltGrayDel", false, {0x1D, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8, 0x9D}, {}, 0, 0, 0,
     [] { Flags f; f.del = 1; return f; }(), 0},
    {"PrintScreenAlone", false, {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}, {0xE02A}, 0, 0, 0, F_PSCRN(1), 0x37},
    {"ShiftKeypadStar", false, {0x2A, 0x37, 0xB7, 0xAA}, {}, 0, 0, 0, F_PSCRN(1), 0},
    {"KeypadStar", false, {0x37, 0xB7}, {0x372A}, 0, 0, 0, {}, 0x37},
    {"CtrlPrintScreen", false, {0x1D, 0xE0, 0x37, 0xE0, 0xB7, 0x9D}, {0xE02A}, 0, 0, 0, F_PSCRN(2), 0x37},
    {"AltSysRq", false, {0x38, 0x54, 0xD4, 0xB8}, {}, 0, 0, 0, F_PSCRN(3), 0},
    {"GrayUpReleased", false, {0xE0, 0x48, 0xE0, 0xC8}, {0x48E0}, 0, 0, 0, {}, 0x48},
    {"GrayUpNumLockShifts", false, {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA}, {0x48E0}, 0, 0, 0, {}, 0x48},
    // the keyboard's added Shift release is ignored, so Shift still selects UPPERTBL
    {"ShiftGrayUp", false, {0x2A, 0xE0, 0xAA, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x2A, 0xAA}, {0xE038}, 0, 0, 0, {}, 0x48},
    {"KeypadUp", false, {0x48, 0xC8}, {0x4800}, 0, 0, 0, {}, 0x48},
    {"ShiftKeypad8", false, {0x2A, 0x48, 0xC8, 0xAA}, {0x4838}, 0, 0, 0, {}, 0x48},
    {"AltGrayHome", false, {0x38, 0xE0, 0x47, 0xE0, 0xC7, 0xB8}, {0x9700}, 0, 0, 0, {}, 0x47},
    {"CtrlGrayHome", false, {0x1D, 0xE0, 0x47, 0xE0, 0xC7, 0x9D}, {0x77E0}, 0, 0, 0, {}, 0x47},
    {"CtrlKeypad7", false, {0x1D, 0x47, 0xC7, 0x9D}, {0x7700}, 0, 0, 0, {}, 0x47},
    {"AltKeypad65", false, {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8}, {0x0041}, 0, 0, 0, {}, 0x4C},
    {"AltKeypad300Wraps", false, {0x38, 0x51, 0xD1, 0x52, 0xD2, 0x52, 0xD2, 0xB8}, {0x002C}, 0, 0, 0, {}, 0x52},
    {"AltKeypadDelCancels", false, {0x38, 0x4D, 0xCD, 0x53, 0xD3, 0xB8}, {}, 0, 0, 0, {}, 0x4D},
    {"AltKeypadMinus", false, {0x38, 0x4A, 0xCA, 0xB8}, {0x4AF0}, 0, 0, 0, {}, 0x4A},
    {"CtrlA", false, {0x1D, 0x1E, 0x9E, 0x9D}, {0x1E61}, 0, 0, 0, {}, 0x1E},
    {"Ctrl1", false, {0x1D, 0x02, 0x82, 0x9D}, {0x0231}, 0, 0, 0, {}, 0x02},
    {"Alt1", false, {0x38, 0x02, 0x82, 0xB8}, {0x7800}, 0, 0, 0, {}, 0x02},
    {"AltA", false, {0x38, 0x1E, 0x9E, 0xB8}, {0x1E00}, 0, 0, 0, {}, 0x1E},
    {"F11", false, {0x57, 0xD7}, {0x8500}, 0, 0, 0, {}, 0x57},
    {"ShiftF11", false, {0x2A, 0x57, 0xD7, 0xAA}, {0x8700}, 0, 0, 0, {}, 0x57},
    {"AltF12", false, {0x38, 0x58, 0xD8, 0xB8}, {0x8C00}, 0, 0, 0, {}, 0x58},
    {"AltF1", false, {0x38, 0x3B, 0xBB, 0xB8}, {0x6800}, 0, 0, 0, {}, 0x3B},
    {"ShiftF1", false, {0x2A, 0x3B, 0xBB, 0xAA}, {0x5400}, 0, 0, 0, {}, 0x3B},
    {"CapsLockA", false, {0x3A, 0xBA, 0x1E, 0x9E}, {0x1E41}, 0x40, 0, 0, {}, 0x1E},
    {"CapsLockShiftA", false, {0x3A, 0xBA, 0x2A, 0x1E, 0x9E, 0xAA}, {0x1E61}, 0x40, 0, 0, {}, 0x1E},
    {"CapsLockTwiceOff", false, {0x3A, 0xBA, 0x3A, 0xBA, 0x1E, 0x9E}, {0x1E61}, 0, 0, 0, {}, 0x1E},
    {"CapsLockHeldToggleOnce", false, {0x3A, 0x3A, 0x3A}, {}, 0x40, 0x40, 0, {}, 0},
    {"CtrlCapsLockNoToggle", false, {0x1D, 0x3A, 0xBA, 0x9D}, {}, 0, 0, 0, {}, 0},
    {"NumLockOn", false, {0x45, 0xC5}, {}, 0x20, 0, 0, {}, 0},
    {"ScrollLockOn", false, {0x46, 0xC6}, {}, 0x10, 0, 0, {}, 0},
    {"FrozenCapsLock", true, {0x3A, 0xBA}, {}, 0, 0, 0, [] { Flags f; f.pcaps = 1; return f; }(), 0x3A},
    {"FrozenNumLock", true, {0x45, 0xC5}, {}, 0, 0, 0, [] { Flags f; f.pnuml = 1; return f; }(), 0x45},
    {"FrozenScrollLock", true, {0x46, 0xC6}, {}, 0, 0, 0, [] { Flags f; f.pscrl = 1; return f; }(), 0x46},
    {"RightCtrlHeld", false, {0xE0, 0x1D}, {}, 0x04, 0, 0x04, {}, 0},
    {"RightAltHeld", false, {0xE0, 0x38}, {}, 0x08, 0, 0x08, {}, 0},
    {"LeftCtrlHeld", false, {0x1D}, {}, 0x04, 0x01, 0, {}, 0},
    {"BothCtrlsOneLetGo", false, {0x1D, 0xE0, 0x1D, 0x9D}, {}, 0x04, 0, 0x04, {}, 0},
    {"RightShiftHeld", false, {0x36}, {}, 0x01, 0, 0, {}, 0},
    {"GraySlash", false, {0xE0, 0x35, 0xE0, 0xB5}, {0xE02F}, 0, 0, 0, {}, 0},
    {"AltGraySlash", false, {0x38, 0xE0, 0x35, 0xE0, 0xB5, 0xB8}, {0xA400}, 0, 0, 0, {}, 0},
    {"CtrlGraySlash", false, {0x1D, 0xE0, 0x35, 0xE0, 0xB5, 0x9D}, {0x9500}, 0, 0, 0, {}, 0},
    {"KeypadEnter", false, {0xE0, 0x1C, 0xE0, 0x9C}, {0xE00D}, 0, 0, 0, {}, 0x1C},
    {"AltKeypadEnter", false, {0x38, 0xE0, 0x1C, 0xE0, 0x9C, 0xB8}, {0xA600}, 0, 0, 0, {}, 0},
    {"Insert", false, {0x52, 0xD2}, {0x5200}, 0, 0, 0, {}, 0x52},
    {"Overrun", false, {0xFF}, {}, 0, 0, 0, {}, 0},
    {"Key102", false, {0x56, 0xD6}, {0x565C}, 0, 0, 0, {}, 0x56},
};

class ServiceTable : public kbtest::SimTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceTable, StreamGivesWordsShiftBytesAndFlags) {
    const ServiceCase &c = GetParam();
    // The mode decides what a lock key does, so it is set before the stream. Caps Lock toggles
    // 0x40 in SHFLGS in normal mode; when frozen it leaves SHFLGS alone, sets its own flag and is
    // recorded as 0x3A.
    if (c.frozen) NOLOCK();
    else HASLOCK();
    STARTKYBISR();
    CLEARPP();
    // CLEARPP keeps LASTSCAN, so this read discards an old value that would otherwise show up in
    // cases expecting 0.
    READKEYCODE();
    kbtest::feed_set1(c.stream);

    SCOPED_TRACE(kbtest::hex_text(c.stream));
    // Compared as text so that a mismatch prints the words in hexadecimal.
    EXPECT_EQ(kbtest::words_text(kbtest::take_keystrokes()), kbtest::words_text(c.words));
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS), c.shflgs);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS2), c.shflgs2);
    EXPECT_EQ(K101FL, c.k101);
    EXPECT_EQ(READPAUSE(), c.flags.pause);
    EXPECT_EQ(READPSCRN(), c.flags.pscrn);
    EXPECT_EQ(READDELKEY(), c.flags.del);
    EXPECT_EQ(READPNUML(), c.flags.pnuml);
    EXPECT_EQ(READPCAPS(), c.flags.pcaps);
    EXPECT_EQ(READPSCRL(), c.flags.pscrl);
    EXPECT_EQ(READKEYCODE(), c.lastscan);
    EXPECT_EQ(READKEYCODE(), 0) << "reading LASTSCAN clears it";
    // The Alt+keypad value must be back at zero once Alt is released or the value cancelled; a
    // remainder would become the leading digits of the next one.
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, ALTDATA), 0);
    // No stream in the table contains 0xFE, so the resend bit has to stay clear, also after the
    // overrun byte 0xFF.
    EXPECT_EQ(KYBFLG & KYBFLG_RESEND, 0);
    // A failed EXPECT does not leave the test body, so the vectors are put back in that case too.
    ENDKYBISR();
}

// The case name becomes part of the test name, so each name must be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kybisr, ServiceTable, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<ServiceCase> &i) { return std::string(i.param.name); });

// Starts each test with the handler installed and its flags cleared. It picks no lock mode, so a
// test that needs the frozen one calls NOLOCK itself.
class Service : public kbtest::SimTest {
protected:
    void SetUp() override {
        kbtest::SimTest::SetUp();
        STARTKYBISR();
        CLEARPP();
    }
};

// The word is stored at the make code, but the 0xE0 mark stays in K101FL until the break code 0xC8
// has been handled.
TEST_F(Service, GrayKeyLeavesItsPrefixPendingUntilTheRelease) {
    kbtest::feed_set1({0xE0, 0x48});
    EXPECT_EQ(kbtest::words_text(kbtest::take_keystrokes()), "0x48E0");
    EXPECT_EQ(READKEYCODE(), 0x48);
    EXPECT_EQ(K101FL & K101_E0, K101_E0);
    kbtest::feed_set1({0xE0, 0xC8});
    EXPECT_EQ(K101FL & K101_E0, 0);
}

TEST_F(Service, AltKeypadValueEndsWithAltLetGo) {
    kbtest::feed_set1({0x38, 0x4D, 0xCD, 0x4C});
    // Digits count when pressed, not when released: 6, then 6 * 10 + 5 = 65, although the 5 key is
    // still down here.
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, ALTDATA), 65);
    EXPECT_TRUE(kbtest::take_keystrokes().empty());
    // 0xCC only releases the 5 key; it is 0xB8, Alt let go, that stores the value with a zero scan
    // code.
    kbtest::feed_set1({0xCC, 0xB8});
    EXPECT_EQ(kbtest::words_text(kbtest::take_keystrokes()), "0x0041");
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS) & 0x08, 0) << "Alt no longer held";
}

TEST_F(Service, ResendByteSetsOnlyItsBit) {
    UINT8 before = KYBFLG;
    kbtest::feed_set1({0xFE});
    // The whole byte is compared, so a change to any other bit fails as well.
    EXPECT_EQ(KYBFLG, UINT8(before | KYBFLG_RESEND));
    EXPECT_TRUE(kbtest::take_keystrokes().empty());
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS), 0);
    EXPECT_EQ(READKEYCODE(), 0);
}

TEST_F(Service, AcknowledgeByteSetsItsBit) {
    // Cleared first because the bit may already be set, in which case the check below would prove
    // nothing.
    KYBFLG &= UINT8(~KYBFLG_ACK);
    kbtest::feed_set1({0xFA});
    EXPECT_EQ(KYBFLG & KYBFLG_ACK, KYBFLG_ACK);
    EXPECT_TRUE(kbtest::take_keystrokes().empty());
}

TEST_F(Service, CtrlAltDelDoesNotRestart) {
    kbtest::feed_set1({0x1D, 0x38, 0x53});
    EXPECT_EQ(READDELKEY(), 1);
    // Releasing Ctrl and Alt must bring back plain keys: with Alt still held, the A key would give
    // 0x1E00.
    kbtest::feed_set1({0xD3, 0xB8, 0x9D, 0x1E, 0x9E});
    EXPECT_EQ(kbtest::words_text(kbtest::take_keystrokes()), "0x1E61") << "the machine goes on";
}

TEST_F(Service, ClearppResetsFlagsAndPrefixButNotLastscan) {
    // Print Screen sets its flag and LASTSCAN to 0x37, Ctrl+Alt+Del sets the second flag without
    // touching LASTSCAN, and the lone 0xE0 at the end leaves a prefix pending.
    kbtest::feed_set1({0xE0, 0x2A, 0xE0, 0x37, 0x1D, 0x38, 0x53, 0xE0});
    // These three must be nonzero before CLEARPP, or the zero checks after it would pass without
    // any clearing.
    ASSERT_EQ(READPSCRN(), 1);
    ASSERT_EQ(READDELKEY(), 1);
    ASSERT_NE(K101FL, 0);
    CLEARPP();
    EXPECT_EQ(READPSCRN(), 0);
    EXPECT_EQ(READDELKEY(), 0);
    EXPECT_EQ(K101FL, 0);
    EXPECT_EQ(READKEYCODE(), 0x37);
}

TEST_F(Service, InstallsBothVectorsAndPutsThemBack) {
    // Undoes the installation done in SetUp, so the vectors saved next are the ones from before
    // the handler.
    ENDKYBISR();
    FARPTR v9 = GETVECT(9), v17 = GETVECT(0x17);
    // A nonzero value, so that the clearing done by the installation can be seen; the SHFLGS2 poke
    // below does the same for the removal.
    POKEB(BIOSDATA_SEG, SHFLGS, 0x43);
    STARTKYBISR();
    EXPECT_EQ(sim::handler_name(GETVECT(9)), "KYBISR");
    EXPECT_EQ(sim::handler_name(GETVECT(0x17)), "PRNRET");
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS), 0) << "installing clears the shift bytes";
    EXPECT_TRUE(sim::interrupt_flag());
    POKEB(BIOSDATA_SEG, SHFLGS2, 0x01);
    ENDKYBISR();
    EXPECT_EQ(GETVECT(9), v9);
    EXPECT_EQ(GETVECT(0x17), v17);
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS2), 0);
    EXPECT_TRUE(sim::interrupt_flag());
}

TEST_F(Service, PrinterServiceReturnsAtOnce) {
    sim::Regs before = sim::regs();
    // A print request for the character 'A' on the first printer, which the BIOS service would try
    // to send out.
    sim::regs().ax = 0x0041;
    sim::regs().dx = 0;
    uint64_t t = sim::now();
    sim::software_interrupt(0x17);
    EXPECT_EQ(sim::regs().ax, 0x0041) << "nothing touched";
    // Measured on the simulated clock, so the limit does not depend on the speed of the host.
    EXPECT_LT(sim::now() - t, 100 * sim::US);
    // The registers belong to the shared simulated processor, so the changed AX and DX are put
    // back.
    sim::regs() = before;
}

TEST_F(Service, GetShiftReportsTheThreeBytes) {
    // Right Alt and left Ctrl go down and stay down, followed by a prefix without its key.
    kbtest::feed_set1({0xE0, 0x38, 0x1D, 0xE0});
    // Filled with ones so that a result written only as a byte would leave 0xFF in the upper half
    // and fail.
    UINT16 p[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    GET_SHIFT(p);
    // 0x04 for Ctrl plus 0x08 for Alt, whichever side was pressed.
    EXPECT_EQ(p[0], 0x0C);
    EXPECT_EQ(p[1], 0x01);
    EXPECT_EQ(p[2], K101_RALT | K101_E0);
}

TEST_F(Service, FullBufferDropsTheKeystrokeQuietly) {
    // Twenty presses against fifteen places: the last five are lost. One slot stays free because a
    // ring with equal head and tail counts as empty.
    for (int i = 0; i < 20; i++) kbtest::feed_set1({0x1E, 0x9E});
    auto words = kbtest::take_keystrokes();
    EXPECT_EQ(words.size(), 15u) << "a 16-word ring holds 15";
    kbtest::feed_set1({0x30, 0xB0});
    EXPECT_EQ(kbtest::words_text(kbtest::take_keystrokes()), "0x3062") << "the service goes on";
}

// ---- LEDs ---------------------------------------------------------------------------

// The bytes the keyboard received since power-on.
Bytes received() {
    Bytes out;
    // The log is never reset inside a test, so the expected strings below grow with each command;
    // the keyboard's own replies are left out.
    for (const auto &w : sim::progkbd_wire())
        if (w.to_keyboard) out.push_back(w.byte);
    return out;
}

// Scroll Lock is 1, Num Lock 2 and Caps Lock 4, which is SHFLGS shifted right by four. The steps
// give 04, 04 + 02 = 06, 06 + 01 = 07 and, with Caps Lock off again, 03.
TEST_F(Service, LedsFollowTheLockKeysInNormalMode) {
    kbtest::feed_set1({0x3A, 0xBA});   // Caps Lock on
    EXPECT_EQ(kbtest::hex_text(received()), "ED 04");
    // The LED byte may go out only after 0xED has been acknowledged, so the order of both
    // directions is checked here.
    EXPECT_NE(sim::progkbd_wire_text().find("<- ED\n-> FA\n<- 04\n-> FA\n"), std::string::npos)
        << sim::progkbd_wire_text();
    EXPECT_EQ(KYBFLG & KYBFLG_LEDS, 0x04);
    EXPECT_EQ(KYBFLG & KYBFLG_LEDBUSY, 0);
    kbtest::feed_set1({0x45, 0xC5});   // Num Lock on
    kbtest::feed_set1({0x46, 0xC6});   // Scroll Lock on
    kbtest::feed_set1({0x3A, 0xBA});   // Caps Lock off
    EXPECT_EQ(kbtest::hex_text(received()), "ED 04 ED 06 ED 07 ED 03");
    // 0xEE cannot equal 0x03, so a keyboard that never got an LED byte fails the check instead of
    // throwing.
    EXPECT_EQ(sim::progkbd_leds().value_or(0xEE), 0x03);
    kbtest::feed_set1({0x1E, 0x9E, 0x1E, 0x9E});   // no change, no command
    EXPECT_EQ(kbtest::hex_text(received()), "ED 04 ED 06 ED 07 ED 03");
    EXPECT_EQ(kbtest::words_text(kbtest::take_keystrokes()), "0x1E61 0x1E61");
    // Clearing the locks sends its LED command at once, without waiting for another key.
    CLEARLOCK();
    EXPECT_EQ(kbtest::hex_text(received()), "ED 04 ED 06 ED 07 ED 03 ED 00");
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS) & 0x70, 0);
    EXPECT_TRUE(sim::interrupt_flag());
}

TEST_F(Service, LedsStayWhileFrozen) {
    NOLOCK();
    kbtest::feed_set1({0x3A, 0xBA, 0x45, 0xC5, 0x46, 0xC6});
    EXPECT_EQ(kbtest::hex_text(received()), "");
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS), 0);
    EXPECT_EQ(READPCAPS(), 1);
    EXPECT_EQ(READPNUML(), 1);
    EXPECT_EQ(READPSCRL(), 1);
    // The frozen handler left this byte at 0, so a Caps Lock bit is planted to give CLEARLOCK
    // something to clear.
    POKEB(BIOSDATA_SEG, SHFLGS, 0x40);
    CLEARLOCK();
    EXPECT_EQ(kbtest::hex_text(received()), "") << "frozen: CLEARLOCK leaves the LEDs alone";
    EXPECT_EQ(PEEKB(BIOSDATA_SEG, SHFLGS), 0);
    // Leaves the frozen mode, which would otherwise still be selected when the test ends.
    HASLOCK();
}

TEST_F(Service, LedAcknowledgeArrivesNestedAndIsCounted) {
    kbtest::feed_set1({0x3A, 0xBA});
    // The acknowledge of 0xED came while the update waited: KBDCMD succeeded, so the
    // LED byte followed, and the nested handler stored nothing.
    const auto &wire = sim::progkbd_wire();
    int acks = 0;
    for (const auto &w : wire)
        if (!w.to_keyboard && w.byte == 0xFA) acks++;
    // One for 0xED and one for the LED byte; a missing or repeated reply changes the count.
    EXPECT_EQ(acks, 2);
    EXPECT_TRUE(kbtest::take_keystrokes().empty());
    // An interrupt still in service would make the interrupt controller hold back later keyboard
    // interrupts.
    EXPECT_FALSE(sim::irq_in_service(1));
}

} // namespace

// ---- the same words as the BIOS's own handler ------------------------------------------

#include "platform/sim/pckeyboard.h"

namespace {

// Presses KEY with MODIFIER held (or alone), through the external keyboard, and
// returns the keystroke words the handler in place stored.
std::vector<uint16_t> words_of(const char *modifier, const char *key) {
    // No modifier gives -1, which skips both its press and its release.
    int m = modifier ? sim::pckey_find(modifier) : -1;
    int k = sim::pckey_find(key);
    EXPECT_GE(k, 0) << key;
    if (m >= 0) sim::pckeyboard_press(m);
    sim::pckeyboard_press(k);
    // The key goes up before the modifier, so the modifier covers the whole keystroke.
    sim::pckeyboard_release(k);
    if (m >= 0) sim::pckeyboard_release(m);
    kbtest::run_ms(40);
    return kbtest::take_keystrokes();
}

// Built on SimTest rather than Service, because the first run of each pair needs the BIOS handler
// still in place.
class SameAsBios : public kbtest::SimTest {};

TEST_F(SameAsBios, OrdinaryKeysGiveTheBiosWords) {
    // Ctrl is left out on purpose (it selects no table here), and so is Num Lock,
    // which this handler does not consult. Shift with a gray cursor key differs too:
    // this handler ignores the Shift release the keyboard adds (see ShiftGrayUp).
    const char *modifiers[] = {nullptr, "LShift", "RShift", "LAlt"};
    int compared = 0;
    for (int k = 0; k < sim::pckey_count(); k++) {
        std::string name = sim::pckey_name(k);
        // Modifiers and lock keys store no word of their own, and Print Screen, Pause and the
        // shifted keypad star raise flags in this handler, so their words are not compared.
        if (name == "LShift" || name == "RShift" || name == "LCtrl" || name == "RCtrl" || name == "LAlt" ||
            name == "RAlt" || name == "CapsLock" || name == "NumLock" || name == "ScrollLock" || name == "PrtSc" ||
            name == "Pause" || name == "KPStar")
            continue;
        for (const char *m : modifiers) {
            // The prefix test catches the whole keypad: with Alt its digits build a character
            // value instead of giving words of their own.
            if (m && std::string(m) == "LAlt" && name.rfind("KP", 0) == 0) continue; // Alt+keypad: a value
            bool gray = name == "Ins" || name == "Del" || name == "Home" || name == "End" || name == "PgUp" ||
                        name == "PgDn" || name == "Up" || name == "Down" || name == "Left" || name == "Right";
            // The gray keys are still compared alone and with Alt.
            if (m && std::string(m) != "LAlt" && gray) continue;
            // A fresh machine for each run keeps words and shift state of one run out of the
            // other.
            kbtest::fresh_machine(&CONFIG_K128C);
            ENABLE();
            auto bios = words_of(m, name.c_str());
            kbtest::fresh_machine(&CONFIG_K128C);
            STARTKYBISR();
            auto ours = words_of(m, name.c_str());
            ENDKYBISR();
            EXPECT_EQ(kbtest::words_text(ours), kbtest::words_text(bios)) << "" << (m ? m : "-") << " " << name;
            compared++;
        }
    }
    // Guards against passing with hardly anything compared, for example if the key list came back
    // nearly empty.
    EXPECT_GT(compared, 300);
}

} // namespace
