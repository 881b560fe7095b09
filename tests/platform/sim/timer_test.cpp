// The timer: counter 0's count through the latch, IRQ 0 and the BIOS tick count,
// the speaker gate's clicks.
#include <vector>

#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "platform/sim/pic.h"
#include "platform/sim/pit.h"
#include "platform/sim/pit_regs.h"
#include "platform/sim/testapi.h"
#include "tests/platform/sim/devicetest.h"

using namespace sim::pit;

namespace {

class Timer : public devtest::DeviceTest {
protected:
    // The latch command and the two reads, as the program's count read does them
    // (here without costing machine time, so that the moment is exact).
    static uint16_t latched_count() {
        out(PORT_CONTROL, 0x00);
        uint8_t lo = in(PORT_CHANNEL0);
        uint8_t hi = in(PORT_CHANNEL0);
        return uint16_t(hi << 8 | lo);
    }
    static void advance_to(uint64_t ns) { sim::spend(ns - sim::now()); }
};

TEST_F(Timer, Counter0CountsDownByTwoPerClockFrom65536) {
    sim::set_interrupt_flag(false);
    // Machine time -> input clocks (1.193182 MHz) -> the count, which runs from
    // 65536 (read as 0) down by 2 per clock and reloads every 32768 clocks.
    struct Case {
        uint64_t ns;
        uint16_t count;
    } cases[] = {
        {0, 0x0000},                    // clock 0: the reload, 65536
        {838, 0x0000},                  // still clock 0 (one clock is 838.1 ns)
        {839, 0xFFFE},                  // clock 1
        {10000, 65536 - 2 * 11},        // clock 11
        {27462000, 2},                  // clock 32767: the last count before the reload
        {27463000, 0x0000},             // clock 32768: reloaded
        {1000000000, 65536 - 2 * 13534}, // 1 s = clock 1193182 = 36 * 32768 + 13534
    };
    for (const Case &c : cases) {
        advance_to(c.ns);
        EXPECT_EQ(latched_count(), c.count) << c.ns << " ns";
    }
}

TEST_F(Timer, LatchHoldsTheCountUntilBothBytesAreRead) {
    sim::set_interrupt_flag(false);
    advance_to(100 * sim::US); // clock 119
    out(PORT_CONTROL, 0x00);
    sim::spend(50 * sim::US);
    uint8_t lo = in(PORT_CHANNEL0);
    sim::spend(50 * sim::US);
    uint8_t hi = in(PORT_CHANNEL0);
    EXPECT_EQ(uint16_t(hi << 8 | lo), 65536 - 2 * 119);
    // The next pair without a latch reads the running count.
    lo = in(PORT_CHANNEL0);
    hi = in(PORT_CHANNEL0);
    EXPECT_EQ(uint16_t(hi << 8 | lo), 65536 - 2 * 238); // 200 us = clock 238
}

TEST_F(Timer, HalfTheCountDropsByOnePerClockThroughThePlatformCalls) {
    // The program's own read: latch and two reads with interrupts off, halved.
    auto half_count = [] {
        DISABLE();
        OUTPORTB(0x43, 0x00);
        IO_DELAY();
        UINT8 lo = INPORTB(0x40);
        IO_DELAY();
        UINT8 hi = INPORTB(0x40);
        ENABLE();
        return UINT16((hi << 8 | lo) >> 1);
    };
    advance_to(3 * sim::MS);
    UINT16 first = half_count();
    uint64_t t0 = sim::now();
    PAUSE_MS(10);
    UINT16 second = half_count();
    double clocks = double(sim::now() - t0) * 1.193182e-3;
    EXPECT_NEAR(double(first - second), clocks, 1.0);
}

TEST_F(Timer, Irq0EveryPeriodOf65536Clocks) {
    static std::vector<uint64_t> at;
    at.clear();
    struct Handler {
        static void tick() {
            at.push_back(sim::now());
            sim::port_out(0x20, 0x20);
        }
    };
    sim::set_vector(8, sim::register_handler(Handler::tick, "timer_test.tick"));
    run_ms(200);
    ASSERT_EQ(at.size(), 3u);
    for (size_t k = 0; k < at.size(); k++)
        EXPECT_EQ(at[k], sim::pit_clock_time(65536 * (k + 1))) << k; // 54.925 ms apart
}

TEST_F(Timer, BiosTickCountRunsAt18Point2PerSecond) {
    struct Case {
        uint64_t ms;
        uint32_t ticks;
    } cases[] = {{54, 0}, {55, 1}, {1000, 18}, {10000, 182}, {60000, 1092}, {3600000, 65543}};
    for (const Case &c : cases) {
        advance_to(c.ms * sim::MS);
        EXPECT_EQ(sim::tick_count(), c.ticks) << c.ms << " ms";
    }
    EXPECT_FALSE(sim::irq_in_service(0)); // the BIOS handler ends its interrupt
}

TEST_F(Timer, TickCountRollsOverAtMidnight) {
    POKEW(0x40, 0x6C, 0x00AF);
    POKEW(0x40, 0x6E, 0x0018); // 0x1800AF: one tick before midnight
    run_ms(60);
    EXPECT_EQ(sim::tick_count(), 0u);
    EXPECT_EQ(PEEKB(0x40, 0x70), 1);
}

TEST_F(Timer, TickIsLostWhenInterruptsStayOffPastHalfAPeriod) {
    sim::set_interrupt_flag(false);
    sim::spend(60 * sim::MS); // the request is up from 54.9 ms
    EXPECT_TRUE(sim::pic_requests() & 0x01);
    sim::spend(30 * sim::MS); // OUT falls at 82.4 ms and takes the request with it
    EXPECT_FALSE(sim::pic_requests() & 0x01);
    run_ms(1);
    EXPECT_EQ(sim::tick_count(), 0u);
}

TEST_F(Timer, SpeakerClicksCountEachTimeTheSpeakerIsSwitchedOn) {
    struct Step {
        uint8_t value;
        uint32_t clicks;
    } steps[] = {{0x03, 1}, {0x00, 1}, {0x03, 2}, {0x03, 2}, {0x01, 2}, {0x02, 3}, {0x00, 3}};
    for (const Step &s : steps) {
        OUTPORTB(0x61, s.value);
        EXPECT_EQ(sim::speaker_clicks(), s.clicks) << int(s.value);
        EXPECT_EQ(INPORTB(0x61) & 0x0F, s.value);
    }
}

TEST_F(Timer, Counter2RunsOnlyWithItsGate) {
    OUTPORTB(0x61, 0x00);
    EXPECT_EQ(sim::pit_count(2), BIOS_BEEP_RELOAD); // held
    OUTPORTB(0x61, SYSCTRL_T2_GATE);
    sim::spend(100 * sim::US);
    EXPECT_LT(sim::pit_count(2), BIOS_BEEP_RELOAD);
}

TEST_F(Timer, ReprogrammedCounter0ChangesTheTickRate) {
    sim::set_interrupt_flag(false);
    OUTPORTB(0x43, 0x36);  // counter 0, low then high byte, mode 3
    OUTPORTB(0x40, 0x00);
    OUTPORTB(0x40, 0x10);  // 4096: 16 times the usual rate
    uint32_t before = sim::tick_count();
    run_ms(1000);
    EXPECT_NEAR(double(sim::tick_count() - before), 1193182.0 / 4096, 1.0);
}

} // namespace
