// layouttext_bench: the time the layout text's reading takes for texts up to the
// 4 MiB limit, made long in the ways a hostile text can be (a list of many entries, an
// object of many members, a member given many times). The goal: time in proportion
// to the text (a parse whose time grew with the square of the list lengths took 3.8 s
// for 8 MB); at most 0.5 s for 4 MiB. A large object still costs a little more per
// MiB than a small one, as its names outgrow the processor's caches.
//   build/tests/bench/layouttext_bench
#include <chrono>
#include <cstdio>
#include <string>

#include "host/layouttext/layouttext.h"
#include "model/config.h"

namespace {

std::string entries(size_t bytes) {
    std::string s = "{\"format\": \"kbprog-layout\", \"version\": 1, \"build\": \"k128c\", \"keys\": [";
    while (s.size() < bytes) s += "{\"key\": 1, \"symbol\": \"Esc\", \"code\": 118, \"attribute\": 0}, ";
    return s + "{}], \"key_lock\": [], \"strings\": []}";
}

std::string members(size_t bytes) {
    std::string s = "{\"format\": \"kbprog-layout\", \"x\": {";
    for (size_t i = 0; s.size() < bytes; i++) s += "\"m" + std::to_string(i) + "\": 1, ";
    return s + "\"end\": 0}}";
}

std::string repeats(size_t bytes) {
    std::string s = "{\"keys\": [{\"key\": 1, \"x\": {";
    while (s.size() < bytes) s += "\"a\": [1, 2], ";
    return s + "\"a\": 0}}]}";
}

double seconds(const std::string &text) {
    layouttext::Layout l;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    layouttext::from_json(text, &CONFIG_K128C, &l, &error);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    const struct {
        const char *name;
        std::string (*make)(size_t);
    } kinds[] = {{"entries", entries}, {"members", members}, {"one member again", repeats}};
    std::printf("%-18s %8s %10s %12s   (goal: in proportion to the size, at most 0.5 s)\n", "text", "MiB", "seconds",
                "s per MiB");
    for (const auto &k : kinds)
        for (size_t mib : {1, 2, 4}) {
            const std::string text = k.make(mib * layouttext::TEXT_LIMIT / 4 - 64);
            const double t = seconds(text);
            std::printf("%-18s %8zu %10.3f %12.3f\n", k.name, mib, t, t / double(mib));
        }
    return 0;
}
