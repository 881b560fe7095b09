// Stray answers over whole programming runs of the five builds' default layouts: how
// many runs end in a false success ("Program OK" while the keyboard holds something
// else than the layout), how many report a failure, how many program the layout.
//
//   stray_bench            two faults that can compensate each other: a stray answer
//                          (a second 0xFA, or an 0xFE after the 0xFA) at byte N and no
//                          answer at byte N+D (D = 1, 2, 3), at every N
//   stray_bench --single   one stray answer of each kind (FA+AA, FA+FA, FA+FE, FE+FA,
//                          FA+00+FE) at every byte, also on a full 128-key layout
//                          (every key a key-string key of 16 bytes) and a 78-key one
//                          whose strings hold the command bytes: no run may end in a
//                          false success
//   --every K              only every K-th byte position (default 1)
//   --only NAME            only the layout NAME ("kbprog78c commands", ...)
//
// The answers carry no name of the byte they answer: a stray 0xFA that comes after
// the next byte went looks like that byte's answer, and when a later byte then gets
// no answer at all, the count of answers is right again and nothing shows that the
// keyboard missed a byte. The first figure is that residue. Not a test: it prints.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/main.h"
#include "link/kbdlink.h"
#include "link/program.h"
#include "model/config.h"
#include "model/layout.h"
#include "platform/sim/devices.h"
#include "platform/sim/progkbd.h"
#include "screen/draw.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

enum Kind { DEFAULT, FULL, COMMAND_BYTES };
struct Build {
    const char *name;
    const KBCONFIG *cfg;
    Kind kind;
};
const Build BUILDS[] = {{"kbprog128c", &CONFIG_K128C, DEFAULT},   {"kbprog120m", &CONFIG_K120M, DEFAULT},
                        {"kbprog120c", &CONFIG_K120C, DEFAULT},   {"kbprog78m", &CONFIG_K78M, DEFAULT},
                        {"kbprog78c", &CONFIG_K78C, DEFAULT},     {"kbprog128c full", &CONFIG_K128C, FULL},
                        {"kbprog78c commands", &CONFIG_K78C, COMMAND_BYTES}};

void layout_of(const Build &b) {
    INIT_PROGRAM(b.cfg);
    if (b.kind == FULL) {
        full_layout();
    } else if (b.kind == COMMAND_BYTES) {
        // key strings that hold the command bytes as data, a code key of them, a delay of 0xF4
        key_string_key(0, {0xFF});
        key_string_key(4, {0xEA, 0xE9, 0xF4, 0xFF});
        key_string_key(20, {0xF4, 0xEA, 0x01, 0xE8, 0xFF, 0xEB, 0xEC, 0xE9});
        FKYCODE[9] = 0xEA;
        KEYATRI[9] = 0xF4;
        KDELAY = 0xF4;
    }
}

enum Outcome { REPORTED, PROGRAMMED, FALSE_SUCCESS };

struct Tally {
    long runs = 0, counts[3] = {0, 0, 0};
    void add(Outcome o) {
        runs++;
        counts[o]++;
    }
};

// One batch-mode run of build B with the keyboard's answers ANSWERS; its bytes.
Outcome run(const Build &b, const std::string &answers, long *bytes = nullptr) {
    static std::string shown;
    INT16 result = program_with(answers, [&b] { layout_of(b); }, &shown);
    if (bytes) *bytes = long(sim::progkbd_bytes_received());
    bool said_ok = shown.find("Program OK") != std::string::npos;
    if (result != 0 && !said_ok) return REPORTED;
    return result == 0 && said_ok && held_memory() == layout_memory() ? PROGRAMMED : FALSE_SUCCESS;
}

void print(const char *what, const Tally &t) {
    printf("%-34s %7ld runs  %7ld reported  %7ld programmed  %6ld false successes (%.2f %%)\n", what, t.runs,
           t.counts[REPORTED], t.counts[PROGRAMMED], t.counts[FALSE_SUCCESS],
           t.runs ? 100.0 * double(t.counts[FALSE_SUCCESS]) / double(t.runs) : 0.0);
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    bool single = false;
    int every = 1;
    const char *only = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--single")) single = true;
        else if (!strcmp(argv[i], "--every") && i + 1 < argc) every = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else {
            fprintf(stderr, "usage: stray_bench [--single] [--every K] [--only NAME]\n");
            return 1;
        }
    }
    if (every < 1) every = 1;
    sim::boot();

    if (single) {
        const char *kinds[] = {"FA+AA", "FA+FA", "FA+FE", "FE+FA", "FA+00+FE"};
        Tally all;
        for (const Build &b : BUILDS) {
            if (only && strcmp(only, b.name)) continue;
            long bytes = 0;
            run(b, "", &bytes);
            for (const char *kind : kinds) {
                Tally t;
                for (long n = 1; n <= bytes; n += every) t.add(run(b, std::to_string(n) + ":" + kind));
                std::string what = std::string(b.name) + " one " + kind;
                print(what.c_str(), t);
                for (int o = 0; o < 3; o++) all.counts[o] += t.counts[o];
                all.runs += t.runs;
            }
        }
        print("all single strays", all);
        return all.counts[FALSE_SUCCESS] ? 2 : 0;
    }

    const char *strays[] = {"FA+FA", "FA+FE"};
    Tally all;
    for (const char *stray : strays)
        for (int gap = 1; gap <= 3; gap++) {
            Tally t;
            for (const Build &b : BUILDS) {
                if (b.kind != DEFAULT || (only && strcmp(only, b.name))) continue;
                long bytes = 0;
                run(b, "", &bytes);
                for (long n = 1; n + gap <= bytes; n += every)
                    t.add(run(b, std::to_string(n) + ":" + stray + "," + std::to_string(n + gap) + ":-"));
            }
            std::string what = std::string(stray) + " at N, none at N+" + std::to_string(gap);
            print(what.c_str(), t);
            for (int o = 0; o < 3; o++) all.counts[o] += t.counts[o];
            all.runs += t.runs;
        }
    print("stray answer and a silent byte", all);
    return 0;
}
