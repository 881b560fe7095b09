// The texts of every insert, read from the layout in memory the way the key grid
// reads them for its cells.
#include "host/legends/inserts.h"

#include "capture/codetables.h"
#include "host/layouttext/cp437.h"
#include "model/layout.h"
#include "screen/geometry.h"

namespace legends {

namespace {

// TEXT without blanks at either end.
std::string trimmed(const std::string &text) {
    size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

// A symbol as the grid shows it: up to its first blank on the first line, the rest
// on the second. Blanks at the ends of a line are not printed.
std::vector<std::string> symbol_lines(const char *symbol) {
    std::string s(symbol, size_t(TEXT_LEN(symbol, SYMBOL_SIZE - 1)));
    size_t blank = s.find(' ');
    std::vector<std::string> lines{trimmed(s.substr(0, blank))};
    if (blank != std::string::npos) lines.push_back(trimmed(s.substr(blank + 1)));
    for (size_t k = lines.size(); k-- > 0;)
        if (lines[k].empty()) lines.erase(lines.begin() + long(k));
    for (std::string &line : lines) line = cp437_to_utf8(line.c_str(), line.size());
    return lines;
}

// The label of the low attribute bits BITS; none for 0 and for the bit patterns the
// label table has no entry for (Ctrl, Shift or Alt together with bit 3).
std::string attribute_label(unsigned bits) {
    if (bits == 0 || bits >= unsigned(ATTR_LABELS)) return "";
    return trimmed(cp437_to_utf8(SHIFTSTR[bits], sizeof SHIFTSTR[0]));
}

Insert key_insert(int i) {
    Insert in;
    in.corner = std::to_string(i + 1);
    if (IS_NULL_KEY(INT16(i))) {
        in.kind = Insert::NULL_KEY;
        in.lines = {"NULL"};
        return in;
    }
    if (IS_KEYSTR_KEY(INT16(i))) {
        // The string of a key-string key is the one of the slot its KEYATRI names,
        // as the programming run sends it.
        in.kind = Insert::KEY_STRING;
        in.text = trimmed(cp437_to_utf8(KREALSTR[KEYATRI[i] - 1], REALSTR_SIZE - 1));
        if (in.text.empty()) in.lines = symbol_lines(SYMBL[i]);
        return in;
    }
    in.lines = symbol_lines(SYMBL[i]);
    if (FKYCODE[i] != 0) in.label = attribute_label(KEYATRI[i] & 0x0F);
    return in;
}

Insert lock_insert(int p) {
    Insert in;
    in.kind = Insert::LOCK;
    in.corner = std::to_string(p + 1);
    if (GRID_GEOMETRY(0)->LOCK_LABELS) { // where the key grid labels them (either display)
        std::string label = trimmed(cp437_to_utf8(KLOCK[p], sizeof KLOCK[0]));
        if (!label.empty()) in.corner += " " + label;
    }
    in.lines = symbol_lines(LSYMBOL[p]);
    in.label = attribute_label(LKEYATRI[p] & 0x07);
    return in;
}

} // namespace

std::string cp437_to_utf8(const char *text, size_t max) {
    size_t n = 0;
    while (n < max && text[n] != 0) n++;
    return layouttext::cp437_to_utf8(std::string(text, n));
}

std::vector<Insert> layout_inserts() {
    std::vector<Insert> all;
    for (int i = 0; i < NKEYS; i++) all.push_back(key_insert(i));
    for (int p = 0; p < LOCK_POSITIONS; p++) all.push_back(lock_insert(p));
    return all;
}

} // namespace legends
