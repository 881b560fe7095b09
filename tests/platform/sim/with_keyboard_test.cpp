// The BIOS keyboard handler with the programmable keyboard on the line (no test
// keyboard): keys arrive in set 2 and come out as keystroke words, and a lock key
// makes the BIOS send the LED command, which the keyboard answers.
#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/testapi.h"

namespace {

class WithKeyboard : public ::testing::Test {
protected:
    void SetUp() override { sim::reset_with_env({}); }
    static void run_ms(uint64_t ms) { sim::spend(ms * sim::MS); }
};

TEST_F(WithKeyboard, KeysFromTheKeyboardReachTheBiosBuffer) {
    sim::progkbd_send({0x12, 0x1C, 0xF0, 0x1C, 0xF0, 0x12, 0xE0, 0x75, 0xE0, 0xF0, 0x75});
    run_ms(50);
    EXPECT_EQ(sim::keyboard_buffer(), (std::vector<uint16_t>{0x1E41, 0x48E0}));
    EXPECT_EQ(sim::shift_flags(), 0);
}

TEST_F(WithKeyboard, CapsLockMakesTheBiosSendTheLedCommand) {
    sim::progkbd_send({0x58});
    run_ms(20);
    sim::progkbd_send({0xF0, 0x58});
    run_ms(20);
    EXPECT_EQ(sim::progkbd_wire_text(), "-> 58\n<- ED\n-> FA\n<- 04\n-> FA\n-> F0\n-> 58\n");
    EXPECT_EQ(sim::progkbd_leds(), std::optional<uint8_t>(0x04));
    EXPECT_EQ(sim::keyboard_leds() & 0xC7, 0x04); // sent, no update running, no error
    EXPECT_EQ(sim::shift_flags(), 0x40);
}

} // namespace
