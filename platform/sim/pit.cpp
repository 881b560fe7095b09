// The programmable interval timer and port 0x61; see pit.h and pit_regs.h.
//
// A counter's value is worked out from machine time when it is read: counting
// started at clock `start` with `reload` in the count register, and the mode says
// how the count and the OUT pin go from there. Only counter 0's OUT drives anything
// (IRQ 0); its edges are machine events, two per period.
#include "platform/sim/pit.h"

#include "platform/sim/machine.h"
#include "platform/sim/pic.h"
#include "platform/sim/pit_regs.h"

namespace sim {
namespace {

using namespace pit;

constexpr uint64_t NS_PER_S = 1000000000;

struct Counter {
    uint32_t reload = BIOS_TIMER_RELOAD; // 1..65536 (a written 0 counts as 65536)
    uint8_t mode = MODE_SQUARE;
    uint8_t access = ACCESS_WORD;
    uint8_t bcd = 0;
    bool counting = false;
    uint64_t start = 0;        // clock at which the count register held `reload`
    bool count_latched = false;
    uint16_t latch = 0;
    bool status_latched = false;
    uint8_t status = 0;
    bool read_high = false;    // word access: the next read gives the high byte
    bool write_high = false;   // word access: the next write is the high byte
    uint8_t low_written = 0;
};

struct Timer {
    Counter counter[3];
    uint8_t sysctrl = 0;       // bits 0..3 of port 0x61
    uint32_t clicks = 0;
    EventId edge_event = 0;    // counter 0's next OUT edge
    uint64_t edge_at = 0;      // its clock, relative to counter 0's start
    bool edge_rising = false;
};

Timer &T() {
    static Timer t;
    return t;
}

uint64_t clocks_now() { return pit_clocks(now()); }

bool gate(int channel) { return channel != 2 || (T().sysctrl & SYSCTRL_T2_GATE); }

// Clocks of a period that OUT is high in modes 2 and 3: mode 3 high for the first
// half (the longer one for an odd count), mode 2 high but for the last clock.
uint64_t high_clocks(const Counter &c) {
    return c.mode == MODE_SQUARE ? (uint64_t(c.reload) + 1) / 2 : uint64_t(c.reload) - 1;
}

bool periodic(const Counter &c) { return (c.mode & 3) == MODE_RATE || (c.mode & 3) == MODE_SQUARE; }

uint16_t count_of(const Counter &c, uint64_t clock) {
    if (!c.counting) return uint16_t(c.reload);
    uint64_t elapsed = clock - c.start;
    uint32_t n = c.reload;
    switch (c.mode & 3) {
    case MODE_SQUARE: { // N, N-2, ..., 2, then N again: twice per period
        uint64_t half = n >= 2 ? n / 2 : 1;
        return uint16_t(n - 2 * (elapsed % half));
    }
    case MODE_RATE: return uint16_t(n - elapsed % n); // N, N-1, ..., 1
    default: return uint16_t(n - elapsed);            // counts on down through 0
    }
}

bool out_of(const Counter &c, uint64_t clock) {
    if (!c.counting) return c.mode != MODE_TERMINAL_COUNT;
    uint64_t elapsed = clock - c.start;
    if (periodic(c)) return c.reload < 2 || elapsed % c.reload < high_clocks(c);
    return elapsed >= c.reload;
}

void schedule_edge(uint64_t after);

void counter0_edge() {
    Timer &t = T();
    t.edge_event = 0;
    if (t.edge_rising) raise_irq(0);
    else lower_irq(0);
    schedule_edge(t.edge_at);
}

// Schedules counter 0's first OUT edge after clock `after` (relative to its start).
void schedule_edge(uint64_t after) {
    Timer &t = T();
    Counter &c = t.counter[0];
    if (t.edge_event) cancel(t.edge_event);
    t.edge_event = 0;
    if (!c.counting) return;
    if (periodic(c)) {
        if (c.reload < 2) return; // an illegal count: OUT stays high
        uint64_t period = c.reload, high = high_clocks(c);
        uint64_t k = after / period, r = after % period;
        if (r < high) {
            t.edge_at = k * period + high;
            t.edge_rising = false;
        } else {
            t.edge_at = (k + 1) * period;
            t.edge_rising = true;
        }
    } else {
        if (after >= c.reload) return; // terminal count reached: OUT stays high
        t.edge_at = c.reload;
        t.edge_rising = true;
    }
    t.edge_event = schedule(pit_clock_time(c.start + t.edge_at), counter0_edge);
}

void start_counting(int channel, uint32_t value) {
    Counter &c = T().counter[channel];
    c.reload = value == 0 ? 65536 : value;
    c.counting = gate(channel);
    c.start = clocks_now();
    if (channel == 0) schedule_edge(0);
}

void latch_count(Counter &c) {
    if (c.count_latched) return; // a second latch before the reads is ignored
    c.count_latched = true;
    c.latch = count_of(c, clocks_now());
}

void latch_status(Counter &c) {
    if (c.status_latched) return;
    c.status_latched = true;
    c.status = uint8_t((out_of(c, clocks_now()) ? STATUS_OUT : 0) | c.access << CW_ACCESS_SHIFT |
                       c.mode << CW_MODE_SHIFT | c.bcd);
}

void write_control(uint8_t v) {
    Timer &t = T();
    uint8_t select = v >> CW_SELECT_SHIFT;
    if (select == CW_SELECT_READBACK) {
        for (int ch = 0; ch < 3; ch++) {
            if (!(v & (RB_COUNTER0 << ch))) continue;
            if (!(v & RB_NO_COUNT)) latch_count(t.counter[ch]);
            if (!(v & RB_NO_STATUS)) latch_status(t.counter[ch]);
        }
        return;
    }
    Counter &c = t.counter[select];
    uint8_t access = (v & CW_ACCESS_MASK) >> CW_ACCESS_SHIFT;
    if (access == ACCESS_LATCH) {
        latch_count(c);
        return;
    }
    // A new control word stops the counter until its count is written.
    c.access = access;
    c.mode = (v & CW_MODE_MASK) >> CW_MODE_SHIFT;
    if (c.mode > 5) c.mode &= 3;
    c.bcd = v & CW_BCD;
    c.counting = false;
    c.count_latched = c.status_latched = false;
    c.read_high = c.write_high = false;
    if (select == 0) schedule_edge(0);
}

void write_counter(int channel, uint8_t v) {
    Counter &c = T().counter[channel];
    switch (c.access) {
    case ACCESS_LOW: start_counting(channel, v); break;
    case ACCESS_HIGH: start_counting(channel, uint32_t(v) << 8); break;
    default:
        if (!c.write_high) {
            c.low_written = v;
            c.write_high = true;
        } else {
            c.write_high = false;
            start_counting(channel, c.low_written | uint32_t(v) << 8);
        }
        break;
    }
}

uint8_t read_counter(int channel) {
    Counter &c = T().counter[channel];
    if (c.status_latched) {
        c.status_latched = false;
        return c.status;
    }
    uint16_t value = c.count_latched ? c.latch : count_of(c, clocks_now());
    uint8_t byte;
    switch (c.access) {
    case ACCESS_LOW: byte = uint8_t(value); c.count_latched = false; break;
    case ACCESS_HIGH: byte = uint8_t(value >> 8); c.count_latched = false; break;
    default:
        if (!c.read_high) {
            byte = uint8_t(value);
            c.read_high = true;
        } else {
            byte = uint8_t(value >> 8);
            c.read_high = false;
            c.count_latched = false;
        }
        break;
    }
    return byte;
}

void write_sysctrl(uint8_t v) {
    Timer &t = T();
    uint8_t old = t.sysctrl;
    t.sysctrl = v & SYSCTRL_WRITABLE;
    if (!(old & SYSCTRL_SPEAKER) && (v & SYSCTRL_SPEAKER)) t.clicks++;
    Counter &c2 = t.counter[2];
    if (!(old & SYSCTRL_T2_GATE) && (v & SYSCTRL_T2_GATE)) { // a rising gate restarts the count
        c2.counting = true;
        c2.start = clocks_now();
    } else if (!(v & SYSCTRL_T2_GATE)) {
        c2.counting = false;
    }
}

uint8_t read_sysctrl() {
    Timer &t = T();
    uint64_t clock = clocks_now();
    uint8_t v = t.sysctrl;
    if ((clock / BIOS_REFRESH_RELOAD) & 1) v |= SYSCTRL_REFRESH;
    if (out_of(t.counter[2], clock)) v |= SYSCTRL_T2_OUT;
    return v;
}

void reset() {
    Timer &t = T();
    t = Timer();
    t.counter[1].mode = MODE_RATE;
    t.counter[1].access = ACCESS_LOW;
    t.counter[2].reload = BIOS_BEEP_RELOAD;
    start_counting(1, BIOS_REFRESH_RELOAD);
    start_counting(0, BIOS_TIMER_RELOAD); // counter 2 waits for its gate
}

} // namespace

uint64_t pit_clocks(uint64_t ns) {
    return ns / NS_PER_S * INPUT_HZ + ns % NS_PER_S * INPUT_HZ / NS_PER_S;
}

uint64_t pit_clock_time(uint64_t clocks) {
    return clocks / INPUT_HZ * NS_PER_S + (clocks % INPUT_HZ * NS_PER_S + INPUT_HZ - 1) / INPUT_HZ;
}

void pit_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int ch = 0; ch < 3; ch++)
        map_ports(uint16_t(PORT_CHANNEL0 + ch), uint16_t(PORT_CHANNEL0 + ch),
                  {[ch](uint16_t) { return read_counter(ch); }, [ch](uint16_t, uint8_t v) { write_counter(ch, v); }});
    map_ports(PORT_CONTROL, PORT_CONTROL, {nullptr, [](uint16_t, uint8_t v) { write_control(v); }});
    map_ports(PORT_SYSCTRL, PORT_SYSCTRL,
              {[](uint16_t) { return read_sysctrl(); }, [](uint16_t, uint8_t v) { write_sysctrl(v); }});
    on_reset(reset);
}

uint16_t pit_count(int channel) { return count_of(T().counter[channel], clocks_now()); }

uint32_t speaker_clicks() { return T().clicks; }

} // namespace sim
