// The programming run started from the editor (graphics screen): its status lines
// show while it runs and are empty afterwards.
#include <algorithm>

#include "link/program.h"
#include "model/layout.h"
#include "platform/sim/machine.h"
#include "screen/draw.h"
#include "tests/link/wire.h"
#include "tests/support/displaytest.h"

using namespace kbtest;

namespace {

bool all_background(const Area &a) {
    return std::all_of(a.values.begin(), a.values.end(), [](int v) { return v == 0; });
}

Area status_lines() { return grab(0, 106 - 18, LINE_CELLS * 8 - 1, 106 - 10 + 7); }

using GraphicsRun = KeyboardTest;

TEST_F(GraphicsRun, StatusLinesShowDuringTheRunAndAreEmptyAfterwards) {
    keyboard({});
    ASSERT_EQ(INIT_GRAPH(), 0);
    Y1 = 106;
    NOW_TEXT = 0;
    PRINTG(0, LOWER_LINE, "an older message on the lower line", 7);
    CHGCOLOR(0x70); // whatever block colour the editor left
    ASSERT_FALSE(all_background(status_lines()));

    Area during_upper, during_lower, during_rest;
    sim::schedule(sim::now() + 500 * sim::MS, [&] {
        during_upper = grab(0, 88, 8 * 19 - 1, 95);
        during_lower = grab(0, 96, LINE_CELLS * 8 - 1, 103);
        during_rest = grab(8 * 16, 96, LINE_CELLS * 8 - 1, 103); // past "Key = %d"
    });
    EXPECT_EQ(DO_PROGRAM(), 0);
    EXPECT_FALSE(all_background(during_upper)); // "Program .....      "
    EXPECT_FALSE(all_background(during_lower)); // "Key = %d"
    EXPECT_TRUE(all_background(during_rest));   // the older message cleared at the start
    EXPECT_TRUE(all_background(status_lines()));
    Y1 = 0;
}

} // namespace
