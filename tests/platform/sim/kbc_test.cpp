// The keyboard controller: status bits, the input buffer, disable/enable, the
// translation to scan code set 1, IRQ 1 and its delivery to vector 9.
#include <vector>

#include "platform/pc.h"
#include "platform/sim/kbc.h"
#include "platform/sim/kbc_regs.h"
#include "platform/sim/machine.h"
#include "platform/sim/pic.h"
#include "tests/platform/sim/devicetest.h"

using namespace sim::kbc;
using devtest::Bytes;

namespace {

// Works the simulated keyboard controller from both ends: the test keyboard of the base class
// feeds bytes in, and the tests read what comes out at the status and data ports. The Kbc tests
// keep interrupts disabled and poll, so no handler takes a byte before they do. The Irq1 tests
// further down install a handler at vector 9 and check the record it leaves of byte, nesting depth
// and in-service register. That record and the handler's switches are file-level state, which the
// Irq1 fixture resets before each test.
class Kbc : public devtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        sim::set_interrupt_flag(false); // these tests read the controller themselves
    }
    // Reads every byte the controller delivers now, as a polling program would.
    static Bytes drain() {
        Bytes got;
        // Reading the data port empties the output buffer and lets the next held byte in, so the
        // status is read again each round. The limit of 64 ends the loop if the buffer never runs
        // empty.
        for (int i = 0; i < 64 && (in(PORT_STATUS) & STAT_OBF); i++) got.push_back(in(PORT_DATA));
        return got;
    }
    // Waits until the controller has taken the byte, so its effect is in place when the call
    // returns and the input buffer is free for the next write.
    static void command(uint8_t cmd) {
        out(PORT_COMMAND, cmd);
        sim::spend(TAKE_NS);
    }
    // The byte goes on to the keyboard unless the command before it, such as CCMD_WRITE_MODE,
    // takes it as its argument.
    static void data(uint8_t v) {
        out(PORT_DATA, v);
        sim::spend(TAKE_NS);
    }
};

TEST_F(Kbc, StatusAfterPowerOnShowsSystemFlagAndNoBuffers) {
    EXPECT_EQ(in(PORT_STATUS), STAT_UNLOCKED | STAT_SYSFLAG);
}

TEST_F(Kbc, InputBufferFullUntilTheControllerTakesTheByte) {
    // Without an answer from the keyboard, the test's own port writes are what moves the status
    // bits.
    answer = devtest::Answer::None;
    out(PORT_DATA, 0xED);
    EXPECT_EQ(in(PORT_STATUS) & (STAT_IBF | STAT_CMD), STAT_IBF);
    EXPECT_TRUE(received.empty());
    // Stops one nanosecond short of the limit, to pin the moment at which the byte is taken.
    sim::spend(TAKE_NS - 1);
    EXPECT_TRUE(in(PORT_STATUS) & STAT_IBF);
    sim::spend(1);
    EXPECT_FALSE(in(PORT_STATUS) & STAT_IBF);
    EXPECT_EQ(received, Bytes{0xED});

    out(PORT_COMMAND, CCMD_KBD_DISABLE);
    EXPECT_EQ(in(PORT_STATUS) & (STAT_IBF | STAT_CMD), STAT_IBF | STAT_CMD);
    sim::spend(TAKE_NS);
    EXPECT_FALSE(in(PORT_STATUS) & STAT_IBF);
    EXPECT_EQ(received, Bytes{0xED}); // a command stays in the controller
}

TEST_F(Kbc, KeyboardByteFillsTheOutputBufferAndRequestsIrq1) {
    send({0x1C});
    EXPECT_TRUE(in(PORT_STATUS) & STAT_OBF);
    EXPECT_TRUE(sim::pic_requests() & 0x02);
    // Set 2 code 0x1C comes out translated as 0x1E, and this read both empties the buffer and
    // withdraws the interrupt request.
    EXPECT_EQ(in(PORT_DATA), 0x1E);
    EXPECT_FALSE(in(PORT_STATUS) & STAT_OBF);
    EXPECT_FALSE(sim::pic_requests() & 0x02);
}

TEST_F(Kbc, OutputBufferFullHoldsTheNextByte) {
    send({0x1C, 0x32});
    EXPECT_EQ(sim::kbc_bytes_held(), 1u);
    EXPECT_EQ(in(PORT_DATA), 0x1E);
    EXPECT_TRUE(in(PORT_STATUS) & STAT_OBF);
    EXPECT_EQ(in(PORT_DATA), 0x30);
    EXPECT_EQ(sim::kbc_bytes_held(), 0u);
}

TEST_F(Kbc, DisabledInterfaceHoldsKeyboardBytesUntilEnabled) {
    command(CCMD_KBD_DISABLE);
    EXPECT_FALSE(sim::kbc_keyboard_enabled());
    send({0xF0, 0x1C});
    EXPECT_FALSE(in(PORT_STATUS) & STAT_OBF);
    EXPECT_FALSE(sim::pic_requests() & 0x02);
    EXPECT_EQ(sim::kbc_bytes_held(), 2u);
    command(CCMD_KBD_ENABLE);
    // The break prefix and the code wait untranslated in the count of two, then leave as the
    // single byte 0x1E | 0x80 = 0x9E.
    EXPECT_EQ(drain(), Bytes{0x9E});
}

TEST_F(Kbc, ByteInTheOutputBufferStaysWhenTheInterfaceIsDisabled) {
    send({0x1C, 0x32});
    command(CCMD_KBD_DISABLE);
    // Disabling keeps back the held 0x32 but not the byte that had already reached the output
    // buffer.
    EXPECT_EQ(drain(), Bytes{0x1E});
    command(CCMD_KBD_ENABLE);
    EXPECT_EQ(drain(), Bytes{0x30});
}

TEST_F(Kbc, SendingToTheKeyboardEnablesTheInterfaceForItsAnswer) {
    command(CCMD_KBD_DISABLE);
    data(0xED);
    EXPECT_TRUE(sim::kbc_keyboard_enabled());
    // The test keyboard answers 0xFA one millisecond after it receives the byte.
    sim::spend(sim::MS);
    EXPECT_EQ(drain(), Bytes{0xFA});
}

TEST_F(Kbc, CommandByteReadAndWrite) {
    command(CCMD_READ_MODE);
    EXPECT_EQ(drain(), Bytes{MODE_AT_BIOS});
    command(CCMD_WRITE_MODE);
    data(MODE_KBD_INT | MODE_SYS); // translation off
    EXPECT_EQ(sim::kbc_command_byte(), MODE_KBD_INT | MODE_SYS);
    send({0xF0, 0x1C});
    EXPECT_EQ(drain(), (Bytes{0xF0, 0x1C}));
}

TEST_F(Kbc, ControllerCommandsReply) {
    struct Case {
        uint8_t cmd, reply;
    } cases[] = {{CCMD_SELF_TEST, REPLY_SELF_TEST_OK}, {CCMD_KBD_TEST, REPLY_INTERFACE_OK}};
    for (const Case &c : cases) {
        command(c.cmd);
        EXPECT_EQ(drain(), Bytes{c.reply}) << std::hex << int(c.cmd);
    }
    command(CCMD_WRITE_OBUF);
    data(0x5A);
    EXPECT_EQ(drain(), Bytes{0x5A});
    // The argument of CCMD_WRITE_OBUF comes back through the output buffer and does not reach the
    // keyboard.
    EXPECT_TRUE(received.empty());
}

TEST_F(Kbc, InterruptOffInTheCommandByteRaisesNoIrq) {
    command(CCMD_WRITE_MODE);
    data(MODE_AT_BIOS & ~MODE_KBD_INT);
    send({0x1C});
    EXPECT_TRUE(in(PORT_STATUS) & STAT_OBF);
    EXPECT_FALSE(sim::pic_requests() & 0x02);
}

// Set 2 byte streams as a keyboard sends them, and the set 1 bytes the program reads.
TEST_F(Kbc, TranslatesScanCodeSet2ToSet1) {
    // The prefix 0xF0 yields no byte of its own but sets bit 7 of the next code: F0 83 gives 0x41
    // | 0x80 = 0xC1. The prefixes 0xE0 and 0xE1 pass through.
    struct Case {
        const char *what;
        Bytes set2, set1;
    } cases[] = {
        {"A make", {0x1C}, {0x1E}},
        {"A break", {0xF0, 0x1C}, {0x9E}},
        {"Esc", {0x76, 0xF0, 0x76}, {0x01, 0x81}},
        {"left Shift", {0x12, 0xF0, 0x12}, {0x2A, 0xAA}},
        {"Enter", {0x5A}, {0x1C}},
        {"F1", {0x05}, {0x3B}},
        {"F7 (set 2 code above 0x7F)", {0x83, 0xF0, 0x83}, {0x41, 0xC1}},
        {"F11 F12", {0x78, 0x07}, {0x57, 0x58}},
        {"keypad 7 and Num Lock", {0x6C, 0x77}, {0x47, 0x45}},
        {"gray Up", {0xE0, 0x75, 0xE0, 0xF0, 0x75}, {0xE0, 0x48, 0xE0, 0xC8}},
        {"right Ctrl", {0xE0, 0x14, 0xE0, 0xF0, 0x14}, {0xE0, 0x1D, 0xE0, 0x9D}},
        {"Print Screen", {0xE0, 0x12, 0xE0, 0x7C}, {0xE0, 0x2A, 0xE0, 0x37}},
        {"Pause", {0xE1, 0x14, 0x77, 0xE1, 0xF0, 0x14, 0xF0, 0x77}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {"Alt+SysRq", {0x84}, {0x54}},
        {"replies pass", {0xFA, 0xFE, 0xAA, 0xEE, 0xFC}, {0xFA, 0xFE, 0xAA, 0xEE, 0xFC}},
        {"overrun", {0x00}, {0xFF}},
    };
    for (const Case &c : cases) {
        // The controller is not reset between cases, so drain must take every byte of one stream
        // before the next is sent.
        send(c.set2);
        EXPECT_EQ(drain(), c.set1) << c.what;
    }
}

TEST_F(Kbc, TranslationTableKeepsUpperCodesAndPrefixes) {
    for (int b = 0x88; b <= 0xFF; b++) EXPECT_EQ(sim::kbc_translate_set2(uint8_t(b)), b) << std::hex << b;
    // Every set 1 make code below 0x59 comes from exactly one set 2 code.
    std::vector<int> seen(0x59, 0);
    // Stops below 0x80 because F7's code 0x83 also gives 0x41 and would count that code twice. It
    // starts at 1 because 0x00 is the overrun code, which becomes 0xFF.
    for (int b = 0x01; b < 0x80; b++)
        if (sim::kbc_translate_set2(uint8_t(b)) < 0x59) seen[sim::kbc_translate_set2(uint8_t(b))]++;
    for (int code = 0x01; code < 0x59; code++) {
        if (code == 0x54) continue; // SysRq: from 0x7F and from Alt+SysRq's 0x84
        if (code == 0x55) continue; // no key gives it
        EXPECT_EQ(seen[code], 1) << std::hex << code;
    }
}

// ---- IRQ 1 through vector 9 -----------------------------------------------------------

struct Delivery {
    uint8_t byte;
    int depth;
    uint8_t in_service; // the in-service register, read by the handler
};
// Kept outside the fixture because the interrupt handler has no access to the test object.
std::vector<Delivery> deliveries;
// Handlers now running: 1 when entered from the test, 2 when one has interrupted another.
int depth = 0;
bool early_eoi = false;

// A keyboard handler as programs write them: read the byte, end the interrupt (early
// or at its end), enable interrupts and work for a while.
DEFINE_ISR(TEST_KBD_HANDLER) {
    depth++;
    uint8_t byte = INPORTB(0x60);
    OUTPORTB(0x20, 0x0B); // OCW3: read the in-service register
    // Read before either end of interrupt, so the handler's own IRQ 1 bit, 0x02, is still set.
    deliveries.push_back({byte, depth, INPORTB(0x20)});
    // Clears the in-service bit before interrupts are enabled, so a waiting second byte can
    // interrupt the delay loop below. With the late end of interrupt, IRQ 1 stays blocked through
    // that loop.
    if (early_eoi) OUTPORTB(0x20, 0x20);
    ENABLE();
    for (int i = 0; i < 100; i++) IO_DELAY();
    if (!early_eoi) OUTPORTB(0x20, 0x20);
    depth--;
}

// Leaves interrupts disabled, so a byte sent by a test stays a pending request until the test
// calls ENABLE.
class Irq1 : public devtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        deliveries.clear();
        depth = 0;
        early_eoi = false;
        DISABLE();
        SETVECT(9, ISR_VECTOR(TEST_KBD_HANDLER));
    }
};

TEST_F(Irq1, DeliveredToWhateverVector9HoldsWhenInterruptsAreEnabled) {
    send({0x1C});
    for (int i = 0; i < 10; i++) IO_DELAY();
    EXPECT_TRUE(deliveries.empty()); // interrupts disabled
    ENABLE();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].byte, 0x1E);
    EXPECT_FALSE(sim::irq_in_service(1));
}

TEST_F(Irq1, SecondByteWaitsForTheEndOfInterrupt) {
    send({0x1C, 0x32});
    ENABLE();
    // Gives the second request time to be taken once the first handler has ended its interrupt.
    for (int i = 0; i < 10; i++) IO_DELAY();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].byte, 0x1E);
    EXPECT_EQ(deliveries[1].byte, 0x30);
    EXPECT_EQ(deliveries[1].depth, 1); // after the first handler returned
}

TEST_F(Irq1, EarlyEndOfInterruptLetsTheNextByteInterruptTheHandler) {
    early_eoi = true;
    send({0x1C, 0x32});
    ENABLE();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[1].byte, 0x30);
    EXPECT_EQ(deliveries[1].depth, 2); // inside the first handler
}

TEST_F(Irq1, MaskRegisterHoldsIrq1Back) {
    // Changes only bit 1, the one for IRQ 1, and keeps the other mask bits as they are.
    OUTPORTB(0x21, sim::pic_mask() | 0x02);
    send({0x1C});
    ENABLE();
    for (int i = 0; i < 10; i++) IO_DELAY();
    EXPECT_TRUE(deliveries.empty());
    OUTPORTB(0x21, sim::pic_mask() & ~0x02);
    IO_DELAY(); // taken at the next instruction
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].byte, 0x1E);
}

TEST_F(Irq1, InServiceRegisterShowsIrq1UntilTheEndOfInterrupt) {
    send({0x1C});
    ENABLE();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].in_service, 0x02);
    OUTPORTB(0x20, 0x0B);
    EXPECT_EQ(INPORTB(0x20), 0x00);
}

TEST_F(Irq1, RequestRegisterShowsAPendingIrq1) {
    send({0x1C});
    OUTPORTB(0x20, 0x0A); // OCW3: read the request register
    // Interrupts are still disabled, so the request stays visible and the handler has not run.
    EXPECT_EQ(INPORTB(0x20) & 0x02, 0x02);
    EXPECT_TRUE(deliveries.empty());
}

} // namespace
