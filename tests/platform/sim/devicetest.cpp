#include "tests/platform/sim/devicetest.h"

#include "platform/sim/kbc.h"
#include "platform/sim/kbc_regs.h"
#include "platform/sim/testapi.h"

namespace devtest {

void DeviceTest::SetUp() {
    sim::reset_with_env({});
    sim::kbc_attach_keyboard([this](uint8_t b) {
        received.push_back(b);
        if (answer == Answer::Ack) sim::schedule(sim::now() + sim::MS, [] { sim::kbc_from_keyboard(0xFA); });
    });
}

void DeviceTest::TearDown() { sim::kbc_attach_keyboard(nullptr); }

void DeviceTest::send(const Bytes &bytes) {
    for (uint8_t b : bytes) sim::kbc_from_keyboard(b);
}

void DeviceTest::send_set1(const Bytes &codes) {
    // Command byte without translation; each code then one millisecond apart, as
    // they would come over the wire.
    out(sim::kbc::PORT_COMMAND, sim::kbc::CCMD_WRITE_MODE);
    sim::spend(10 * sim::US);
    out(sim::kbc::PORT_DATA, sim::kbc::MODE_AT_BIOS & ~sim::kbc::MODE_TRANSLATE);
    sim::spend(10 * sim::US);
    for (uint8_t c : codes) {
        sim::kbc_from_keyboard(c);
        run_ms(1);
    }
    run_ms(50); // LED commands and their answers
}

void DeviceTest::run_ms(uint64_t ms) {
    sim::set_interrupt_flag(true);
    sim::spend(ms * sim::MS);
}

} // namespace devtest
