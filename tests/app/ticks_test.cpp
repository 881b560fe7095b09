// The editor's waits on the BIOS tick count, and the 78-key builds' delay limit.
#include <string>

#include "app/editor.h"
#include "model/layout.h"
#include "platform/sim/bios.h"
#include "platform/sim/machine.h"
#include "tests/support/simfixture.h"

namespace {

using namespace kbtest;

constexpr double TICK_NS = 1e9 / 18.2065; // the timer's standard rate

class Ticks : public SimTest {};

// Machine time WAIT_SECOND(SEC) takes from a start just after a tick, in ticks.
double wait_ticks(INT16 sec) {
    uint16_t t = sim::bda_word(sim::bda::TIMER_TICKS);
    while (sim::bda_word(sim::bda::TIMER_TICKS) == t) sim::spend(sim::MS / 10); // to the start of a tick
    uint64_t start = sim::now();
    EXPECT_EQ(WAIT_SECOND(sec), -1);
    return double(sim::now() - start) / TICK_NS;
}

TEST_F(Ticks, AWaitEndsAtTheFirstTickBeyondItsLength) {
    const struct {
        INT16 sec;
        double low, high;
    } cases[] = {{0, 0.9, 1.1}, {1, 1.9, 2.1}, {3, 3.9, 4.1}};
    for (auto &c : cases) {
        double t = wait_ticks(c.sec);
        EXPECT_GT(t, c.low) << c.sec;
        EXPECT_LT(t, c.high) << c.sec;
    }
    // started in the middle of a tick period it lasts between SEC and SEC + 1 periods
    sim::spend(uint64_t(TICK_NS / 2));
    uint64_t start = sim::now();
    WAIT_SECOND(3);
    double t = double(sim::now() - start) / TICK_NS;
    EXPECT_GT(t, 3.0);
    EXPECT_LT(t, 4.0);
}

TEST_F(Ticks, CheckTimeComparesTheSixteenBitDifference) {
    START_ALARM(5);
    EXPECT_EQ(CHECKTIME(), 0);
    EXPECT_EQ(TDELAY, 5);
    EXPECT_EQ(CURT, INT16(sim::bda_word(sim::bda::TIMER_TICKS)));
    sim::set_bda_word(sim::bda::TIMER_TICKS, uint16_t(CURT + 5));
    EXPECT_EQ(CHECKTIME(), 0);
    sim::set_bda_word(sim::bda::TIMER_TICKS, uint16_t(CURT + 6));
    EXPECT_EQ(CHECKTIME(), -1);
    // across the word's wrap from 0xFFFF to 0 the difference stays right
    sim::set_bda_word(sim::bda::TIMER_TICKS, 0xFFFE);
    START_ALARM(3);
    sim::set_bda_word(sim::bda::TIMER_TICKS, 0x0001);
    EXPECT_EQ(CHECKTIME(), 0);
    sim::set_bda_word(sim::bda::TIMER_TICKS, 0x0002);
    EXPECT_EQ(CHECKTIME(), -1);
}

TEST_F(Ticks, AWaitOverMidnightLastsUntilTheCountHasCaughtUp) {
    // two ticks before midnight, when the BIOS sets the count back to 0
    uint32_t before = sim::bda::TICKS_PER_DAY - 2;
    sim::set_bda_word(sim::bda::TIMER_TICKS, uint16_t(before));
    sim::set_bda_word(sim::bda::TIMER_TICKS + 2, uint16_t(before >> 16));
    uint64_t start = sim::now();
    WAIT_SECOND(3);
    double t = double(sim::now() - start) / TICK_NS;
    // the low word was 0x00AE at the start: after the reset the wait ends once the
    // count reaches 0xB2, 2 + 178 ticks on instead of 4
    EXPECT_GT(t, 179.0);
    EXPECT_LT(t, 180.0);
}

TEST_F(Ticks, The78KeyBuildsLimitTheDelay) {
    const struct {
        const KBCONFIG *cfg;
        INT16 delay, want;
    } cases[] = {
        {&CONFIG_K78C, 20, 4}, {&CONFIG_K78M, 11, 4}, {&CONFIG_K78C, 10, 10}, {&CONFIG_K78M, 266, 266},
        {&CONFIG_K78C, -1, 4}, {&CONFIG_K78C, 0, 0}, {&CONFIG_K128C, 20, 20}, {&CONFIG_K120M, 300, 300},
    };
    for (auto &c : cases) {
        fresh_machine(c.cfg);
        KDELAY = c.delay;
        LIMIT_DELAY78();
        EXPECT_EQ(KDELAY, c.want) << c.cfg->NAME << " " << c.delay;
    }
}

} // namespace
