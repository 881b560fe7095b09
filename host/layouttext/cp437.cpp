// Code page 437 <-> UTF-8 over the simulated screen's own table of glyphs.
#include "host/layouttext/cp437.h"

#include <cstdint>
#include <cstdio>
#include <map>

#include "platform/sim/romfont.h"

namespace layouttext {

namespace {

// Code points from 0x800 up get three bytes and there is no four-byte form, so CP must stay below
// 0x10000, as every code page 437 glyph does. U+2500 becomes E2 94 80.
void put_utf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The next code point of TEXT at *AT, or -1 when the bytes there are no UTF-8.
long next_code_point(const std::string &text, size_t *at) {
    // A position past the end reads as 0, which is no continuation byte, so a sequence cut off by
    // the end of TEXT gives -1.
    auto byte = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : 0; };
    uint8_t lead = byte(*at);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return -1;
    // The mask keeps the lead byte's payload: five, four or three bits for one, two or three
    // continuation bytes.
    uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
        uint8_t b = byte(*at + k);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point each length may carry. C0 80 decodes to 0, below 0x80, and is
    // refused as an overlong form.
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    *at += size_t(extra) + 1;
    return long(cp);
}

// Code point -> byte for bytes 1..255, glyphs and control characters.
const std::map<uint32_t, char> &byte_of() {
    static const std::map<uint32_t, char> table = [] {
        std::map<uint32_t, char> t;
        // Byte 0 is left out, as no text may hold it.
        for (int b = 1; b < 256; b++) t[sim::CP437_UNICODE[b]] = char(b);
        // Control characters are added beside the glyphs, so U+0018 and U+2191 both give byte
        // 0x18.
        for (int b = 1; b < 0x20; b++) t[uint32_t(b)] = char(b);
        t[0x7F] = char(0x7F);
        return t;
    }();
    return table;
}

} // namespace

std::string cp437_to_utf8(const std::string &bytes) {
    std::string out;
    // Without the cast a signed char such as 0xC4 would index before the table.
    for (char c : bytes) put_utf8(out, sim::CP437_UNICODE[uint8_t(c)]);
    return out;
}

bool utf8_to_cp437(const std::string &text, std::string *bytes, std::string *why) {
    bytes->clear();
    for (size_t at = 0; at < text.size();) {
        // next_code_point moves AT on, so the start is kept to quote the whole character in the
        // message.
        size_t from = at;
        long cp = next_code_point(text, &at);
        if (cp < 0) {
            *why = "not UTF-8";
            return false;
        }
        char name[24];
        std::snprintf(name, sizeof name, "U+%04lX", cp);
        if (cp == 0) {
            *why = std::string(name) + " (a zero character) is not allowed";
            return false;
        }
        auto found = byte_of().find(uint32_t(cp));
        if (found == byte_of().end()) {
            *why = "\"" + text.substr(from, at - from) + "\" (" + name + ") is not in code page 437";
            return false;
        }
        *bytes += found->second;
    }
    return true;
}

} // namespace layouttext
