// Layouts for the layout-text tests: random ones that cover everything a saved code
// file can hold, and a small hand-made one.
#pragma once

#include <random>

#include "host/layouttext/layouttext.h"

namespace kbtest {

// N random bytes 1..255 (no terminating zero among them).
inline std::string random_text(std::mt19937 &rng, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += char(std::uniform_int_distribution<int>(1, 255)(rng));
    return s;
}

// A layout of CFG whose every field takes any value a code file saved by the program
// may hold: symbols of 0..12 bytes, any code and attribute (key-string and null keys
// among them), slots blank or with codes, in-use byte and text in any combination.
inline layouttext::Layout random_layout(std::mt19937 &rng, const KBCONFIG *cfg) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    layouttext::Layout l = layouttext::blank_layout(cfg);
    auto record = [&](layouttext::Record &r, int number) {
        r.symbol = random_text(rng, pick(0, layouttext::SYMBOL_MAX));
        r.code = uint8_t(pick(0, 3) == 0 ? 0 : pick(0, 255));
        r.attribute = uint8_t(r.code == 0 && pick(0, 1) ? (pick(0, 1) ? number : NULLKEY_ATRI) : pick(0, 255));
    };
    for (int i = 0; i < cfg->KEYS; i++) record(l.keys[size_t(i)], i + 1);
    for (layouttext::Record &r : l.lock) record(r, 1);
    for (layouttext::Slot &s : l.slots) {
        int what = pick(0, 15); // mostly blank; bit 0 codes, bit 1 in-use byte, bit 2 text
        if (what > 7) continue;
        if (what & 1) s.codes = random_text(rng, pick(1, layouttext::CODES_MAX));
        if (what & 2) s.in_use = uint8_t(pick(0, 1) ? 1 : pick(1, 255));
        if (what & 4) s.text = random_text(rng, pick(1, layouttext::TEXT_MAX));
    }
    return l;
}

} // namespace kbtest
