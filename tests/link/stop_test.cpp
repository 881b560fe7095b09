// The programming run asked to stop (STOP_REQUESTED, a signal on the host) at many
// moments of its run, against keyboards that take every byte, refuse every byte or
// never answer: it ends with "Program interrupted" and PROGRAM_INTERRUPTED within 2 s
// of machine time, at a command boundary (the keyboard at rest, its reset confirmed
// when the keyboard answers), sends nothing after its reset, and every part the
// keyboard holds is the layout's own: no command was cut.
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "link/program.h"
#include "model/layout.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/stop.h"
#include "screen/draw.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

constexpr double BOUND_S = 2.0;

struct Keyboard {
    const char *name;
    const char *answer; // KBPROG_SIM_KEYBOARD
    int moments;        // stops spread over the run's parts
};
void PrintTo(const Keyboard &k, std::ostream *os) { *os << k.name; }

// Two keys of 16-byte key strings, so that stops fall inside string commands too.
void layout_with_strings() {
    std::vector<uint8_t> codes;
    for (int b = 0; b < 16; b++) codes.push_back(uint8_t(0x15 + b));
    for (int k : {1, 40}) key_string_key(k, codes);
}

std::set<std::string> lines(const std::string &text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.insert(l);
    return out;
}

class StopTest : public KeyboardTest, public ::testing::WithParamInterface<Keyboard> {};

TEST_P(StopTest, EndsAtACommandBoundaryWithinTwoSeconds) {
    const Keyboard &kb = GetParam();
    // What the whole run leaves in a keyboard that takes everything.
    keyboard({}, &CONFIG_K78C);
    layout_with_strings();
    NOW_TEXT = 1;
    std::string ignored;
    capture_console(&ignored);
    ASSERT_EQ(DO_PROGRAM(), 0);
    std::set<std::string> whole = lines(sim::progkbd_memory_text());
    // How long the run's parts last against this keyboard: up to its final reset.
    keyboard({{"KBPROG_SIM_KEYBOARD", kb.answer}}, &CONFIG_K78C);
    layout_with_strings();
    NOW_TEXT = 1;
    capture_console(&ignored);
    uint64_t begin = sim::now();
    DO_PROGRAM();
    uint64_t final_reset = 0;
    for (const auto &w : sim::progkbd_wire())
        if (w.to_keyboard) final_reset = w.at_ns;
    int parts_ms = int((final_reset - begin) / sim::MS);
    ASSERT_GT(parts_ms, 0);

    double longest = 0;
    for (int n = 0; n < kb.moments; n++) {
        int at = parts_ms * n / kb.moments + n % 7; // not in step with the bytes
        SCOPED_TRACE("stopped " + std::to_string(at) + " ms into the run");
        keyboard({{"KBPROG_SIM_KEYBOARD", kb.answer}}, &CONFIG_K78C);
        layout_with_strings();
        NOW_TEXT = 1;
        TEXT_CLEAR();
        std::string shown;
        capture_console(&shown);
        static uint64_t stopped_at;
        static size_t shown_before;
        static const std::string *shown_so_far;
        stopped_at = 0;
        shown_so_far = &shown;
        sim::schedule(sim::now() + uint64_t(at) * sim::MS, [] {
            stopped_at = sim::now();
            shown_before = shown_so_far->size();
            sim::stop_request(SIGTERM);
        });
        INT16 result = DO_PROGRAM();
        ASSERT_NE(stopped_at, 0u) << "the run ended before the stop";
        double took = double(sim::now() - stopped_at) / 1e9;
        longest = std::max(longest, took);
        EXPECT_EQ(result, PROGRAM_INTERRUPTED);
        EXPECT_LT(took, BOUND_S);
        EXPECT_EQ(text_row(2).substr(0, 19), "Program interrupted");
        std::string after = shown.substr(shown_before); // lines written since the stop
        EXPECT_EQ(after.find("rror"), std::string::npos) << after;
        EXPECT_EQ(after.find("Key = "), std::string::npos) << after;
        EXPECT_EQ(sim::progkbd_open_command(), "") << "the keyboard left inside a command";
        // Nothing after the run's last reset.
        std::string sent = received_text();
        size_t sent_size = sent.size();
        sim::spend(100 * sim::MS);
        EXPECT_EQ(received_text().size(), sent_size);
        if (std::string(kb.answer) == "ack") {
            EXPECT_FALSE(sim::progkbd_in_self_test()) << "the reset's self-test awaited";
            EXPECT_EQ(sent.substr(sent.size() - 2), "FF");
            for (const std::string &l : lines(sim::progkbd_memory_text()))
                EXPECT_TRUE(whole.count(l)) << "a part the layout does not hold: " << l;
        }
    }
    printf("%s: the longest end after a stop: %.3f s of machine time\n", kb.name, longest);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboards, StopTest,
    ::testing::Values(Keyboard{"takes_everything", "ack", 80}, Keyboard{"refuses_everything", "resend", 20},
                      Keyboard{"never_answers", "silent", 20}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
