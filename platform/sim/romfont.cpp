// The video ROM's 8 x 8 font from a console font file; see romfont.h.
#include "platform/sim/romfont.h"
#include "platform/sim/settings.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace sim {

// Turns a PSF console font into 256 glyphs of 8 bytes each, in code page order. load_cp437_font
// reads the whole file into memory, works out from its header where glyphs and Unicode table lie,
// maps code points to glyph numbers, and then copies a glyph for each character through this
// array, falling back on SUBSTITUTES. rom_font does this once and keeps the result for the rest of
// the process, blank if loading failed. The index here is the character code, so the order of the
// entries must not change.
const uint16_t CP437_UNICODE[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18 arrows up, down, right, left
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0 shades, box drawing
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8 box drawing, blocks
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

namespace {

// Characters a console font may lack, and a glyph of the same look it has instead
// (MIRROR: the other one mirrored left to right).
struct Substitute {
    uint16_t wanted, instead;
    bool mirror;
};
// Consulted only for a character whose own code point the font's table does not name, so a font
// that has the real glyph keeps it.
constexpr Substitute SUBSTITUTES[] = {
    {0x25BA, 0x25B6, false}, // black right-pointing pointer: triangle
    {0x25C4, 0x25C0, false}, // black left-pointing pointer: triangle
    {0x2310, 0x00AC, true},  // reversed not sign: the not sign mirrored
    {0x2219, 0x00B7, false}, // bullet operator: middle dot
};

bool read_file(const std::string &path, std::vector<uint8_t> &out) {
    gzFile f = gzopen(path.c_str(), "rb"); // reads plain files unchanged too
    if (!f) return false;
    uint8_t buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    gzclose(f);
    // gzread gives 0 at the end of the data and a negative number on an error, so a damaged file
    // is refused even though OUT already holds its first part.
    return n == 0;
}

// The top byte is widened before its shift: as a plain int, a byte of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t le32(const uint8_t *p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

// One code point of a PSF 2 table entry (UTF-8); false at the end of the data.
bool next_utf8(const std::vector<uint8_t> &d, size_t &i, uint32_t &cp) {
    uint8_t b = d[i++];
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload bits. For E2 96 BA, more is 2 and the mask 0x0F, so
    // cp goes 0x2, 0x96, 0x25BA.
    cp = more == 0 ? b : b & (0x3F >> more);
    for (int k = 0; k < more; k++) {
        if (i >= d.size()) return false;
        cp = cp << 6 | (d[i++] & 0x3F);
    }
    return true;
}

} // namespace

// FONT is written only after every check has passed, so a refused file leaves it as it was.
bool load_cp437_font(const std::string &path, Font8x8 &font, std::string &error) {
    std::vector<uint8_t> d;
    if (!read_file(path, d)) {
        error = "cannot read " + path;
        return false;
    }
    size_t glyph_at = 0, count = 0, height = 0, table_at = 0;
    bool psf2 = false, has_table = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        height = d[3];
        count = (d[2] & 0x01) ? 512 : 256;
        has_table = (d[2] & 0x06) != 0;
        glyph_at = 4;
        // The table follows the last glyph: with 256 glyphs of 8 bytes it starts at 4 + 2048 =
        // 2052.
        table_at = glyph_at + count * height;
    } else if (d.size() >= 32 && le32(&d[0]) == 0x864AB572u) {
        psf2 = true;
        // Version 2 states its header's length, so the glyphs are found through that field and not
        // at a fixed offset.
        glyph_at = le32(&d[8]);
        has_table = le32(&d[12]) & 1;
        count = le32(&d[16]);
        size_t bytes = le32(&d[20]);
        height = le32(&d[24]);
        // At 8 pixels wide a row is one byte, so a glyph must have as many bytes as rows; the
        // lookup below relies on that.
        if (le32(&d[28]) != 8 || bytes != height) {
            error = path + " is not 8 pixels wide";
            return false;
        }
        table_at = glyph_at + count * bytes;
    } else {
        error = path + " is not a PSF font";
        return false;
    }
    if (height != 8) {
        error = path + " is not 8 pixels high";
        return false;
    }
    // This bound also proves that all COUNT glyphs lie inside the data, which the glyph lookup
    // below needs since it does no check of its own.
    if (!has_table || table_at > d.size()) {
        error = path + " has no Unicode table";
        return false;
    }
    // code point -> glyph, the first glyph that names it
    std::map<uint32_t, size_t> glyph_of;
    size_t i = table_at;
    // The table has one entry per glyph, in glyph order. G moves on only at an entry's terminator,
    // so each code point read before it belongs to the same glyph.
    for (size_t g = 0; g < count && i < d.size();) {
        uint32_t cp;
        bool in_sequence = false;
        if (psf2) {
            uint8_t b = d[i];
            // 0xFF and 0xFE never occur in UTF-8, so they can be told from a character's first
            // byte.
            if (b == 0xFF) { i++; g++; continue; }
            if (b == 0xFE) { i++; in_sequence = true; }
            if (in_sequence) { // combining sequences name no single character
                while (i < d.size() && d[i] != 0xFF) i++;
                // The terminator is left unread, so that the next turn sees it and moves on to the
                // next glyph.
                continue;
            }
            // A character cut off by the end of the file ends the table; the mappings found so far
            // are still used.
            if (!next_utf8(d, i, cp)) break;
        } else {
            if (i + 1 >= d.size()) break;
            // Version 1 stores 16-bit little-endian units: the bytes BA 25 give 0x25BA.
            cp = uint32_t(d[i] | d[i + 1] << 8);
            i += 2;
            if (cp == 0xFFFF) { g++; continue; }
            if (cp == 0xFFFE) {
                while (i + 1 < d.size() && (d[i] | d[i + 1] << 8) != 0xFFFF) i += 2;
                continue;
            }
        }
        // emplace does not overwrite, which is what makes the first glyph win.
        glyph_of.emplace(cp, g);
    }
    auto glyph = [&](uint32_t cp) -> const uint8_t * {
        auto it = glyph_of.find(cp);
        return it == glyph_of.end() ? nullptr : &d[glyph_at + it->second * 8];
    };
    font.fill(0);
    // Character 0 is skipped and stays blank.
    for (int c = 1; c < 256; c++) {
        const uint8_t *g = glyph(CP437_UNICODE[c]);
        bool mirror = false;
        for (const Substitute &s : SUBSTITUTES)
            if (!g && s.wanted == CP437_UNICODE[c]) {
                g = glyph(s.instead);
                // Once a substitute is found, G is set and the remaining entries no longer apply,
                // so this flag belongs to the glyph in use.
                mirror = s.mirror;
            }
        if (!g) continue; // a character the font lacks stays blank
        for (int row = 0; row < 8; row++) {
            uint8_t bits = g[row];
            if (mirror) {
                // Bit k moves to bit 7 - k: a row of 0xFC becomes 0x3F.
                uint8_t m = 0;
                for (int k = 0; k < 8; k++)
                    if (bits & (1 << k)) m |= uint8_t(0x80 >> k);
                bits = m;
            }
            font[size_t(c) * 8 + row] = bits;
        }
    }
    return true;
}

const Font8x8 &rom_font() {
    // The initialiser runs on the first call only, so a later change of the setting has no effect
    // and a failed load is neither retried nor reported again.
    static Font8x8 font = [] {
        Font8x8 f{};
        std::string path = settings().font.empty() ? DEFAULT_FONT_FILE : settings().font, error;
        if (!load_cp437_font(path, f, error))
            fprintf(stderr, "simulated video ROM: %s; the 8 x 8 font stays blank\n", error.c_str());
        return f;
    }();
    return font;
}

} // namespace sim
