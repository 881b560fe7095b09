// Test support for the graphics tests: a fresh machine with a chosen display
// adapter, and the pixel values the adapter holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/config.h"
#include "platform/sim/hercules.h"
#include "platform/sim/machine.h"
#include "platform/sim/vga.h"
#include "tests/support/simfixture.h"

namespace kbtest {

// Switches the machine on with KBPROG_SIM_DISPLAY=KIND and configuration CFG.
inline void boot_display(const std::string &kind, const KBCONFIG *cfg = &CONFIG_K128C) {
    setenv("KBPROG_SIM_DISPLAY", kind.c_str(), 1);
    fresh_machine(cfg);
}

// A colour adapter's CRT controller at 0x3D4/0x3D5 beside the Hercules card: its
// index and registers answer as written. For the Hercules tests of a machine with two
// adapters; the ports stay mapped until the process ends (use it in a child).
inline void map_colour_crtc() {
    static uint8_t index = 0, regs[32] = {};
    sim::map_ports(0x3D4, 0x3D5,
                   {[](uint16_t port) { return port == 0x3D4 ? index : regs[index & 31]; },
                    [](uint16_t port, uint8_t v) {
                        if (port == 0x3D4) index = v;
                        else regs[index & 31] = v;
                    }});
}

// The pixel value at (x, y): 0..15 on the colour adapter, 0 or 1 on Hercules; -1
// off the screen.
int pixel(int x, int y);

// A rectangle of pixel values, both corners included.
struct Area {
    int left, top, right, bottom;
    std::vector<int> values;
    bool operator==(const Area &o) const { return values == o.values; }
};

Area grab(int left, int top, int right, int bottom);

inline Area whole_screen(int w, int h) { return grab(0, 0, w - 1, h - 1); }

// Each test runs on a fresh machine in a scratch directory, and the display
// variable is gone afterwards.
class DisplayTest : public SimTest {
protected:
    void TearDown() override {
        unsetenv("KBPROG_SIM_DISPLAY");
        SimTest::TearDown();
    }
};

} // namespace kbtest
