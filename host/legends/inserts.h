// What the insert of each key and key-lock position shows: the texts of the key
// grid's cells, turned from the PC character set (code page 437) into UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace legends {

struct Insert {
    enum Kind {
        KEY,        // a code key (or a key with no code that is no key string): symbol, label
        KEY_STRING, // its display text
        NULL_KEY,   // "NULL"
        LOCK,       // a key-lock position: symbol, label
    };
    Kind kind = KEY;
    std::string corner;             // key number; key-lock number and its label
    std::vector<std::string> lines; // the symbol: first word, rest (at most two lines)
    std::string label;              // attribute label, "" when none
    std::string text;               // a key string's display text
};

// TEXT of at most MAX bytes (up to its zero byte), code page 437, as UTF-8.
std::string cp437_to_utf8(const char *text, size_t max);

// The inserts of the layout in memory: every key in key order, then key-lock
// positions 1..6.
std::vector<Insert> layout_inserts();

} // namespace legends
