// Fuzz target of the JSON import (clang's libFuzzer; not part of the suite): any text
// is either refused with a message or read as a layout that is within every limit of
// a code file and that export writes back as a text read to the same layout; a text
// with a zero byte anywhere is always refused.
// Built and run for a bounded time by scripts/fuzz-layouttext.sh.
#include <cstdio>
#include <cstdlib>

#include "host/layouttext/layouttext.h"

namespace {

void fail(const char *what) {
    std::fprintf(stderr, "layouttext_fuzz: %s\n", what);
    std::abort();
}

bool within_limits(const layouttext::Layout &l) {
    auto text_ok = [](const std::string &s, size_t max) { return s.size() <= max && s.find('\0') == std::string::npos; };
    if (l.keys.size() != size_t(l.config->KEYS) || l.slots.size() != l.keys.size() || l.lock.size() != LOCK_POSITIONS)
        return false;
    for (const auto *list : {&l.keys, &l.lock})
        for (const layouttext::Record &r : *list)
            if (!text_ok(r.symbol, layouttext::SYMBOL_MAX)) return false;
    for (const layouttext::Slot &s : l.slots)
        if (!text_ok(s.codes, layouttext::CODES_MAX) || !text_ok(s.text, layouttext::TEXT_MAX)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const KBCONFIG *cfg : {&CONFIG_K128C, &CONFIG_K120M, &CONFIG_K120C, &CONFIG_K78M, &CONFIG_K78C}) {
        layouttext::Layout l;
        std::string error;
        const bool read = layouttext::from_json(text, cfg, &l, &error);
        if (read && text.find('\0') != std::string::npos) fail("a text with a zero byte read as a layout");
        if (!read) {
            if (error.empty() || error.find('\n') != std::string::npos) fail("a refusal without a one-line message");
            continue;
        }
        if (l.config != cfg || !within_limits(l)) fail("a layout outside the code file's limits");
        std::string written = layouttext::to_json(l);
        layouttext::Layout again;
        if (!layouttext::from_json(written, cfg, &again, &error)) fail(("export's own text refused: " + error).c_str());
        if (!(again == l) || layouttext::to_json(again) != written) fail("export's text reads back differently");
    }
    return 0;
}
