// The differences of two layouts in words: "key 5: code 0C -> 0D", bytes in hex as
// two upper-case digits, texts quoted as JSON writes them.
#include <cstdio>

#include "host/layouttext/cp437.h"
#include "host/layouttext/layouttext.h"

namespace layouttext {

namespace {

std::string hex(uint8_t v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}

// The conversion comes first because quoted_text takes UTF-8, while layouts hold code page 437
// bytes.
std::string shown(const std::string &cp437) { return quoted_text(cp437_to_utf8(cp437)); }

// Codes 0x0C and 0x1B give "[0C 1B]", no codes "[]".
std::string code_list(const std::string &codes) {
    std::string out;
    for (char c : codes) out += (out.empty() ? "" : " ") + hex(uint8_t(c));
    return "[" + out + "]";
}

// Gathers the lines in the order of the calls. Values arrive already formatted and are compared in
// that form, so equal ones leave no line.
struct Differences {
    std::vector<std::string> lines;
    void note(const std::string &who, const char *field, const std::string &a, const std::string &b) {
        if (a != b) lines.push_back(who + ": " + field + " " + a + " -> " + b);
    }
    void records(const std::string &who, const Record &a, const Record &b) {
        note(who, "symbol", shown(a.symbol), shown(b.symbol));
        note(who, "code", hex(a.code), hex(b.code));
        note(who, "attribute", hex(a.attribute), hex(b.attribute));
    }
};

} // namespace

// The loops run over A's sizes and index B with them, so B needs at least as many keys, lock
// positions and slots. The configurations are not compared here; two layouts of one build meet the
// condition.
std::vector<std::string> differences(const Layout &a, const Layout &b) {
    Differences d;
    for (size_t i = 0; i < a.keys.size(); i++) d.records("key " + std::to_string(i + 1), a.keys[i], b.keys[i]);
    for (size_t p = 0; p < a.lock.size(); p++) d.records("key-lock " + std::to_string(p + 1), a.lock[p], b.lock[p]);
    for (size_t i = 0; i < a.slots.size(); i++) {
        // Numbers in messages start at 1, as in the JSON: index 4 is "string 5".
        std::string who = "string " + std::to_string(i + 1);
        d.note(who, "codes", code_list(a.slots[i].codes), code_list(b.slots[i].codes));
        d.note(who, "in-use", hex(a.slots[i].in_use), hex(b.slots[i].in_use));
        d.note(who, "text", shown(a.slots[i].text), shown(b.slots[i].text));
    }
    return d.lines;
}

} // namespace layouttext
