// The simulated PC's backbone; see machine.h.
#include "platform/sim/machine.h"

#include "platform/sim/pic.h"
#include "platform/sim/settings.h"

#include <map>
#include <queue>
#include <stdexcept>
#include <vector>

namespace sim {
namespace {

// With std::greater the queue becomes a min-heap: the earliest time is on top, and of two events
// at the same time the lower id, the one scheduled first, runs first.
struct Event {
    uint64_t at;
    EventId id;
    bool operator>(const Event &o) const { return at != o.at ? at > o.at : id > o.id; }
};

struct Machine {
    uint64_t clock = 0;
    uint64_t next_due = UINT64_MAX; // earliest pending event, for the fast path
    EventId next_id = 1;
    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> queue;
    // An event is alive only while its action is here. The queue cannot remove an entry from its
    // middle, so a cancelled event leaves its time and id behind there.
    std::map<EventId, std::function<void()>> actions;

    std::vector<uint8_t> memory = std::vector<uint8_t>(0x100000);
    struct Window { uint32_t first, last; MemHandler h; };
    std::vector<Window> windows;

    // One entry for each of the 65536 ports: an index into ports, or -1 where nothing is mapped.
    std::vector<int16_t> port_map = std::vector<int16_t>(0x10000, -1);
    std::vector<PortHandler> ports;

    bool iflag = false;

    // The position in this list is the offset half of the handler's far address, and handler_names
    // runs parallel to it. Removing or reordering entries would change what addresses already
    // stored in vectors mean.
    std::vector<std::function<void()>> handlers;
    std::vector<std::string> handler_names;
    std::vector<std::function<void()>> bios_handlers;
    std::vector<std::string> bios_names;

    std::vector<std::function<void()>> reset_hooks, off_hooks;
    int delivering = 0;
    Regs regs;
};

// The machine, made at its first use; the pointer spares the hot paths (every poll of
// a port) the guard of a function's static.
Machine *the_machine = nullptr;
Machine &make_machine() {
    static Machine m;
    the_machine = &m;
    return m;
}
inline Machine &M() { return the_machine ? *the_machine : make_machine(); }

// Runs every event due by now. Each runs at its own time: a device that reads the
// clock inside its event sees the time it was scheduled for, even when the call that
// got there stepped past it.
void run_due_events() {
    Machine &m = M();
    // The limit is fixed here because the clock is set back for each event. With the clock at
    // 10000 and an event due at 4000, that event reads 4000, and the clock returns to 10000 after
    // the loop.
    const uint64_t reached = m.clock;
    uint64_t after_last = 0;
    while (!m.queue.empty() && m.queue.top().at <= reached) {
        Event e = m.queue.top();
        m.queue.pop();
        auto it = m.actions.find(e.id);
        if (it == m.actions.end()) continue; // cancelled
        // The action is moved out and erased before it runs, so it may schedule or cancel events,
        // even under its own id, without destroying the function being executed.
        auto fn = std::move(it->second);
        m.actions.erase(it);
        // An action that spends time can end later than it was due; the next event in this loop
        // then starts no earlier than that end.
        m.clock = std::max(e.at, after_last);
        fn();
        after_last = m.clock;
    }
    if (m.clock < reached) m.clock = reached;
    // While actions run, next_due may still name an event already taken, which costs nested calls
    // only an idle pass. Here it is made exact again, except that a cancelled entry on top still
    // counts.
    m.next_due = m.queue.empty() ? UINT64_MAX : m.queue.top().at;
}

void call_far(uint32_t far) {
    Machine &m = M();
    // The low half is an index into a handler list, not a code offset: 0x10000002 is the third
    // program handler. A vector still zero after power-on has segment 0 and ends in the exception.
    uint16_t seg = uint16_t(far >> 16), off = uint16_t(far);
    if (seg == HANDLER_SEG && off < m.handlers.size()) {
        m.handlers[off]();
    } else if (seg == BIOS_SEG && off < m.bios_handlers.size()) {
        m.bios_handlers[off]();
    } else {
        throw std::runtime_error("simulated CPU: jump to an address that holds no code");
    }
}

// The CPU takes interrupts while its flag is set and the interrupt controller has a
// request of a higher level than any in service.
void deliver() {
    Machine &m = M();
    while (m.iflag && pic_pending()) {
        int irq = pic_acknowledge();
        // INT: flags pushed, IF cleared; IRET restores them.
        bool saved = m.iflag;
        // With the flag clear, time spent inside the handler delivers nothing more. Once the
        // handler sets the flag again, its next spend can enter this loop a second time, nested.
        m.iflag = false;
        m.delivering++;
        call_far(vector(uint8_t(8 + irq)));
        m.delivering--;
        m.iflag = saved;
    }
}

} // namespace

uint64_t now() { return M().clock; }

void spend(uint64_t ns) {
    Machine &m = M();
    // The target is fixed at the start, so time that handlers spend on the way counts towards ns.
    // From 0 with ns 1000, an event at 400 whose interrupt handler takes 300 leaves the clock at
    // 700, and the call still ends at 1000.
    uint64_t target = m.clock + ns;
    // Run events in order up to the target, delivering interrupts between them.
    while (m.next_due <= target) {
        if (m.clock < m.next_due) m.clock = m.next_due;
        run_due_events();
        if (m.iflag && pic_pending()) deliver();
    }
    if (m.clock < target) m.clock = target;
    if (m.iflag && pic_pending()) deliver();
}

void spend_call() { spend_short(CALL_COST); }

void spend_short(uint64_t ns) {
    Machine &m = M();
    // The clock jumps to the end in one step and interrupts are delivered only after all due
    // events have run, not between them as in spend. That is why ns has to stay small.
    m.clock += ns;
    if (m.next_due <= m.clock) {
        run_due_events();
    }
    if (m.iflag && pic_pending()) deliver();
}

bool wait_until(const std::function<bool()> &pred, uint64_t limit_ns) {
    uint64_t end = now() + limit_ns;
    while (!pred()) {
        if (now() >= end) return false;
        Machine &m = M();
        // Steps end at the next event, so pred is tested soon after anything that could change it,
        // and at least once per simulated millisecond otherwise.
        uint64_t step = std::min<uint64_t>(end - now(), m.next_due > now() ? m.next_due - now() : CALL_COST);
        if (step > 1 * MS) step = 1 * MS;
        if (step == 0) step = CALL_COST;
        spend(step);
    }
    return true;
}

EventId schedule(uint64_t at_ns, std::function<void()> fn) {
    Machine &m = M();
    // Ids keep counting across power_on, so an id kept from before a reset cannot cancel a newer
    // event.
    EventId id = m.next_id++;
    m.actions[id] = std::move(fn);
    m.queue.push({at_ns, id});
    if (at_ns < m.next_due) m.next_due = at_ns;
    return id;
}

void cancel(EventId id) { M().actions.erase(id); }

// Addresses wrap at 1 MiB: FFFF:0010 gives 0x100000, which becomes 0.
uint32_t linear(uint16_t seg, uint16_t off) { return ((uint32_t(seg) << 4) + off) & 0xFFFFF; }

uint8_t mem_read(uint32_t addr) {
    Machine &m = M();
    addr &= 0xFFFFF;
    // Windows are searched in the order they were mapped and both bounds are inclusive; where two
    // overlap, the earlier one answers.
    for (auto &w : m.windows)
        if (addr >= w.first && addr <= w.last) return w.h.read(addr);
    return m.memory[addr];
}

void mem_write(uint32_t addr, uint8_t v) {
    Machine &m = M();
    addr &= 0xFFFFF;
    for (auto &w : m.windows)
        if (addr >= w.first && addr <= w.last) { w.h.write(addr, v); return; }
    m.memory[addr] = v;
}

uint8_t *ram() { return M().memory.data(); }

void map_memory(uint32_t first, uint32_t last, MemHandler h) {
    auto &ws = M().windows;
    for (auto &w : ws)
        if (w.first == first && w.last == last) { w.h = std::move(h); return; }
    ws.push_back({first, last, std::move(h)});
}

void map_ports(uint16_t first, uint16_t last, PortHandler h) {
    Machine &m = M();
    int16_t idx = int16_t(m.ports.size());
    m.ports.push_back(std::move(h));
    // The counter is wider than a port number so that a range ending at 0xFFFF terminates. Ports
    // mapped before are taken over by the new handler.
    for (uint32_t p = first; p <= last; p++) m.port_map[p] = idx;
}

uint8_t port_in(uint16_t port) {
    Machine &m = M();
    int16_t idx = m.port_map[port];
    if (idx < 0 || !m.ports[idx].in) return 0xFF;
    return m.ports[idx].in(port);
}

void port_out(uint16_t port, uint8_t v) {
    Machine &m = M();
    int16_t idx = m.port_map[port];
    if (idx < 0 || !m.ports[idx].out) return;
    m.ports[idx].out(port, v);
}

bool interrupt_flag() { return M().iflag; }
void set_interrupt_flag(bool on) { M().iflag = on; }

Regs &regs() { return M().regs; }

uint32_t register_handler(void (*fn)(), const std::string &name) {
    Machine &m = M();
    // A name already registered returns its old address and keeps its first function, whereas
    // register_bios_handler puts the new function in the old place.
    for (size_t i = 0; i < m.handler_names.size(); i++)
        if (m.handler_names[i] == name) return (uint32_t(HANDLER_SEG) << 16) | uint32_t(i);
    m.handlers.push_back(fn);
    m.handler_names.push_back(name);
    return (uint32_t(HANDLER_SEG) << 16) | uint32_t(m.handlers.size() - 1);
}

uint32_t register_bios_handler(std::function<void()> fn, const std::string &name) {
    Machine &m = M();
    for (size_t i = 0; i < m.bios_names.size(); i++)
        if (m.bios_names[i] == name) {
            m.bios_handlers[i] = std::move(fn);
            return (uint32_t(BIOS_SEG) << 16) | uint32_t(i);
        }
    m.bios_handlers.push_back(std::move(fn));
    m.bios_names.push_back(name);
    return (uint32_t(BIOS_SEG) << 16) | uint32_t(m.bios_handlers.size() - 1);
}

uint32_t vector(uint8_t n) {
    // Vector n takes four bytes at 4 * n, offset first, low byte first: vector 9 lies at 0x24, and
    // the bytes 01 00 00 10 give 0x10000001. This reads plain RAM, past any mapped window.
    const uint8_t *mem = M().memory.data() + 4 * n;
    return uint32_t(mem[0] | mem[1] << 8) | uint32_t(mem[2] | mem[3] << 8) << 16;
}

void set_vector(uint8_t n, uint32_t far) {
    uint8_t *mem = M().memory.data() + 4 * n;
    mem[0] = uint8_t(far);
    mem[1] = uint8_t(far >> 8);
    mem[2] = uint8_t(far >> 16);
    mem[3] = uint8_t(far >> 24);
}

void software_interrupt(uint8_t n) {
    Machine &m = M();
    bool saved = m.iflag;
    m.iflag = false;
    call_far(vector(n));
    m.iflag = saved;
}

std::string handler_name(uint32_t far) {
    Machine &m = M();
    uint16_t seg = uint16_t(far >> 16), off = uint16_t(far);
    if (seg == HANDLER_SEG && off < m.handler_names.size()) return m.handler_names[off];
    if (seg == BIOS_SEG && off < m.bios_names.size()) return m.bios_names[off];
    return "";
}

void power_on() {
    Machine &m = M();
    m.clock = 0;
    m.next_due = UINT64_MAX;
    // Old events go before the reset hooks run, so what the hooks schedule survives. Port and
    // memory maps, handlers and the hooks themselves are kept.
    m.queue = {};
    m.actions.clear();
    std::fill(m.memory.begin(), m.memory.end(), 0);
    m.iflag = false;
    pic_clear(); // before the devices' hooks, which may raise their lines at once
    m.regs = Regs();
    m.delivering = 0;
    settings_power_on();
    // A hook must not call on_reset, since growing the list would invalidate this loop.
    for (auto &fn : m.reset_hooks) fn();
}

void on_reset(std::function<void()> fn) { M().reset_hooks.push_back(std::move(fn)); }
void on_power_off(std::function<void()> fn) { M().off_hooks.push_back(std::move(fn)); }

void power_off() {
    for (auto &fn : M().off_hooks) fn();
}

} // namespace sim
