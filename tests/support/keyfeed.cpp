/*
 * Set 1 streams become the set 2 bytes a keyboard would send, found by searching the simulated
 * controller's translation backwards, and go to that controller while machine time runs, after
 * which the keystroke words can be taken from the BIOS buffer.
 */
#include "tests/support/keyfeed.h"

#include <cstdio>
#include <stdexcept>

#include "capture/kybisr.h"
#include "link/kbdlink.h"
#include "platform/pc.h"
#include "platform/sim/bios.h"
#include "platform/sim/kbc.h"
#include "platform/sim/machine.h"

namespace kbtest {

// The lowest matching code wins; a set 1 code without one throws, so a test cannot feed a wrong
// byte.
static uint8_t set2_of(uint8_t set1) {
    for (int b = 0; b < 0x88; b++)
        if (sim::kbc_translate_set2(uint8_t(b)) == set1) return uint8_t(b);
    throw std::logic_error("no set 2 code for a set 1 code");
}

Bytes set1_to_set2(const Bytes &stream) {
    Bytes out;
    for (uint8_t b : stream) {
        // These have bit 7 set too, so they must be caught before the release case.
        if (b == 0xE0 || b == 0xE1 || b == 0xFA || b == 0xFE) {
            out.push_back(b);
        } else if (b == 0xFF) {
            out.push_back(0x00);   // overrun, set 2
        } else if (b & 0x80) {
            out.push_back(0xF0);
            out.push_back(set2_of(uint8_t(b & 0x7F)));
        } else {
            out.push_back(set2_of(b));
        }
    }
    return out;
}

void run_ms(unsigned ms) {
    ENABLE();
    sim::spend(uint64_t(ms) * sim::MS);
}

void feed_set1(const Bytes &stream) {
    for (uint8_t b : set1_to_set2(stream)) {
        sim::kbc_from_keyboard(b);
        run_ms(1);
    }
    run_ms(5);
}

std::vector<uint16_t> take_keystrokes() {
    std::vector<uint16_t> words;
    uint16_t w;
    while (sim::kbd_buffer_take(&w)) words.push_back(w);
    return words;
}

std::string words_text(const std::vector<uint16_t> &words) {
    std::string s;
    char buf[8];
    for (uint16_t w : words) {
        snprintf(buf, sizeof buf, "%s0x%04X", s.empty() ? "" : " ", w);
        s += buf;
    }
    return s.empty() ? "(none)" : s;
}

} // namespace kbtest
