// The interrupt controller's ports; see pic.h and pic_regs.h.
#include "platform/sim/pic.h"

#include "platform/sim/machine.h"
#include "platform/sim/pic_regs.h"

namespace sim {
namespace {

using namespace pic;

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
