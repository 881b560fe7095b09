// Bursts of refused (0xFE) or unanswered bytes at every byte position of a programming
// run: every run either reports a failure (result not 0, no "Program OK") or leaves
// the keyboard holding exactly the layout.
//
// The layout is small so that every position can be tried: a configuration of three
// keys (a code key, a key-string key, a null key), a delay of 244 (its byte is 0xF4,
// the closing byte's value) and the six key-lock positions; with the options and the
// final reset 66 bytes. An unanswered byte costs its 8000 answer polls (0.65 s of
// machine time): over the 78-key build's run of some 530 bytes the sweep would spend
// hours of machine time, many minutes of real time.
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/main.h"
#include "link/kbdlink.h"
#include "link/program.h"
#include "model/layout.h"
#include "platform/sim/progkbd.h"
#include "screen/draw.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

const KBCONFIG &small_config() {
    static const KBCONFIG c = [] {
        KBCONFIG k = CONFIG_K78C;
        k.NAME = "small3";
        k.KEYS = 3;
        return k;
    }();
    return c;
}

const UINT8 STRING_2[] = {0x12, 0x1C, 0x99, 0x00}; // Shift down, A, Shift up

void small_layout() {
    INIT_PROGRAM(&small_config());
    FKYCODE[1] = 0;
    KEYATRI[1] = 2;
    memcpy(KEYSTR[1], STRING_2, sizeof STRING_2);
    KEYSTR[1][KEYSTR_INUSE] = 1;
    FKYCODE[2] = 0;
    KEYATRI[2] = NULLKEY_ATRI;
    KDELAY = 244;
}

// The keyboard's memory as it must be after the layout went through, in the form of
// progkbd_memory_text.
std::string layout_memory() {
    std::map<int, std::string> keys, strings;
    for (int i = 0; i < NKEYS; i++) {
        keys[KBCFG->MATRIXTBL[i]] = "key " + hex2(KBCFG->MATRIXTBL[i]) + " " + hex2(FKYCODE[i]) + " " + hex2(KEYATRI[i]) + "\n";
        if (IS_KEYSTR_KEY(i)) {
            std::string s = "string " + hex2(KEYATRI[i]);
            for (int b = 0; b < 16 && KEYSTR[KEYATRI[i] - 1][b]; b++) s += " " + hex2(KEYSTR[KEYATRI[i] - 1][b]);
            strings[KEYATRI[i]] = s + "\n";
        }
    }
    std::string out = "options " + hex2(OPTIONS_BYTE()) + "\n";
    for (auto &k : keys) out += k.second;
    for (auto &s : strings) out += s.second;
    out += "delay " + hex2(KDELAY & 0xFF) + "\n";
    for (int p = 1; p <= LOCK_POSITIONS; p++)
        out += "lock " + std::to_string(p) + " " + hex2(LKYCODE[p - 1]) + " " + hex2(LKEYATRI[p - 1]) + "\n";
    return out;
}

struct RunResult {
    INT16 result;
    std::string shown, memory;
    uint64_t received;
};

// One run of the small layout in batch text mode, with the keyboard's answers ANSWERS.
RunResult program_small(const std::string &answers) {
    set_keyboard_env({{"KBPROG_SIM_ANSWERS", answers}});
    small_layout();
    KYBFLG = 0;
    NOW_TEXT = 1;
    TEXT_CLEAR();
    RunResult r;
    capture_console(&r.shown);
    r.result = DO_PROGRAM();
    r.memory = sim::progkbd_memory_text();
    r.received = sim::progkbd_bytes_received();
    return r;
}

struct Sweep {
    const char *answer; // "FE" refused, "-" unanswered
    int length;         // bytes in the burst
    int first, last;    // burst start positions (received byte counts), last clipped to the run
};

std::string sweep_name(const Sweep &s) {
    return std::string(s.answer[0] == '-' ? "unanswered" : "refused") + std::to_string(s.length) + "_from" +
           std::to_string(s.first);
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
    RunResult clean = program_small("");
    ASSERT_EQ(clean.result, 0);
    ASSERT_EQ(clean.memory, layout_memory());
    const int bytes = int(clean.received);
    std::string expected = layout_memory();

    int runs = 0, reported = 0;
    std::vector<std::string> wrong;
    for (int at = s.first; at <= s.last && at <= bytes; at++) {
        std::string answers;
        for (int n = at; n < at + s.length; n++) answers += std::to_string(n) + ":" + s.answer + ",";
        RunResult r = program_small(answers);
        runs++;
        bool said_ok = r.shown.find("Program OK") != std::string::npos;
        if (r.result != 0 && !said_ok) {
            reported++;
            continue;
        }
        if (r.result == 0 && said_ok && r.memory == expected) continue;
        wrong.push_back("burst at byte " + std::to_string(at) + ": result " + std::to_string(r.result) +
                        (said_ok ? ", \"Program OK\"" : "") + ", memory\n" + r.memory);
    }
    printf("%s: %d runs over a run of %d bytes, %d reported a failure, %d programmed the layout, %zu wrong\n",
           sweep_name(s).c_str(), runs, bytes, reported, runs - reported - int(wrong.size()), wrong.size());
    EXPECT_GT(runs, 0);
    // a single refused or unanswered byte is carried by KBDCMD's own attempts
    if (s.length == 1) {
        EXPECT_EQ(reported, 0);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << runs << " runs, the first:\n" << wrong[0];
}

// Each burst kind and length over the positions in chunks, so that ctest can run the
// chunks side by side.
std::vector<Sweep> sweeps() {
    const int CHUNK = 11, CHUNKS = 6; // the last chunk runs to the end of the run
    std::vector<Sweep> out;
    for (const char *answer : {"FE", "-"})
        for (int length : {1, 3, 7, 15})
            for (int c = 0; c < CHUNKS; c++)
                out.push_back({answer, length, 1 + c * CHUNK, c == CHUNKS - 1 ? INT_MAX : (c + 1) * CHUNK});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Link, BurstSweep, ::testing::ValuesIn(sweeps()),
                         [](const auto &info) { return sweep_name(info.param); });

} // namespace
