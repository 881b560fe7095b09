// The 8 x 8 font of the simulated video ROM: code page 437, taken at start-up from
// one of the system's console fonts (a PSF file with a Unicode table) through the
// code page's Unicode mapping.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sim {

using Font8x8 = std::array<uint8_t, 256 * 8>; // 8 rows per character, bit 7 leftmost

// The font, loaded on first use from KBPROG_SIM_FONT or the default console font
// (DEFAULT_FONT_FILE). Without a readable 8 x 8 font every glyph is blank and a
// warning goes to stderr once.
const Font8x8 &rom_font();

// Loads an 8 x 8 PSF (version 1 or 2, gzip-compressed or not) into FONT as code
// page 437; false with a reason in ERROR when the file is no such font.
bool load_cp437_font(const std::string &path, Font8x8 &font, std::string &error);

constexpr const char *DEFAULT_FONT_FILE = "/usr/share/consolefonts/Uni2-VGA8.psf.gz";

// Code points of the 256 characters of code page 437.
extern const uint16_t CP437_UNICODE[256];

} // namespace sim
