// Faults at every byte position of a programming run: bursts of refused (0xFE) or
// unanswered bytes, and bursts of stray answers (a second 0xFA or 0xFE for one byte,
// a refusal followed by an acknowledgement, self-test results, key bytes between
// answers). Every run either reports a failure (result not 0, no "Program OK") or
// leaves the keyboard holding exactly the layout: the options, every key, the string
// of every key-string key, the delay record and the six key-lock positions.
//
// The layouts are small so that every position can be tried: a configuration of three
// keys (a code key, a key-string key, a null key), a delay of 244 (its byte is 0xF4,
// the closing byte's value) and the six key-lock positions, 66 bytes with the options
// and the final reset; and one of four keys whose codes, attributes, key strings,
// key-lock positions and delay are the command and answer bytes themselves. An
// unanswered byte costs its 8000 answer polls (0.65 s of machine time): over the
// 78-key build's run of some 530 bytes the sweep would spend hours of machine time,
// many minutes of real time.
#include <climits>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/main.h"
#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "link/program.h"
#include "model/layout.h"
#include "platform/sim/progkbd.h"
#include "screen/draw.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

const KBCONFIG &config_of(int keys) {
    static KBCONFIG c3 = CONFIG_K78C, c4 = CONFIG_K78C;
    c3.NAME = "small3";
    c3.KEYS = 3;
    c4.NAME = "small4";
    c4.KEYS = 4;
    return keys == 3 ? c3 : c4;
}

const UINT8 STRING_2[] = {0x12, 0x1C, 0x99, 0x00}; // Shift down, A, Shift up

enum class Layout { Small, CommandBytes };

void make_layout(Layout l) {
    if (l == Layout::Small) {
        INIT_PROGRAM(&config_of(3));
        key_string_key(1, {STRING_2, STRING_2 + 3});
        FKYCODE[2] = 0;
        KEYATRI[2] = NULLKEY_ATRI;
        KDELAY = 244;
        return;
    }
    // What the keyboard might take for a command or an answer, as data.
    INIT_PROGRAM(&config_of(4));
    FKYCODE[0] = 0xEA;
    KEYATRI[0] = 0xE9;
    key_string_key(1, {0xEA, 0xE9, 0xE8, 0xEB, 0xEC, 0xF4, 0xFF, 0xFE, 0xFA, 0xAA, 0x81});
    FKYCODE[2] = 0xF4;
    KEYATRI[2] = 0xFF;
    key_string_key(3, {0xFF, 0xF4, 0xE8, 0xEA, 0x81, 0xFE, 0xFA, 0xAA, 0xEB, 0xEC, 0xE9, 0xF4, 0xFF, 0xEA, 0xF4, 0xE8});
    const UINT8 locks[LOCK_POSITIONS][2] = {{0xEB, 0xEC}, {0xF4, 0xFF}, {0xFE, 0xFA}, {0xAA, 0x81}, {0xE8, 0xE9}, {0xEA, 0xF4}};
    for (int p = 0; p < LOCK_POSITIONS; p++) {
        LKYCODE[p] = locks[p][0];
        LKEYATRI[p] = locks[p][1];
    }
    KDELAY = 0xFF;
}

struct RunResult {
    INT16 result;
    std::string shown, memory;
    uint64_t received;
};

// One run of layout L in batch text mode, with the keyboard's answers ANSWERS.
RunResult program_layout(Layout l, const std::string &answers) {
    RunResult r;
    r.result = program_with(answers, [l] { make_layout(l); }, &r.shown);
    r.memory = held_memory();
    r.received = sim::progkbd_bytes_received();
    return r;
}

struct Sweep {
    Layout layout;
    const char *answer; // each byte of the burst answered so: "FE" refused, "-" unanswered, "FA+FE" ...
    int length;         // bytes in the burst
    int first, last;    // burst start positions (received byte counts), last clipped to the run
};

bool is_stray(const Sweep &s) { return strchr(s.answer, '+') != nullptr; }

std::string sweep_name(const Sweep &s) {
    std::string kind = s.answer[0] == '-' ? "unanswered" : !is_stray(s) ? "refused" : s.answer;
    for (char &c : kind)
        if (c == '+') c = '_';
    return std::string(s.layout == Layout::Small ? "" : "commandbytes_") + kind + "_" + std::to_string(s.length) +
           "_from" + std::to_string(s.first);
}
void PrintTo(const Sweep &s, std::ostream *os) { *os << sweep_name(s); }

class BurstSweep : public SimTest, public ::testing::WithParamInterface<Sweep> {
protected:
    void TearDown() override {
        clear_keyboard_env();
        SimTest::TearDown();
    }
};

TEST_P(BurstSweep, ReportsAFailureOrProgramsTheLayout) {
    const Sweep &s = GetParam();
    RunResult clean = program_layout(s.layout, "");
    std::string expected = layout_memory();
    ASSERT_EQ(clean.result, 0);
    ASSERT_EQ(clean.memory, expected);
    const int bytes = int(clean.received);

    int runs = 0, reported = 0, again = 0;
    std::vector<std::string> wrong;
    for (int at = s.first; at <= s.last && at <= bytes; at++) {
        std::string answers;
        for (int n = at; n < at + s.length; n++) answers += std::to_string(n) + ":" + s.answer + ",";
        RunResult r = program_layout(s.layout, answers);
        runs++;
        bool said_ok = r.shown.find("Program OK") != std::string::npos;
        if (r.shown.find("Keyboard out of step: all sent again") != std::string::npos) again++;
        if (r.result != 0 && !said_ok) {
            reported++;
            continue;
        }
        if (r.result == 0 && said_ok && r.memory == expected) continue;
        wrong.push_back("burst at byte " + std::to_string(at) + ": result " + std::to_string(r.result) +
                        (said_ok ? ", \"Program OK\"" : "") + ", memory\n" + r.memory);
    }
    printf("%s: %d runs over a run of %d bytes, %d reported a failure, %d programmed the layout (%d of them sent "
           "it twice), %zu wrong\n",
           sweep_name(s).c_str(), runs, bytes, reported, runs - reported - int(wrong.size()), again, wrong.size());
    EXPECT_GT(runs, 0);
    // A single refused or unanswered byte is carried by KBDCMD's own attempts, a
    // single stray answer by the second pass.
    if (s.length == 1) {
        EXPECT_EQ(reported, 0);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << runs << " runs, the first:\n" << wrong[0];
}

// Each kind and length over the positions in chunks, so that ctest can run the chunks
// side by side.
std::vector<Sweep> sweeps() {
    const int CHUNK = 11, CHUNKS = 6; // the last chunk runs to the end of the run
    std::vector<Sweep> out;
    auto add = [&](Layout l, const char *answer, int length, int chunks) {
        for (int c = 0; c < chunks; c++)
            out.push_back({l, answer, length, 1 + c * CHUNK, c == chunks - 1 ? INT_MAX : (c + 1) * CHUNK});
    };
    const char *strays[] = {"FA+AA", "FA+FA", "FA+FE", "FE+FA", "FA+00+FE"};
    for (const char *answer : {"FE", "-"})
        for (int length : {1, 3, 7, 15}) add(Layout::Small, answer, length, CHUNKS);
    for (const char *answer : strays)
        for (int length : {1, 3, 7}) add(Layout::Small, answer, length, CHUNKS);
    for (const char *answer : {"FE", "-"})
        for (int length : {1, 3}) add(Layout::CommandBytes, answer, length, CHUNKS);
    for (const char *answer : strays) add(Layout::CommandBytes, answer, 1, CHUNKS);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Link, BurstSweep, ::testing::ValuesIn(sweeps()),
                         [](const auto &info) { return sweep_name(info.param); });

} // namespace
