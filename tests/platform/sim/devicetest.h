// Device tests: a freshly switched-on simulated PC with a tiny test keyboard on the
// controller's line, and small helpers that drive it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sim/machine.h"

namespace devtest {

using Bytes = std::vector<uint8_t>;

// What the test keyboard does with each byte it receives: nothing, or answer 0xFA
// one millisecond later (as a keyboard on the wire would).
enum class Answer { None, Ack };

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Bytes received;              // bytes the test keyboard got, in order
    Answer answer = Answer::Ack;

    static void send(const Bytes &bytes); // the keyboard sends these (scan code set 2)
    static void send_set1(const Bytes &codes); // translation off, then the codes as they are
    static void run_ms(uint64_t ms);      // let machine time pass, interrupts enabled
    static uint8_t in(uint16_t port) { return sim::port_in(port); }
    static void out(uint16_t port, uint8_t v) { sim::port_out(port, v); }
};

} // namespace devtest
