// The BIOS: data area at power-on, the default keyboard handler (set 1 codes to
// keystroke words, shift bytes, LEDs, the intercept), the keyboard buffer and its
// services, the waiting read and the keyboard-asked hook.
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/bios.h"
#include "platform/sim/kbc.h"
#include "platform/sim/machine.h"
#include "platform/sim/testapi.h"
#include "tests/platform/sim/devicetest.h"

using devtest::Bytes;
using Words = std::vector<uint16_t>;

namespace {

// Adds nothing of its own; the bytes the keyboard received and the way it answers, which the LED
// tests use, come from the base class.
class Bios : public devtest::DeviceTest {};

TEST_F(Bios, DataAreaAtPowerOn) {
    // 1Ah and 1Ch are the head and tail of the keyboard buffer, equal when it is empty. 80h and
    // 82h are its bounds: 3Eh - 1Eh is 32 bytes, or 16 words. 6Ch and 6Eh hold the tick count, and
    // 4Ah the number of columns.
    struct Field {
        uint16_t off;
        uint16_t value;
    } words[] = {{0x1A, 0x1E}, {0x1C, 0x1E}, {0x80, 0x1E}, {0x82, 0x3E}, {0x6C, 0}, {0x6E, 0}, {0x4A, 80}};
    for (const Field &f : words) EXPECT_EQ(PEEKW(0x40, f.off), f.value) << std::hex << f.off;
    for (uint16_t off : {0x17, 0x18, 0x19, 0x70}) EXPECT_EQ(PEEKB(0x40, off), 0) << std::hex << off;
    EXPECT_EQ(PEEKB(0x40, 0x49), 3); // text mode 3
    EXPECT_EQ(PEEKB(0x40, 0x96) & 0x10, 0x10); // a 101-key keyboard
}

TEST_F(Bios, VectorsPointAtTheBiosHandlers) {
    struct Vec {
        uint8_t n;
        const char *name;
    } vecs[] = {{8, "bios.timer"}, {9, "bios.keyboard"}, {0x15, "bios.system"}, {0x16, "bios.keyboard_service"},
                {0x17, "bios.printer"}};
    for (const Vec &v : vecs) EXPECT_EQ(sim::handler_name(GETVECT(v.n)), v.name) << int(v.n);
}

// Set 1 code sequences as the controller delivers them, and the keystroke words
// the BIOS keyboard handler leaves in the buffer.
TEST_F(Bios, KeyboardHandlerTurnsSet1CodesIntoKeystrokeWords) {
    // A key's break code is its make code with bit 7 set, so 1E 9E is a pressed and released. E0
    // before a code marks the gray keys and the right Ctrl and Alt.
    struct Case {
        const char *what;
        Bytes codes;
        // The high byte is the scan code and the low byte the character, as in 0x1E61 for a.
        // Digits typed on the keypad with Alt held give the character alone: 6 * 10 + 5 = 65,
        // which is 0x0041.
        Words words;
    } cases[] = {
        {"a", {0x1E, 0x9E}, {0x1E61}},
        {"Shift+a", {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}},
        {"right Shift+1", {0x36, 0x02, 0x82, 0xB6}, {0x0221}},
        {"Ctrl+a", {0x1D, 0x1E, 0x9E, 0x9D}, {0x1E01}},
        {"right Ctrl+a", {0xE0, 0x1D, 0x1E, 0x9E, 0xE0, 0x9D}, {0x1E01}},
        {"Alt+a", {0x38, 0x1E, 0x9E, 0xB8}, {0x1E00}},
        {"Alt+1", {0x38, 0x02, 0x82, 0xB8}, {0x7800}},
        {"Ctrl+1 gives nothing", {0x1D, 0x02, 0x82, 0x9D}, {}},
        {"Esc", {0x01, 0x81}, {0x011B}},
        {"Enter", {0x1C, 0x9C}, {0x1C0D}},
        {"Ctrl+Enter", {0x1D, 0x1C, 0x9C, 0x9D}, {0x1C0A}},
        {"Backspace Tab Shift+Tab", {0x0E, 0x0F, 0x2A, 0x0F, 0xAA}, {0x0E08, 0x0F09, 0x0F00}},
        {"F1", {0x3B, 0xBB}, {0x3B00}},
        {"Shift+F1 Ctrl+F1 Alt+F1", {0x2A, 0x3B, 0xAA, 0x1D, 0x3B, 0x9D, 0x38, 0x3B, 0xB8}, {0x5400, 0x5E00, 0x6800}},
        {"F11 Shift+F12", {0x57, 0x2A, 0x58, 0xAA}, {0x8500, 0x8800}},
        {"gray Up", {0xE0, 0x48, 0xE0, 0xC8}, {0x48E0}},
        {"gray Up with Shift", {0x2A, 0xE0, 0x48, 0xAA}, {0x48E0}},
        {"Ctrl+gray Home, Alt+gray Home", {0x1D, 0xE0, 0x47, 0x9D, 0x38, 0xE0, 0x47, 0xB8}, {0x77E0, 0x9700}},
        {"gray Enter, gray /", {0xE0, 0x1C, 0xE0, 0x35}, {0xE00D, 0xE02F}},
        {"keypad 8 without Num Lock", {0x48, 0xC8}, {0x4800}},
        {"keypad 8 with Shift", {0x2A, 0x48, 0xAA}, {0x4838}},
        {"keypad 8 with Num Lock", {0x45, 0xC5, 0x48, 0xC8}, {0x4838}},
        {"keypad 8 with Num Lock and Shift", {0x45, 0xC5, 0x2A, 0x48, 0xAA}, {0x4800}},
        {"keypad 5, -, +, *", {0x4C, 0x4A, 0x4E, 0x37}, {0x4CF0, 0x4A2D, 0x4E2B, 0x372A}},
        {"Ctrl+keypad 7", {0x1D, 0x47, 0x9D}, {0x7700}},
        {"Alt + keypad 6 5", {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8}, {0x0041}},
        {"Caps Lock a, Shift+a", {0x3A, 0xBA, 0x1E, 0x2A, 0x1E, 0xAA}, {0x1E41, 0x1E61}},
        {"Caps Lock leaves 1 alone", {0x3A, 0xBA, 0x02}, {0x0231}},
        {"fake shifts of gray keys are ignored", {0xE0, 0x2A, 0xE0, 0x52, 0xE0, 0xD2, 0xE0, 0xAA, 0x1E}, {0x52E0, 0x1E61}},
        {"Print Screen stores nothing", {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}, {}},
        {"Ctrl+Alt+Del stores nothing", {0x1D, 0x38, 0x53, 0xD3, 0xB8, 0x9D}, {}},
        {"replies are not keys", {0xFA, 0xFE, 0xFF}, {}},
        {"break codes alone", {0x9E, 0xBB, 0xE0, 0xC8}, {}},
        {"Pause, then the key that ends it is swallowed", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E, 0x9E, 0x30}, {0x3062}},
    };
    for (const Case &c : cases) {
        // Lock and shift states outlast a case, so each starts from power-on. Otherwise Caps Lock
        // from one case would change the letters of the next.
        sim::reset_with_env({});
        send_set1(c.codes);
        EXPECT_EQ(sim::keyboard_buffer(), c.words) << c.what;
        sim::kbd_buffer_flush();
    }
}

TEST_F(Bios, ShiftBytesFollowTheModifiers) {
    struct Case {
        const char *what;
        Bytes codes;
        uint8_t f1, f2, f3, ah; // 0040:0017, 0040:0018, 0040:0096 bits 2/3, AH of AH=12h
    } cases[] = {
        {"left Shift", {0x2A}, 0x02, 0x00, 0x00, 0x00},
        {"right Shift", {0x36}, 0x01, 0x00, 0x00, 0x00},
        {"left Ctrl", {0x1D}, 0x04, 0x01, 0x00, 0x01},
        {"right Ctrl", {0xE0, 0x1D}, 0x04, 0x00, 0x04, 0x04},
        {"left Alt", {0x38}, 0x08, 0x02, 0x00, 0x02},
        {"right Alt", {0xE0, 0x38}, 0x08, 0x00, 0x08, 0x08},
        {"both Ctrl, left released", {0x1D, 0xE0, 0x1D, 0x9D}, 0x04, 0x00, 0x04, 0x04},
        {"both Ctrl released", {0x1D, 0xE0, 0x1D, 0x9D, 0xE0, 0x9D}, 0x00, 0x00, 0x00, 0x00},
        {"Caps Lock held", {0x3A}, 0x40, 0x40, 0x00, 0x40},
        {"Caps Lock pressed and released", {0x3A, 0xBA}, 0x40, 0x00, 0x00, 0x00},
        {"Caps Lock twice", {0x3A, 0xBA, 0x3A, 0xBA}, 0x00, 0x00, 0x00, 0x00},
        {"Caps Lock repeat toggles once", {0x3A, 0x3A, 0x3A, 0xBA}, 0x40, 0x00, 0x00, 0x00},
        {"Num Lock and Scroll Lock", {0x45, 0xC5, 0x46, 0xC6}, 0x30, 0x00, 0x00, 0x00},
        {"Insert toggles", {0xE0, 0x52, 0xE0, 0xD2}, 0x80, 0x00, 0x00, 0x00},
        {"SysRq held", {0x54}, 0x00, 0x04, 0x00, 0x80},
        {"self-test result 0xAA is a left Shift release", {0x2A, 0xAA}, 0x00, 0x00, 0x00, 0x00},
    };
    for (const Case &c : cases) {
        sim::reset_with_env({});
        send_set1(c.codes);
        EXPECT_EQ(sim::shift_flags(), c.f1) << c.what;
        EXPECT_EQ(sim::shift_flags2(), c.f2) << c.what;
        // Only the bits for the right Ctrl (4) and right Alt (8) are compared; the byte has
        // others, such as the one for the 101-key keyboard.
        EXPECT_EQ(sim::keyboard_flags3() & 0x0C, c.f3) << c.what;
        // AL repeats the first shift byte, so the left Ctrl alone gives 0x0104.
        EXPECT_EQ(BIOS_KBD_SHIFT(), uint16_t(c.ah << 8 | c.f1)) << c.what;
    }
}

TEST_F(Bios, LockKeysSendTheLedCommand) {
    send_set1({0x3A, 0xBA});
    // The command byte 0xED is followed by the lamps: 1 for Scroll Lock, 2 for Num Lock, 4 for
    // Caps Lock.
    EXPECT_EQ(received, (Bytes{0xED, 0x04}));
    EXPECT_EQ(sim::keyboard_leds() & 0x07, 0x04);
    received.clear();
    send_set1({0x45, 0xC5});
    // Caps Lock is still on, so Num Lock makes it 4 + 2 = 6: every command carries the state of
    // all the lamps.
    EXPECT_EQ(received, (Bytes{0xED, 0x06}));
    received.clear();
    send_set1({0x1E, 0x9E}); // no lock change, no command
    EXPECT_TRUE(received.empty());
}

TEST_F(Bios, UnansweredLedCommandIsTriedThreeTimesThenScanningIsEnabled) {
    // The keyboard acknowledges nothing, so the handler has to give up by itself. The lamp byte is
    // then never sent, only the command three times and 0xF4, which turns scanning on again.
    answer = devtest::Answer::None;
    send_set1({0x3A});
    EXPECT_EQ(received, (Bytes{0xED, 0xED, 0xED, 0xF4}));
    EXPECT_EQ(sim::keyboard_leds() & 0x87, 0x84); // recorded as sent, with the error bit
}

TEST_F(Bios, AcknowledgeAndResendAreRecordedForTheLedUpdate) {
    send_set1({0xFA});
    EXPECT_EQ(sim::keyboard_leds() & 0x30, 0x10);
    send_set1({0xFE});
    // The resend bit 0x20 joins the acknowledge bit 0x10, which the first code left set.
    EXPECT_EQ(sim::keyboard_leds() & 0x30, 0x30);
    EXPECT_TRUE(sim::keyboard_buffer().empty());
}

// A program's interrupt 0x15 hook: drops the code of a, turns b into c.
void TEST_INT15() {
    sim::Regs &r = sim::regs();
    // Interrupt 0x15 carries other services too; only AH=4Fh offers a keyboard code.
    if (r.ah() != 0x4F) return;
    // A clear carry tells the keyboard handler to drop the code. Only the make code of a is
    // dropped; its break code passes and stores nothing anyway.
    if (r.al() == 0x1E) r.carry = false;
    // The handler goes on with whatever AL holds on return, so this code is handled as if c had
    // been pressed.
    if (r.al() == 0x30) r.set_al(0x2E);
}

TEST_F(Bios, KeyboardHandlerOffersEachCodeToTheIntercept) {
    sim::set_vector(0x15, sim::register_handler(TEST_INT15, "bios_test.int15"));
    send_set1({0x1E, 0x9E, 0x30, 0xB0, 0x1F});
    EXPECT_EQ(sim::keyboard_buffer(), (Words{0x2E63, 0x1F73}));
}

TEST_F(Bios, DefaultInterceptKeepsTheCode) {
    UINT8 code = 0x1E;
    // The result 1 means that the code is to be processed.
    EXPECT_EQ(BIOS_KBD_INTERCEPT(&code), 1);
    EXPECT_EQ(code, 0x1E);
}

TEST_F(Bios, FullBufferDropsFurtherKeystrokes) {
    Bytes codes;
    const uint8_t letters[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                               0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24};
    for (uint8_t c : letters) {
        codes.push_back(c);
        // Each key is released before the next, so that no key counts as held.
        codes.push_back(uint8_t(c | 0x80));
    }
    send_set1(codes);
    Words words = sim::keyboard_buffer();
    ASSERT_EQ(words.size(), 15u); // 16 slots, one always empty
    EXPECT_EQ(words.front(), 0x1071);
    EXPECT_EQ(words.back(), 0x2267); // g; h and j were lost
}

TEST_F(Bios, StorePeekAndReadServices) {
    // The words need only differ from each other, so that the reads below can check the order.
    // Fifteen fill the buffer, as one slot stays empty to tell full from empty.
    for (int i = 0; i < 15; i++) EXPECT_EQ(BIOS_KBD_STORE(UINT16(0x1E61 + i)), 0) << i;
    EXPECT_EQ(BIOS_KBD_STORE(0x3B00), 1); // full
    UINT16 word = 0;
    // Peeking must leave the word in the buffer, since the first read below expects it again.
    EXPECT_EQ(BIOS_KBD_PEEK(&word), 1);
    EXPECT_EQ(word, 0x1E61);
    for (int i = 0; i < 15; i++) EXPECT_EQ(BIOS_KBD_READ(), UINT16(0x1E61 + i)) << i;
    EXPECT_EQ(BIOS_KBD_PEEK(&word), 0);
    // The pointers went round the ring.
    EXPECT_EQ(BIOS_KBD_STORE(0x3B00), 0);
    EXPECT_EQ(BIOS_KBD_READ(), 0x3B00);
}

TEST_F(Bios, ReadWaitsForAKeystrokeWithInterruptsOn) {
    // With interrupts off the key could never arrive, so the read has to turn them on while it
    // waits and put the caller's setting back.
    DISABLE();
    // The keyboard sends set 2, where a is 0x1C. The controller translates it to 0x1E, the set 1
    // code the BIOS works with.
    sim::schedule(500 * sim::MS, [] { sim::kbc_from_keyboard(0x1C); }); // 'a' in set 2
    EXPECT_EQ(BIOS_KBD_READ(), 0x1E61);
    EXPECT_GE(sim::now(), 500 * sim::MS);
    EXPECT_LT(sim::now(), 520 * sim::MS);
    EXPECT_FALSE(sim::interrupt_flag()); // the caller's flag is back
    // A tick takes about 55 ms, so nine fit into the 500 ms of waiting.
    EXPECT_GE(sim::tick_count(), 9u);    // the timer ran meanwhile
}

TEST_F(Bios, ServicesThatAskForAKeyCallTheListenersFirst) {
    int asked = 0;
    int id = sim::add_input_listener([&asked] {
        // Only the first question is answered with a key; the later ones are just counted.
        if (asked++ == 0) sim::kbd_buffer_store(0x1E61);
    });
    UINT16 word = 0;
    EXPECT_EQ(BIOS_KBD_PEEK(&word), 1);
    EXPECT_EQ(word, 0x1E61);
    EXPECT_EQ(asked, 1);
    // The listeners are asked even though a word is already waiting, hence the second call.
    EXPECT_EQ(BIOS_KBD_READ(), 0x1E61);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(DOS_KBHIT(), 0);
    EXPECT_EQ(asked, 3);
    BIOS_KBD_SHIFT(); // not a question about keys
    BIOS_KBD_STORE(0x3062);
    EXPECT_EQ(asked, 3);
    // The listener refers to a local variable, so it must be gone before the test returns.
    sim::remove_input_listener(id);
}

TEST_F(Bios, WaitingReadAsksTheListenersAgainWhileItWaits) {
    uint64_t fed_at = 0;
    int id = sim::add_input_listener([&fed_at] {
        // Nothing is given before two seconds have passed, so a read that asked only once at the
        // start would never get its key. fed_at also keeps the word from being stored twice.
        if (sim::now() >= 2000 * sim::MS && fed_at == 0) {
            fed_at = sim::now();
            sim::kbd_buffer_store(0x011B);
        }
    });
    EXPECT_EQ(BIOS_KBD_READ(), 0x011B);
    EXPECT_GE(fed_at, 2000 * sim::MS);
    // The read may notice the key late by one interval between two questions at most.
    EXPECT_LE(fed_at, 2000 * sim::MS + sim::INPUT_ASK_INTERVAL);
    sim::remove_input_listener(id);
}

TEST_F(Bios, ListenerMayRemoveItselfWhileItRuns) {
    // Static, so that the listener can reach them without a capture. The count is set again below
    // because it would otherwise carry over when the test is repeated.
    static int id = 0, calls = 0;
    calls = 0;
    id = sim::add_input_listener([] {
        calls++;
        // The listener goes while the BIOS is still calling it; the word it stores afterwards must
        // reach the read all the same.
        sim::remove_input_listener(id);
        sim::kbd_buffer_store(0x1C0D);
    });
    EXPECT_EQ(BIOS_KBD_READ(), 0x1C0D);
    UINT16 word;
    // The one word has been read and no listener is left to supply another.
    EXPECT_EQ(BIOS_KBD_PEEK(&word), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(Bios, ReadWithNothingToFeedTheKeyboardEndsTheRunAfterAMinute) {
    // Runs in a child process, because the read ends the program. Reaching exit(0) would mean that
    // it returned, and the wrong exit code then fails the test.
    EXPECT_EXIT(
        {
            BIOS_KBD_READ();
            exit(0);
        },
        ::testing::ExitedWithCode(sim::EXIT_NO_INPUT), "waits for a key.*60 s of machine time");
}

TEST_F(Bios, PrinterServiceReportsNoPrinter) {
    // AH=0 is the call to print the character in AL.
    sim::regs().ax = 0x0041; // print 'A'
    sim::software_interrupt(0x17);
    EXPECT_EQ(sim::regs().ah(), 0x01); // time-out
}

} // namespace
