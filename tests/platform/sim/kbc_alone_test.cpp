// The keyboard controller as a value, on a bench: no machine, no interrupt controller,
// no keyboard device. Its neighbours are this test's own: a clock and an event list,
// a keyboard that only records, and an IRQ 1 line that records each change.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/kbc.h"
#include "platform/sim/kbc_regs.h"
#include "tests/platform/sim/bench.h"

using namespace sim::kbc;

namespace {

using Bytes = std::vector<uint8_t>;

struct Bench : devtest::Clock {
    sim::Kbc kbc;
    Bytes to_keyboard;
    std::vector<bool> irq; // every change of IRQ 1

    Bench() {
        kbc.wiring.to_keyboard = [this](uint8_t b) { to_keyboard.push_back(b); };
        kbc.wiring.irq1 = [this](bool on) { irq.push_back(on); };
        kbc.wiring.now = now();
        kbc.wiring.schedule = schedule();
        sim::kbc_power_on(kbc);
    }
    uint8_t status() { return sim::kbc_read(kbc, PORT_STATUS); }
    void command(uint8_t c) {
        sim::kbc_write(kbc, PORT_COMMAND, c);
        run_for(TAKE_NS);
    }
    void data(uint8_t v) {
        sim::kbc_write(kbc, PORT_DATA, v);
        run_for(TAKE_NS);
    }
    Bytes drain() {
        Bytes got;
        for (int i = 0; i < 300 && (status() & STAT_OBF); i++) got.push_back(sim::kbc_read(kbc, PORT_DATA));
        return got;
    }
};

TEST(KbcAlone, AByteForTheKeyboardIsHandedOnWhenTheControllerTakesIt) {
    Bench b;
    sim::kbc_write(b.kbc, PORT_DATA, 0xED);
    EXPECT_EQ(b.status() & STAT_IBF, STAT_IBF);
    b.run_for(TAKE_NS - 1);
    EXPECT_TRUE(b.to_keyboard.empty());
    b.run_for(1);
    EXPECT_EQ(b.to_keyboard, Bytes{0xED});
    EXPECT_EQ(b.status() & STAT_IBF, 0);
    b.command(CCMD_KBD_DISABLE); // a command stays in the controller
    EXPECT_EQ(b.to_keyboard, Bytes{0xED});
}

TEST(KbcAlone, KeyboardBytesComeOutAsTheCommandByteSays) {
    const struct {
        const char *what;
        uint8_t mode;  // the command byte written first
        bool in_set1;  // translated in front of the controller already
        Bytes in, out;
    } cases[] = {
        {"a make code, translated", MODE_AT_BIOS, false, {0x1C}, {0x1E}},
        {"a release folds into bit 7", MODE_AT_BIOS, false, {0xF0, 0x1C}, {0x9E}},
        {"a gray key keeps its prefix", MODE_AT_BIOS, false, {0xE0, 0xF0, 0x75}, {0xE0, 0xC8}},
        {"the answers pass", MODE_AT_BIOS, false, {0xFA, 0xFE, 0xAA}, {0xFA, 0xFE, 0xAA}},
        {"translation off", MODE_KBD_INT | MODE_SYS, false, {0xF0, 0x1C}, {0xF0, 0x1C}},
        {"set 1 already", MODE_AT_BIOS, true, {0x9E, 0x1E}, {0x9E, 0x1E}},
    };
    for (const auto &c : cases) {
        Bench b;
        b.command(CCMD_WRITE_MODE);
        b.data(c.mode);
        for (uint8_t byte : c.in) sim::kbc_deliver(b.kbc, byte, c.in_set1);
        EXPECT_EQ(b.drain(), c.out) << c.what;
    }
}

TEST(KbcAlone, Irq1FollowsTheOutputBuffer) {
    Bench b;
    sim::kbc_deliver(b.kbc, 0x1C, false);
    sim::kbc_deliver(b.kbc, 0x32, false);
    EXPECT_EQ(b.irq, std::vector<bool>{true});
    EXPECT_EQ(sim::kbc_read(b.kbc, PORT_DATA), 0x1E); // the next byte enters at once
    EXPECT_EQ(b.irq, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(sim::kbc_read(b.kbc, PORT_DATA), 0x30);
    EXPECT_EQ(b.irq, (std::vector<bool>{true, false, true, false}));
}

TEST(KbcAlone, ADisabledInterfaceHoldsTheLineUpToItsQueue) {
    Bench b;
    b.command(CCMD_KBD_DISABLE);
    for (size_t i = 0; i < sim::Kbc::QUEUE_SIZE + 3; i++) sim::kbc_deliver(b.kbc, 0x1C, false);
    EXPECT_EQ(b.status() & STAT_OBF, 0);
    EXPECT_TRUE(b.irq.empty());
    EXPECT_EQ(b.kbc.count, sim::Kbc::QUEUE_SIZE);
    EXPECT_EQ(b.kbc.dropped, 3u);
    b.command(CCMD_KBD_ENABLE);
    EXPECT_EQ(b.drain(), Bytes(sim::Kbc::QUEUE_SIZE, 0x1E));
}

TEST(KbcAlone, PowerOnKeepsTheWiring) {
    Bench b;
    b.command(CCMD_KBD_DISABLE);
    sim::kbc_power_on(b.kbc);
    EXPECT_EQ(b.status(), STAT_UNLOCKED | STAT_SYSFLAG);
    b.data(0xFF);
    EXPECT_EQ(b.to_keyboard, Bytes{0xFF});
}

} // namespace
