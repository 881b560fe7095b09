// A layout with every kind of insert on the active configuration's default symbols:
// key strings (short, wrapping, nearly the longest display text, one of arrows and
// national characters), null keys, national characters and code page 437 glyphs as
// symbols, attribute labels with and without an entry in the label table.
#pragma once

#include <cstring>
#include <string>

#include "capture/codetables.h"
#include "model/layout.h"

namespace kbtest {

inline void set_key(int i, const std::string &symbol, UINT8 code, UINT8 attr) {
    COPY_TEXT(SYMBL[i], SYMBOL_SIZE, symbol.c_str(), SYMBOL_SIZE);
    FKYCODE[i] = code;
    KEYATRI[i] = attr;
}

// Key I as a key-string key with display text TEXT (its codes do not matter here).
inline void set_key_string(int i, const std::string &text) {
    set_key(i, KEYSTRS, 0, UINT8(i + 1));
    std::memset(KEYSTR[i], 0, KEYSTR_SIZE);
    KEYSTR[i][0] = 0x1C;
    KEYSTR[i][KEYSTR_INUSE] = 1;
    COPY_TEXT(KREALSTR[i], REALSTR_SIZE, text.c_str(), REALSTR_SIZE);
}

constexpr const char *LONG_TEXT =
    "A very long display text that goes on and on until the field is nearly full ok"; // 79 characters

inline void sample_layout() {
    DEFAULT_SYMBOLS();
    set_key_string(0, "Coffee");
    set_key_string(1, "Large cappuccino with milk");
    set_key_string(2, LONG_TEXT);
    set_key(3, "NULL", 0, NULLKEY_ATRI);
    set_key(4, "\xE1", 0x4E, 0x00);          // sharp s
    set_key(5, "\x18", 0x75, 0x00);          // up arrow
    set_key(6, "<\xC4\xC4", 0x66, 0x00);     // the 120-key builds' Back Space arrow
    set_key(7, "\x9A", 0x54, 0x02);          // U umlaut, Shift
    set_key(8, "a", 0x1C, 0x09);             // Ctrl with bit 3: no label
    set_key(9, "x", 0x22, 0x07);             // Ctrl Alt Shift
    set_key_string(10, "\x1B Back \x1A \x18\x19 \x9C" "5 \xE1");
    set_key(11, "Page Down", 0x7A, 0x00);
    set_key(12, "A B C", 0x1C, 0x00);
    set_key(13, "Esc", 0x76, 0x85);          // 0xE0 prefix and Ctrl Alt: "c a"
    set_key_string(14, "");                  // a key string without display text
    set_key(15, "Q", 0, 200);                // no code, no key string, no null key
    set_key(16, "XYZ", 0, NULLKEY_ATRI);     // a null key whatever its symbol
    set_key(17, "\x81" "ber", 0x15, 0x02);   // u umlaut
    LKEYATRI[0] = 0x0D;                      // a key-lock position's label takes 3 bits
}

} // namespace kbtest
