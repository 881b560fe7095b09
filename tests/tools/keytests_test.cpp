// The key test and the key-lock test on a simulated keyboard programmed with the
// layout: every matrix key (key-lock position) pressed, what gets marked, the
// messages, how each test ends, and the state it leaves.
#include <string>
#include <vector>

#include "capture/kybisr.h"
#include "link/program.h"
#include "platform/pc.h"
#include "platform/sim/console.h"
#include "platform/sim/pit.h"
#include "tests/support/editsession.h"
#include "tools/keytests.h"

namespace {

using kbtest::Area;
using kbtest::inverted;
using kbtest::KeyPlan;

// Pictures of the key cells in index order, taken before and after a test to see which were
// inverted.
std::vector<Area> all_key_cells() {
    std::vector<Area> cells;
    for (int i = 0; i < NKEYS; i++) cells.push_back(kbtest::key_inside(i));
    return cells;
}

// Key-lock index J's cell without its border lines (colour display).
Area lock_cell(int j) {
    // One pixel is left off on each side, so marking a position is compared without the lines
    // between cells.
    int x = X1 + j * XOFF, y = Y2 + 12;
    return kbtest::grab(x + 1, y + 1, x + XOFF - 1, y + YOFF - 1);
}

// What the tests leave: the BIOS vectors, normal lock mode, labels on.
void expect_test_ended(FARPTR v9, FARPTR v17) {
    EXPECT_EQ(TESTFLAG, 0);
    EXPECT_EQ(NOLOCKFL, 0);
    EXPECT_EQ(GETVECT(9), v9);
    EXPECT_EQ(GETVECT(0x17), v17);
}

// Runs once per configuration. The keyboard is programmed before the vectors are read, so v9 and
// v17 are what the key test itself finds and must put back.
class KeyTest : public kbtest::SimConfigTest {
protected:
    void SetUp() override {
        kbtest::SimConfigTest::SetUp();
        kbtest::start_editor(GetParam());
        ASSERT_EQ(DO_PROGRAM(), 0);
        v9 = GETVECT(9);
        v17 = GETVECT(0x17);
    }
    void TearDown() override {
        // The environment outlives the test case, so a display chosen here would carry over into
        // the next one.
        unsetenv("KBPROG_SIM_DISPLAY");
        kbtest::SimConfigTest::TearDown();
    }
    FARPTR v9 = 0, v17 = 0;
};

// Key indices whose definition equals key index I's (I itself included).
std::vector<int> same_definition(int i) {
    // J belongs to the list if a search for I's definition that starts at J stops at J itself.
    std::vector<int> same;
    for (int j = 0; j < NKEYS; j++)
        if (SEEKTBL(SYMBL[i], FKYCODE[i], KEYATRI[i], INT16(j)) == j) same.push_back(j);
    return same;
}

TEST_P(KeyTest, EveryMatrixKeyOfTheDefaultLayoutIsMarkedAndTheTestFinishes) {
    // Each press marks every key of the same definition, so the test can finish before
    // the last key: on the press that sets the last missing flag.
    std::vector<int> marks(NKEYS, 0);
    // Works out the finishing press beforehand: marks[j] counts how often key J is marked, seen
    // how many keys have been marked at least once. If keys 1 and 2 shared a definition, press 1
    // would give seen = 2 and press 2 would add nothing but a second mark on both.
    int last = 0, seen = 0;
    while (seen < NKEYS) {
        for (int j : same_definition(last)) seen += marks[j]++ == 0;
        last++;
    }
    std::vector<Area> before = all_key_cells();
    uint32_t clicks = sim::speaker_clicks();
    std::string finish, position;
    bool waiting_at_finish = false;
    KeyPlan plan;
    for (int n = 1; n <= last; n++) {
        plan.matrix(n);
        // Read one press before the end, because the finish message replaces the position after
        // the last press.
        if (n == last - 1) plan.call([&] { position = kbtest::upper_line(); });
    }
    int bells = sim::text_bells(), bells_at_finish = -1;
    plan.pause().call([&] {
        finish = kbtest::upper_line();
        waiting_at_finish = TESTFLAG == 1;
        bells_at_finish = sim::text_bells() - bells;
    });
    // The finish message waits for a key; without this one DO_TESTK78 would not return.
    plan.press("Space");
    kbtest::run_with(plan, [] { DO_TESTK78(); });
    EXPECT_EQ(bells_at_finish, 2) << "two bells with the finish message";

    for (int i = 0; i < NKEYS; i++) EXPECT_EQ(TESTF[i], 1) << "key number " << i + 1;
    std::vector<Area> after = all_key_cells();
    for (int i = 0; i < NKEYS; i++) {
        // Each mark inverts the cell again, so an odd count shows it inverted and an even count as
        // it was. A key marked twice looks untouched although its TESTF flag is 1.
        if (marks[i] % 2) EXPECT_TRUE(after[i] == inverted(before[i])) << "key number " << i + 1 << " not marked";
        else EXPECT_TRUE(after[i] == before[i]) << "key number " << i + 1 << " marked " << marks[i] << " times";
    }
    // If last is 100, the probe follows press 99, which is index 98. The message names the highest
    // key of that definition, since the marking runs through the equal keys in order.
    EXPECT_EQ(position, "Key position " + std::to_string(same_definition(last - 2).back() + 1));
    EXPECT_EQ(finish, "Test keys finish ! , press any key");
    EXPECT_TRUE(waiting_at_finish) << "the test waits for a key after the message";
    EXPECT_EQ(kbtest::upper_line(), "") << "the message is gone after the key";
    // A lower bound, because keys marked more than once click more often.
    EXPECT_GE(sim::speaker_clicks() - clicks, uint32_t(NKEYS)) << "a click per key marked";
    expect_test_ended(v9, v17);
}

TEST_P(KeyTest, TheKeyLockTestMarksTheSixPositions) {
    std::vector<Area> before;
    for (int j = 0; j < 6; j++) before.push_back(lock_cell(j));
    std::string position, finish;
    KeyPlan plan;
    for (int p = 1; p <= 6; p++) {
        plan.lock(p);
        // Read after the third of six positions, before the finish message takes the line.
        if (p == 3) plan.call([&] { position = kbtest::upper_line(); });
    }
    int bells = sim::text_bells(), bells_at_finish = -1;
    plan.pause().call([&] {
        finish = kbtest::upper_line();
        bells_at_finish = sim::text_bells() - bells;
    });
    plan.press("Space");
    kbtest::run_with(plan, [] { DO_TESTLOCK(); });
    EXPECT_EQ(bells_at_finish, 2) << "two bells with the finish message";
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(TESTF[j], 1) << "position " << j + 1;
        EXPECT_TRUE(lock_cell(j) == inverted(before[j])) << "position " << j + 1 << " not marked";
    }
    EXPECT_EQ(position, "Key lock position 3");
    EXPECT_EQ(finish, "Test key lock finished ! , press any key");
    expect_test_ended(v9, v17);
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, KeyTest, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

class KeyTestEnds : public kbtest::DisplayTest {
protected:
    // EDIT changes the layout after the editor has set it up and before DO_PROGRAM sends it, so
    // the simulated keyboard holds the edited keys.
    void start(void (*edit)()) {
        kbtest::start_editor(&CONFIG_K128C);
        if (edit) edit();
        ASSERT_EQ(DO_PROGRAM(), 0);
        v9 = GETVECT(9);
        v17 = GETVECT(0x17);
    }
    FARPTR v9 = 0, v17 = 0;
};

// Key number 5 a null key, key number 6 a key string sending "a".
void null_and_string_keys() {
    FKYCODE[4] = 0;
    KEYATRI[4] = NULLKEY_ATRI;
    strcpy(SYMBL[4], "NULL");
    FKYCODE[5] = 0;
    // The attribute is the string's index plus one, so 6 refers to KEYSTR[5], whose in-use flag is
    // set below.
    KEYATRI[5] = 6;
    strcpy(SYMBL[5], KEYSTRS);
    KEYSTR[5][0] = 0x1C;
    KEYSTR[5][1] = 0;
    KEYSTR[5][KEYSTR_INUSE] = 1;
    strcpy(KREALSTR[5], "a");
}

TEST_F(KeyTestEnds, ALayoutWithANullKeyAndAKeyStringNeverFinishesTwoEscEndIt) {
    start(null_and_string_keys);
    std::string after_all;
    bool running_after_all = false;
    KeyPlan plan;
    // The flags of indices 4 and 5 stay 0 through all these presses, so the test is still running
    // and needs the two Esc.
    for (int n = 1; n <= NKEYS; n++) plan.matrix(n);
    plan.pause().call([&] {
        after_all = kbtest::upper_line();
        running_after_all = TESTFLAG == 1;
    });
    plan.press("Esc").press("Esc");
    kbtest::run_with(plan, [] { DO_TESTK78(); });
    EXPECT_TRUE(running_after_all);
    EXPECT_NE(after_all, "Test keys finish ! , press any key");
    EXPECT_EQ(TESTF[4], 0) << "a null key sends nothing";
    EXPECT_EQ(TESTF[5], 0) << "no capture equals a key-string key";
    for (int i = 0; i < NKEYS; i++)
        if (i != 4 && i != 5) {
            EXPECT_EQ(TESTF[i], 1) << "key number " << i + 1;
        }
    EXPECT_NE(kbtest::upper_line(), "Test keys finish ! , press any key");
    expect_test_ended(v9, v17);
}

TEST_F(KeyTestEnds, OneEscFollowedByAnotherKeyDoesNotEndTheKeyTest) {
    start(nullptr);
    std::vector<bool> running;
    auto probe = [&] { running.push_back(TESTFLAG == 1); };
    KeyPlan plan;
    // The A between them keeps the first and second Esc from counting as a pair; the last two in a
    // row end the test. Each probe follows a press that must leave it running.
    plan.press("Esc").pause().call(probe).press("A").pause().call(probe).press("Esc").pause().call(probe).press("Esc");
    kbtest::run_with(plan, [] { DO_TESTK78(); });
    EXPECT_EQ(running, std::vector<bool>({true, true, true}));
    EXPECT_EQ(TESTF[0], 1) << "the Esc key of the grid (key number 1) was marked";
    expect_test_ended(v9, v17);
}

TEST_F(KeyTestEnds, AKeyPressedTwiceIsMarkedTwice) {
    start(nullptr);
    Area before = kbtest::key_cell(1);
    Area once;
    KeyPlan plan;
    // Matrix numbers start at 1 and cell indices at 0, so matrix(2) belongs to key_cell(1).
    plan.matrix(2).pause().call([&] { once = kbtest::key_cell(1); }).matrix(2).pause().press("Esc").press("Esc");
    kbtest::run_with(plan, [] { DO_TESTK78(); });
    EXPECT_TRUE(once == inverted(before));
    EXPECT_TRUE(kbtest::key_cell(1) == before) << "the second mark inverts the cell back";
    // TESTF is a flag and not a counter: the second press leaves it at 1.
    EXPECT_EQ(TESTF[1], 1);
}

TEST_F(KeyTestEnds, OneEscEndsTheKeyLockTest) {
    start(nullptr);
    Area before = lock_cell(0);
    KeyPlan plan;
    // The key-lock test needs a single Esc, unlike the key test, and here ends with five positions
    // still unmarked.
    plan.lock(1).pause().press("Esc");
    kbtest::run_with(plan, [] { DO_TESTLOCK(); });
    EXPECT_EQ(TESTF[0], 1);
    for (int j = 1; j < 6; j++) EXPECT_EQ(TESTF[j], 0);
    EXPECT_TRUE(lock_cell(0) == inverted(before));
    // Ending by Esc shows no finish message, so the last position stays on the line.
    EXPECT_EQ(kbtest::upper_line(), "Key lock position 1");
    expect_test_ended(v9, v17);
}

TEST_F(KeyTestEnds, TheClickSwitchesTheSpeakerOnAndOffAtOnce) {
    kbtest::start_editor(&CONFIG_K128C);
    uint32_t clicks = sim::speaker_clicks();
    DO_BEEP();
    EXPECT_EQ(sim::speaker_clicks(), clicks + 1);
    // Bits 0 and 1 of port 61h gate timer 2 and pass its output to the speaker; both must be 0 for
    // silence.
    EXPECT_EQ(INPORTB(0x61) & 0x03, 0) << "the speaker is off again";
}

} // namespace
