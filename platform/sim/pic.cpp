// The interrupt controller; see pic.h and pic_regs.h.
#include "platform/sim/pic.h"

#include "platform/sim/machine.h"
#include "platform/sim/pic_regs.h"

namespace sim {
namespace {

using namespace pic;

// ---- the registers -----------------------------------------------------------------

struct Registers {
    uint8_t irr = 0, isr = 0, imr = 0;
    bool pending = false; // irr has a bit the CPU may take (kept for the per-call fast path)
};

Registers &R() {
    static Registers r;
    return r;
}

// Fixed priority: going up from IRQ 0, a level in service holds back itself and
// every lower one.
void update_pending() {
    Registers &r = R();
    r.pending = false;
    uint8_t requests = uint8_t(r.irr & ~r.imr);
    for (int irq = 0; irq < 8; irq++) {
        uint8_t bit = uint8_t(1u << irq);
        if (r.isr & bit) return;
        if (requests & bit) { r.pending = true; return; }
    }
}

// ---- the ports -----------------------------------------------------------------------

// What the next write to 0x21 is: the mask, or a word of the initialisation.
enum class DataState : uint8_t { Mask, Icw2, Icw3, Icw4 };

struct Ports {
    DataState state = DataState::Mask;
    bool need_icw3 = false, need_icw4 = false;
    bool read_isr = false; // OCW3's choice for reads of 0x20
};

Ports &P() {
    static Ports p;
    return p;
}

void write_command(uint8_t v) {
    Ports &p = P();
    if (v & ICW1_INIT) {
        // A new initialisation: mask and in-service cleared, edge mode, IRR read.
        p.need_icw3 = !(v & ICW1_SINGLE);
        p.need_icw4 = v & ICW1_NEED_ICW4;
        p.state = DataState::Icw2;
        p.read_isr = false;
        pic_set_mask(0);
        for (int irq = 0; irq < 8; irq++) pic_specific_eoi(irq);
        return;
    }
    if ((v & OCW_KIND_MASK) == OCW_KIND_OCW3) {
        uint8_t rr = v & OCW3_READ_MASK;
        if (rr == OCW3_READ_IRR) p.read_isr = false;
        if (rr == OCW3_READ_ISR) p.read_isr = true;
        return;
    }
    if ((v & OCW_KIND_MASK) == OCW_KIND_OCW2) {
        uint8_t code = v & OCW2_CODE_MASK;
        if (code == OCW2_EOI) pic_eoi();
        else if (code == OCW2_SPECIFIC_EOI) pic_specific_eoi(v & OCW2_LEVEL_MASK);
        // rotation commands: priorities stay fixed
    }
}

void write_data(uint8_t v) {
    Ports &p = P();
    switch (p.state) {
    case DataState::Mask: pic_set_mask(v); break;
    case DataState::Icw2: // the vector base; IRQ n stays at vector 8 + n
        p.state = p.need_icw3 ? DataState::Icw3 : p.need_icw4 ? DataState::Icw4 : DataState::Mask;
        break;
    case DataState::Icw3: p.state = p.need_icw4 ? DataState::Icw4 : DataState::Mask; break;
    case DataState::Icw4: p.state = DataState::Mask; break;
    }
}

uint8_t read_command() { return P().read_isr ? pic_in_service() : pic_requests(); }

void reset() {
    P() = Ports();
    pic_set_mask(MASK_AT_BIOS);
}

} // namespace

void pic_clear() {
    R() = Registers();
}

void raise_irq(int irq) {
    R().irr |= uint8_t(1u << irq);
    update_pending();
}

void lower_irq(int irq) {
    R().irr &= uint8_t(~(1u << irq));
    update_pending();
}

bool pic_pending() { return R().pending; }

int pic_acknowledge() {
    Registers &r = R();
    uint8_t requests = uint8_t(r.irr & ~r.imr);
    int irq = 0;
    while (irq < 7 && !(requests & (1u << irq))) irq++;
    r.irr &= uint8_t(~(1u << irq));
    r.isr |= uint8_t(1u << irq);
    update_pending();
    return irq;
}

void pic_eoi() {
    Registers &r = R();
    for (int irq = 0; irq < 8; irq++)
        if (r.isr & (1u << irq)) { r.isr &= uint8_t(~(1u << irq)); break; }
    update_pending();
}

void pic_specific_eoi(int irq) {
    R().isr &= uint8_t(~(1u << irq));
    update_pending();
}

bool irq_in_service(int irq) { return (R().isr >> irq) & 1; }

void pic_set_mask(uint8_t imr) {
    R().imr = imr;
    update_pending();
}

uint8_t pic_mask() { return R().imr; }
uint8_t pic_requests() { return R().irr; }
uint8_t pic_in_service() { return R().isr; }

void pic_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    map_ports(PORT_COMMAND, PORT_COMMAND,
              {[](uint16_t) { return read_command(); }, [](uint16_t, uint8_t v) { write_command(v); }});
    map_ports(PORT_DATA, PORT_DATA, {[](uint16_t) { return pic_mask(); }, [](uint16_t, uint8_t v) { write_data(v); }});
    on_reset(reset);
}

} // namespace sim
