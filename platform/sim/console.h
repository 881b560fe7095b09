// The DOS console and the 80 x 25 text screen behind it.
//
// The text screen holds characters and attributes and the BIOS cursor (page 0); the
// DOS console writes to it as teletype output (CR, LF, backspace, bell, tab,
// wrapping, scrolling). The video BIOS calls the text_* procedures for its text
// mode functions. Everything shown is mirrored to the host's standard output:
//  - Terminal (stdout is a terminal that positions its cursor): ANSI escape
//    sequences put each character where the screen has it.
//  - Plain (anything else: a pipe, a log): the text as written, no escape
//    sequences; a cursor move or a clear ends the current line if it has text, a
//    wrap at column 80 ends it too, and the bell is not printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

constexpr int TEXT_COLS = 80;
constexpr int TEXT_ROWS = 25;
constexpr uint8_t TEXT_ATTR_NORMAL = 0x07; // light grey on black

void console_install(); // registers the reset and power-off hooks (once)

// ---- the text screen ---------------------------------------------------------------
void text_set_cursor(int row, int col);       // clamped to the screen; also 0040:0050
int text_cursor_row();
int text_bells();                             // bell characters written since power-on
int text_cursor_col();
void text_put(uint8_t c);                     // teletype output of one character
void text_write(const char *s, size_t n);
// Interrupt 0x10 AH=06h: scrolls the window (top, left)..(bottom, right) up by lines,
// filling with blanks of attribute attr; lines 0 (or more than the window has)
// blanks the whole window.
void text_scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right);
uint8_t text_char(int row, int col);
uint8_t text_attr(int row, int col);
std::string text_row(int row);                // the row's characters, trailing blanks dropped
// False while a graphics mode is shown: the terminal mirror then draws nothing.
void text_set_shown(bool shown);

// ---- the mirror ------------------------------------------------------------------------
enum class MirrorMode { Plain, Terminal };
// Chooses the mirror and where it goes: sink nullptr is the host's standard output.
// Power-on goes back to standard output, Terminal when it is a terminal.
void text_set_mirror(MirrorMode mode, std::string *sink = nullptr);
MirrorMode text_mirror_mode();

} // namespace sim
