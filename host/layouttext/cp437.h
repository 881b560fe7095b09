// Code page 437, the PC character set of every symbol and display text, as UTF-8: each
// byte 1..255 is the glyph the screen shows for it (sim::CP437_UNICODE), so the
// arrows 0x18..0x1B are "↑↓→←" and 0xC4 is "─".
#pragma once

#include <string>

namespace layouttext {

// BYTES (code page 437, no zero byte) as UTF-8.
std::string cp437_to_utf8(const std::string &bytes);

// UTF-8 TEXT as code page 437 bytes into *BYTES. Besides the glyphs, the control
// characters U+0001..U+001F and U+007F stand for their own bytes. False, with *WHY
// naming the first character that has no byte (or U+0000, or bad UTF-8), otherwise.
bool utf8_to_cp437(const std::string &text, std::string *bytes, std::string *why);

} // namespace layouttext
