// The keyboard controller (8042); see kbc.h and kbc_regs.h.
//
// The CPU's writes land in the input buffer (status IBF) and are taken a few
// microseconds later: a command byte is carried out, a data byte goes to the
// keyboard or, after 0x60/0xD1/0xD2, into the controller. Keyboard bytes wait in the
// line's queue until the interface is enabled and the output buffer is empty; then
// the next one enters the output buffer (status OBF) and raises IRQ 1. Reading 0x60
// empties the output buffer, lowers IRQ 1 and lets the next byte in.
#include "platform/sim/kbc.h"

#include <utility>

#include "platform/sim/kbc_regs.h"

#include "platform/sim/machine.h"
#include "platform/sim/pic.h"

namespace sim {
namespace {

using namespace kbc;

// Scan code set 2 to set 1, as the controller's firmware translates: index the set 2
// byte. 0xF0 never reaches the table (it folds into bit 7 of the next code); bytes
// from 0x88 up, the prefixes 0xE0/0xE1 and the keyboard's replies (0xAA, 0xEE,
// 0xFA, 0xFC, 0xFE, 0xFF) pass unchanged; 0x00 (overrun) becomes 0xFF.
constexpr uint8_t SET2_TO_SET1[256] = {
    0xFF, 0x43, 0x41, 0x3F, 0x3D, 0x3B, 0x3C, 0x58, 0x64, 0x44, 0x42, 0x40, 0x3E, 0x0F, 0x29, 0x59, // 00
    0x65, 0x38, 0x2A, 0x70, 0x1D, 0x10, 0x02, 0x5A, 0x66, 0x71, 0x2C, 0x1F, 0x1E, 0x11, 0x03, 0x5B, // 10
    0x67, 0x2E, 0x2D, 0x20, 0x12, 0x05, 0x04, 0x5C, 0x68, 0x39, 0x2F, 0x21, 0x14, 0x13, 0x06, 0x5D, // 20
    0x69, 0x31, 0x30, 0x23, 0x22, 0x15, 0x07, 0x5E, 0x6A, 0x72, 0x32, 0x24, 0x16, 0x08, 0x09, 0x5F, // 30
    0x6B, 0x33, 0x25, 0x17, 0x18, 0x0B, 0x0A, 0x60, 0x6C, 0x34, 0x35, 0x26, 0x27, 0x19, 0x0C, 0x61, // 40
    0x6D, 0x73, 0x28, 0x74, 0x1A, 0x0D, 0x62, 0x6E, 0x3A, 0x36, 0x1C, 0x1B, 0x75, 0x2B, 0x63, 0x76, // 50
    0x55, 0x56, 0x77, 0x78, 0x79, 0x7A, 0x0E, 0x7B, 0x7C, 0x4F, 0x7D, 0x4B, 0x47, 0x7E, 0x7F, 0x6F, // 60
    0x52, 0x53, 0x50, 0x4C, 0x4D, 0x48, 0x01, 0x45, 0x57, 0x4E, 0x51, 0x4A, 0x37, 0x49, 0x46, 0x54, // 70
    0x80, 0x81, 0x82, 0x41, 0x54, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, // 80
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, // 90
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, // A0
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, // B0
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, // C0
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, // D0
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, // E0
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, // F0
};

bool keyboard_enabled(const Kbc &c) { return !(c.mode & MODE_DISABLE_KBD); }

void fill_output(Kbc &c, uint8_t byte) {
    c.output = byte;
    c.output_full = true;
    if ((c.mode & MODE_KBD_INT) && c.wiring.irq1) c.wiring.irq1(true);
}

// Moves the next waiting byte into the output buffer, if the buffer is free.
void pump(Kbc &c) {
    if (c.output_full) return;
    if (c.reply_waiting) {
        c.reply_waiting = false;
        fill_output(c, c.reply);
        return;
    }
    if (!keyboard_enabled(c)) return;
    while (c.count > 0) {
        uint8_t byte = c.queue[c.head];
        bool in_set1 = c.in_set1[c.head];
        c.head = (c.head + 1) % Kbc::QUEUE_SIZE;
        c.count--;
        if (in_set1 || !(c.mode & MODE_TRANSLATE)) {
            fill_output(c, byte);
            return;
        }
        if (byte == kbd::SET2_BREAK) {
            c.break_pending = true;
            continue;
        }
        uint8_t code = SET2_TO_SET1[byte];
        if (c.break_pending) code |= kbd::SET1_BREAK_BIT;
        c.break_pending = false;
        fill_output(c, code);
        return;
    }
}

void reply(Kbc &c, uint8_t byte) {
    c.reply = byte;
    c.reply_waiting = true;
    pump(c);
}

void run_command(Kbc &c, uint8_t cmd) {
    switch (cmd) {
    case CCMD_READ_MODE: reply(c, c.mode); break;
    case CCMD_WRITE_MODE: c.target = KbcDataTarget::CommandByte; break;
    case CCMD_AUX_DISABLE: c.mode |= MODE_DISABLE_AUX; break;
    case CCMD_AUX_ENABLE: c.mode &= uint8_t(~MODE_DISABLE_AUX); break;
    case CCMD_AUX_TEST: reply(c, REPLY_INTERFACE_OK); break;
    case CCMD_SELF_TEST: reply(c, REPLY_SELF_TEST_OK); break;
    case CCMD_KBD_TEST: reply(c, REPLY_INTERFACE_OK); break;
    case CCMD_KBD_DISABLE: c.mode |= MODE_DISABLE_KBD; break;
    case CCMD_KBD_ENABLE: c.mode &= uint8_t(~MODE_DISABLE_KBD); break;
    case CCMD_READ_INPORT: reply(c, INPORT_POWER_ON); break;
    case CCMD_READ_OUTPORT: reply(c, uint8_t(c.outport | (c.output_full ? OUTPORT_IRQ1 : 0))); break;
    case CCMD_WRITE_OUTPORT: c.target = KbcDataTarget::OutputPort; break;
    case CCMD_WRITE_OBUF: c.target = KbcDataTarget::OutputBuffer; break;
    default: break; // 0xF0..0xFF pulse the output port; other codes do nothing
    }
}

void run_data(Kbc &c, uint8_t byte) {
    KbcDataTarget target = c.target;
    c.target = KbcDataTarget::Keyboard;
    switch (target) {
    case KbcDataTarget::CommandByte: c.mode = byte; break;
    case KbcDataTarget::OutputPort: c.outport = byte; break;
    case KbcDataTarget::OutputBuffer: reply(c, byte); break;
    case KbcDataTarget::Keyboard:
        // Sending to the keyboard releases its clock line: the interface is enabled
        // again, so that the keyboard's answer can come in.
        c.mode &= uint8_t(~MODE_DISABLE_KBD);
        if (c.wiring.to_keyboard) c.wiring.to_keyboard(byte);
        break;
    }
}

// The controller picks up its input buffer.
void take_input(Kbc &c) {
    c.take_scheduled = false;
    if (!c.input_full) return;
    c.input_full = false;
    if (c.input_is_command) run_command(c, c.input);
    else run_data(c, c.input);
    pump(c);
}

void write_input(Kbc &c, uint8_t byte, bool is_command) {
    // A write into a full input buffer replaces the byte that was not taken yet.
    c.input = byte;
    c.input_full = true;
    c.input_is_command = is_command;
    if (!c.take_scheduled) {
        c.take_scheduled = true;
        c.wiring.schedule(c.wiring.now() + TAKE_NS, [&c] { take_input(c); });
    }
}

uint8_t read_status(const Kbc &c) {
    uint8_t s = STAT_UNLOCKED;
    if (c.output_full) s |= STAT_OBF;
    if (c.input_full) s |= STAT_IBF;
    if (c.mode & MODE_SYS) s |= STAT_SYSFLAG;
    if (c.input_is_command) s |= STAT_CMD;
    return s;
}

uint8_t read_data(Kbc &c) {
    uint8_t byte = c.output;
    if (c.output_full) {
        c.output_full = false;
        if (c.wiring.irq1) c.wiring.irq1(false);
        pump(c);
    }
    return byte;
}

void queue_byte(Kbc &c, uint8_t byte, bool in_set1) {
    if (c.count == Kbc::QUEUE_SIZE) {
        c.dropped++;
        return;
    }
    size_t at = (c.head + c.count) % Kbc::QUEUE_SIZE;
    c.queue[at] = byte;
    c.in_set1[at] = in_set1;
    c.count++;
    pump(c);
}

} // namespace

Kbc::Kbc() : mode(MODE_AT_BIOS), outport(OUTPORT_POWER_ON) {}

void kbc_power_on(Kbc &c) {
    KbcWiring wiring = std::move(c.wiring);
    c = Kbc();
    c.wiring = std::move(wiring);
}

uint8_t kbc_read(Kbc &c, uint16_t port) { return port == PORT_DATA ? read_data(c) : read_status(c); }
void kbc_write(Kbc &c, uint16_t port, uint8_t v) { write_input(c, v, port == PORT_COMMAND); }
void kbc_deliver(Kbc &c, uint8_t byte, bool in_set1) { queue_byte(c, byte, in_set1); }

uint8_t kbc_translate_set2(uint8_t byte) { return SET2_TO_SET1[byte]; }

// ---- the machine's controller ----------------------------------------------------------

void kbc_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Kbc &c = machine_kbc();
    c.wiring.irq1 = [](bool on) {
        if (on) raise_irq(1);
        else lower_irq(1);
    };
    c.wiring.now = now;
    c.wiring.schedule = [](uint64_t at, std::function<void()> step) { schedule(at, std::move(step)); };
    map_ports(PORT_DATA, PORT_DATA, {[](uint16_t p) { return kbc_read(machine_kbc(), p); },
                                     [](uint16_t p, uint8_t v) { kbc_write(machine_kbc(), p, v); }});
    map_ports(PORT_STATUS, PORT_STATUS, {[](uint16_t p) { return kbc_read(machine_kbc(), p); },
                                         [](uint16_t p, uint8_t v) { kbc_write(machine_kbc(), p, v); }});
    on_reset([] { kbc_power_on(machine_kbc()); });
}

std::function<void(uint8_t)> kbc_attach_keyboard(std::function<void(uint8_t)> receive) {
    return std::exchange(machine_kbc().wiring.to_keyboard, std::move(receive));
}

void kbc_from_keyboard(uint8_t byte) { kbc_deliver(machine_kbc(), byte, false); }
void kbc_from_keyboard_translated(uint8_t byte) { kbc_deliver(machine_kbc(), byte, true); }

uint8_t kbc_command_byte() { return machine_kbc().mode; }
bool kbc_keyboard_enabled() { return keyboard_enabled(machine_kbc()); }
size_t kbc_bytes_held() { return machine_kbc().count; }
uint64_t kbc_bytes_dropped() { return machine_kbc().dropped; }

} // namespace sim
