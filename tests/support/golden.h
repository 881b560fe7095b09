// Golden images: the simulated screen compared pixel for pixel with a reference PNG
// in tests/golden/.
//
//   EXPECT_TRUE(kbtest::matches_golden("grid-k128c-vga"));
//
// A missing reference is written and the check fails (look at it, then commit it).
// On a mismatch the screen goes to NAME-ACTUAL.png beside the reference and the
// check fails, saying how many pixels differ and where the first one is.
// KB_REGOLDEN=1 rewrites every reference a test compares with and passes:
//
//   KB_REGOLDEN=1 ./run --test
//
// Header-only, so any test that links the simulated PC can use it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>

#include "platform/sim/screen.h"
#include "platform/sim/snapshot.h"

#ifndef KB_SOURCE_DIR
#error "golden.h needs KB_SOURCE_DIR (kb_test defines it)"
#endif

namespace kbtest {

inline std::string golden_path(const std::string &name) {
    return std::string(KB_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

inline ::testing::AssertionResult matches_golden(const std::string &name, const sim::Screen &actual) {
    std::string ref = golden_path(name);
    std::string actual_path = std::string(KB_SOURCE_DIR) + "/tests/golden/" + name + "-ACTUAL.png";
    const char *regolden = getenv("KB_REGOLDEN");
    if (regolden && std::string(regolden) == "1") {
        if (!sim::write_png(ref, actual)) return ::testing::AssertionFailure() << "cannot write " << ref;
        std::remove(actual_path.c_str());
        return ::testing::AssertionSuccess() << "rewrote " << ref;
    }
    sim::Screen expected;
    if (!sim::read_png(ref, expected)) {
        if (!sim::write_png(ref, actual)) return ::testing::AssertionFailure() << "cannot write " << ref;
        return ::testing::AssertionFailure() << "no reference image; wrote " << ref << " (check it, then commit it)";
    }
    if (expected.width != actual.width || expected.height != actual.height) {
        sim::write_png(actual_path, actual);
        return ::testing::AssertionFailure() << name << ": screen " << actual.width << "x" << actual.height
                                             << ", reference " << expected.width << "x" << expected.height
                                             << "; see " << actual_path;
    }
    long differ = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < actual.height; y++)
        for (int x = 0; x < actual.width; x++) {
            const uint8_t *a = actual.at(x, y), *e = expected.at(x, y);
            if (a[0] != e[0] || a[1] != e[1] || a[2] != e[2]) {
                if (differ++ == 0) first_x = x, first_y = y;
            }
        }
    if (differ == 0) {
        std::remove(actual_path.c_str());
        return ::testing::AssertionSuccess();
    }
    sim::write_png(actual_path, actual);
    return ::testing::AssertionFailure() << name << ": " << differ << " pixels differ, the first at (" << first_x
                                         << ", " << first_y << "); see " << actual_path;
}

// The screen the simulated display shows now.
inline ::testing::AssertionResult matches_golden(const std::string &name) {
    return matches_golden(name, sim::current_screen());
}

} // namespace kbtest
