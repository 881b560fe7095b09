// A key string's codes from its text: each character as the US PC keyboard types it.
#include "capture/codetables.h"
#include "editor/keystring.h"
#include "host/layouttext/cp437.h"
#include "host/layouttext/layouttext.h"

namespace layouttext {

namespace {

// The PC key index that types byte C, with Shift or without (*SHIFTED), or -1. The
// unshifted keys come first (DOSKEY: the US symbols, the editing keys' control
// characters), the first in key order; a symbol code of 0xC0 and above is a key's
// name, not a character.
int key_of(UINT8 c, bool *shifted) {
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < PCKEYS; i++) {
            const UINT8 typed = pass == 0 ? DOSKEY[i] : USSHIFTKEY[i];
            if (typed == c && typed < 0xC0 && NORMCODE[i] != 0xFF) {
                *shifted = pass == 1;
                return i;
            }
        }
    return -1;
}

// Byte C of a text as a message shows it: its glyph, or its JSON escape (a control
// character).
std::string shown_char(char c) {
    const UINT8 b = UINT8(c);
    return quoted_text(b < 0x20 || b == 0x7F ? std::string(1, c) : cp437_to_utf8(std::string(1, c)));
}

} // namespace

bool codes_of_text(const std::string &text, std::string *codes, std::string *why) {
    std::string out;
    bool held = false;
    for (char c : text) {
        bool shifted = false;
        const int key = key_of(UINT8(c), &shifted);
        if (key < 0) {
            *why = "no key of the US keyboard types " + shown_char(c);
            return false;
        }
        if (shifted != held) out += char(shifted ? KS_SHIFT : KS_SHIFT_UP);
        held = shifted;
        out += char(NORMCODE[key]);
    }
    if (held) out += char(KS_SHIFT_UP);
    if (out.empty()) {
        *why = "an empty text types no key";
        return false;
    }
    if (out.size() > size_t(CODES_MAX)) {
        *why = "typing it takes " + std::to_string(out.size()) + " codes, at most " + std::to_string(CODES_MAX);
        return false;
    }
    *codes = out;
    return true;
}

} // namespace layouttext
