// The DOS console and the text screen; see console.h.
#include "platform/sim/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/sim/bios.h"
#include "platform/sim/dos.h"
#include "platform/sim/machine.h"

namespace sim {
namespace {

constexpr uint8_t CH_BELL = 0x07;
constexpr uint8_t CH_BACKSPACE = 0x08;
constexpr uint8_t CH_TAB = 0x09;
constexpr uint8_t CH_LINE_FEED = 0x0A;
constexpr uint8_t CH_RETURN = 0x0D;
constexpr uint8_t CH_BLANK = 0x20;
constexpr int TAB_WIDTH = 8;

struct Cell {
    uint8_t ch = CH_BLANK, attr = TEXT_ATTR_NORMAL;
};

// The member defaults are the power-on state: reset() assigns a fresh TextScreen, which also drops
// the sink, so a new field needs a default that suits power-on.
struct TextScreen {
    Cell cells[TEXT_ROWS][TEXT_COLS];
    int row = 0, col = 0;
    bool shown = true;
    int bells = 0; // bell characters written since power-on (the speaker beeps)

    MirrorMode mode = MirrorMode::Plain;
    std::string *sink = nullptr;
    bool line_has_text = false; // plain: text written since the last line end
    int term_row = -1, term_col = -1; // terminal: where its cursor is (-1: not known)
    // Set once something was drawn in terminal mode, so power-off moves the cursor only on a
    // terminal that was drawn on.
    bool term_used = false;
};

TextScreen &S() {
    static TextScreen s;
    return s;
}

// DOS gives an extended key as two characters: 0, then the scan code (-1: none due).
int dos_pending_scan = -1;

// ---- the mirror ------------------------------------------------------------------------

void emit(const char *p, size_t n) {
    TextScreen &s = S();
    if (s.sink) s.sink->append(p, n);
    else fwrite(p, 1, n, stdout);
}

void emit(const char *p) { emit(p, strlen(p)); }

void flush_mirror() {
    if (!S().sink) fflush(stdout);
}

bool terminal_mirror() { return S().mode == MirrorMode::Terminal && S().shown; }

// Clears the flag after the newline, so calling it twice in a row, or after a line feed, adds no
// empty line.
void plain_end_line() {
    TextScreen &s = S();
    if (s.mode != MirrorMode::Plain || !s.line_has_text) return;
    emit("\n", 1);
    s.line_has_text = false;
}

// Leaves out the sequence when the terminal's cursor is already there, so a run of characters on
// one row goes out without escapes. Rows and columns count from 0 here and from 1 in the sequence:
// row 4, column 9 gives ESC [5;10H.
void terminal_move(int row, int col) {
    TextScreen &s = S();
    if (s.term_row == row && s.term_col == col) return;
    char buf[32];
    snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
    emit(buf);
    s.term_row = row;
    s.term_col = col;
}

// The terminal gets the screen's characters in plain ASCII; the PC character set's
// other glyphs show as '?'.
char terminal_glyph(uint8_t c) { return (c >= 0x20 && c < 0x7F) ? char(c) : c == 0 ? ' ' : '?'; }

void terminal_cell(int row, int col) {
    TextScreen &s = S();
    terminal_move(row, col);
    char g = terminal_glyph(s.cells[row][col].ch);
    emit(&g, 1);
    s.term_used = true;
    // After column 79 the position counts as unknown, so the next terminal_move() sends a full
    // sequence.
    s.term_col = col + 1 < TEXT_COLS ? col + 1 : -1; // the terminal's own wrap is not relied on
    if (s.term_col < 0) s.term_row = -1;
}

void terminal_repaint_rows(int top, int bottom) {
    TextScreen &s = S();
    for (int r = top; r <= bottom; r++) {
        terminal_move(r, 0);
        std::string text = text_row(r);
        for (char &c : text) c = terminal_glyph(uint8_t(c));
        emit(text.data(), text.size());
        // text_row() drops trailing blanks, so the rest of the line must be erased or the end of a
        // longer old row would stay visible.
        emit("\x1b[K");
        // The cursor now stands wherever the text ended; an unknown row is enough to make the next
        // terminal_move() send its sequence.
        s.term_row = -1;
    }
    s.term_used = true;
}

// ---- the screen ------------------------------------------------------------------------

void store_cursor() {
    TextScreen &s = S();
    // Row in the high byte, column in the low byte: row 2, column 5 is stored as 0x0205.
    set_bda_word(bda::CURSOR_POS, uint16_t(s.row << 8 | s.col));
}

void blank_cells(int top, int left, int bottom, int right, uint8_t attr) {
    for (int r = top; r <= bottom; r++)
        for (int c = left; c <= right; c++) S().cells[r][c] = Cell{CH_BLANK, attr};
}

void next_line() {
    TextScreen &s = S();
    if (s.row < TEXT_ROWS - 1) {
        s.row++;
        return;
    }
    // At the bottom the whole screen moves up a line (the new line keeps the
    // attribute of the cursor's cell, as the BIOS teletype does).
    uint8_t attr = s.cells[s.row][s.col < TEXT_COLS ? s.col : TEXT_COLS - 1].attr;
    // Rows 1 to 24 move to rows 0 to 23 in one block; source and destination overlap, hence
    // memmove.
    memmove(&s.cells[0][0], &s.cells[1][0], sizeof(Cell) * TEXT_COLS * (TEXT_ROWS - 1));
    blank_cells(TEXT_ROWS - 1, 0, TEXT_ROWS - 1, TEXT_COLS - 1, attr);
    if (terminal_mirror()) terminal_repaint_rows(0, TEXT_ROWS - 1);
}

// Changes the character and keeps the cell's attribute. It does not update the BIOS cursor word;
// text_put() does that once when it is done.
void put_visible(uint8_t c) {
    TextScreen &s = S();
    s.cells[s.row][s.col].ch = c;
    if (terminal_mirror()) terminal_cell(s.row, s.col);
    if (s.mode == MirrorMode::Plain) {
        char ch = char(c);
        emit(&ch, 1);
        s.line_has_text = true;
    }
    if (++s.col == TEXT_COLS) {
        s.col = 0;
        plain_end_line();
        next_line();
    }
}

void reset() {
    TextScreen &s = S();
    // Must come before the assignment below, which clears the mode and the open-line flag that
    // plain_end_line() tests.
    if (!s.sink) plain_end_line(); // a line left open on standard output by the run before
    s = TextScreen();
    // Otherwise the second half of an extended key from the run before would be the first
    // character read after power-on.
    dos_pending_scan = -1;
    s.mode = isatty(STDOUT_FILENO) && getenv("TERM") && strcmp(getenv("TERM"), "dumb") != 0 ? MirrorMode::Terminal
                                                                                             : MirrorMode::Plain;
    store_cursor();
}

void power_off_mirror() {
    TextScreen &s = S();
    if (s.mode == MirrorMode::Terminal && s.term_used) {
        char buf[24];
        // Row 26 is the line below the 25-row screen, so what the host prints next does not start
        // on top of it.
        snprintf(buf, sizeof buf, "\x1b[%d;1H", TEXT_ROWS + 1);
        emit(buf);
    }
    plain_end_line();
    flush_mirror();
}

} // namespace

void console_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    on_reset(reset);
    on_power_off(power_off_mirror);
}

// Sends nothing to a terminal mirror: its cursor catches up when the next character is drawn. The
// plain mirror ends an open line even if the position stays the same.
void text_set_cursor(int row, int col) {
    TextScreen &s = S();
    plain_end_line();
    s.row = row < 0 ? 0 : row >= TEXT_ROWS ? TEXT_ROWS - 1 : row;
    s.col = col < 0 ? 0 : col >= TEXT_COLS ? TEXT_COLS - 1 : col;
    store_cursor();
}

int text_bells() { return S().bells; }
int text_cursor_row() { return S().row; }
int text_cursor_col() { return S().col; }

void text_put(uint8_t c) {
    TextScreen &s = S();
    switch (c) {
    case CH_BELL:
        s.bells++;
        if (terminal_mirror()) emit("\a", 1);
        break;
    case CH_BACKSPACE:
        // Moves left without erasing, and stops at column 0 instead of going back to the row
        // above.
        if (s.col > 0) s.col--;
        break;
    case CH_TAB:
        // Writes at least one blank, so a tab at column 8 goes on to 16. From column 77 it fills
        // 77 to 79, wraps to column 0 and stops there, as 0 is a tab stop too.
        do put_visible(CH_BLANK);
        while (s.col % TAB_WIDTH != 0);
        break;
    case CH_LINE_FEED:
        if (s.mode == MirrorMode::Plain) {
            // Sent even when the line is empty, so blank lines survive in the log. Return prints
            // nothing, so CR LF gives a single newline.
            emit("\n", 1);
            s.line_has_text = false;
        }
        // The column stays as it is; going to the start of the line takes a return as well.
        next_line();
        break;
    case CH_RETURN: s.col = 0; break;
    default: put_visible(c); break;
    }
    store_cursor();
}

void text_write(const char *p, size_t n) {
    for (size_t i = 0; i < n; i++) text_put(uint8_t(p[i]));
    flush_mirror();
}

// Leaves the cursor where it is; a caller that clears the screen has to home it separately.
void text_scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right) {
    TextScreen &s = S();
    if (top < 0) top = 0;
    if (left < 0) left = 0;
    if (bottom >= TEXT_ROWS) bottom = TEXT_ROWS - 1;
    if (right >= TEXT_COLS) right = TEXT_COLS - 1;
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    // Copies from the top down, so a row is read before it is overwritten. With 3 lines on the
    // full screen, rows 3 to 24 go to 0 to 21 and rows 22 to 24 are blanked below. When lines
    // equals the height the loop does not run.
    for (int r = top; r + lines <= bottom; r++)
        memmove(&s.cells[r][left], &s.cells[r + lines][left], sizeof(Cell) * size_t(right - left + 1));
    blank_cells(bottom - lines + 1, left, bottom, right, attr);
    bool whole = lines == height && top == 0 && left == 0 && bottom == TEXT_ROWS - 1 && right == TEXT_COLS - 1;
    if (whole) plain_end_line();
    if (terminal_mirror()) {
        if (whole) {
            emit("\x1b[H\x1b[2J");
            // ESC [H has put the cursor in the top left corner and the erase does not move it, so
            // the position is known.
            s.term_row = s.term_col = 0;
            s.term_used = true;
        } else {
            terminal_repaint_rows(top, bottom);
        }
    }
    flush_mirror();
}

static bool on_screen(int row, int col) { return row >= 0 && row < TEXT_ROWS && col >= 0 && col < TEXT_COLS; }

uint8_t text_char(int row, int col) { return on_screen(row, col) ? S().cells[row][col].ch : CH_BLANK; }
uint8_t text_attr(int row, int col) { return on_screen(row, col) ? S().cells[row][col].attr : TEXT_ATTR_NORMAL; }

std::string text_row(int row) {
    std::string text;
    if (!on_screen(row, 0)) return text;
    for (int c = 0; c < TEXT_COLS; c++) text += char(S().cells[row][c].ch);
    size_t end = text.find_last_not_of(char(CH_BLANK));
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

void text_set_shown(bool shown) {
    TextScreen &s = S();
    bool was = s.shown;
    s.shown = shown;
    // Cells written while hidden were stored but not drawn, so the whole screen is painted again.
    if (shown && !was && s.mode == MirrorMode::Terminal) terminal_repaint_rows(0, TEXT_ROWS - 1);
}

// The sink is not owned: the string must live until another mirror is set or the next power-on has
// dropped it. The terminal position is forgotten because the new target's cursor may be elsewhere.
void text_set_mirror(MirrorMode mode, std::string *sink) {
    TextScreen &s = S();
    s.mode = mode;
    s.sink = sink;
    s.line_has_text = false;
    s.term_row = s.term_col = -1;
}

MirrorMode text_mirror_mode() { return S().mode; }

void console_write(const char *s, size_t n) { text_write(s, n); }

} // namespace sim

// ---- pc.h: the DOS console and the BIOS text functions ----------------------------------

INT16 DOS_KBHIT(void) {
    sim::spend_call();
    // The scan code still due from DOS_GETCH() counts as a waiting key, though the BIOS buffer may
    // be empty.
    if (sim::dos_pending_scan >= 0) return -1;
    sim::regs().ax = sim::bios::KBD_EXT_PEEK << 8;
    sim::software_interrupt(sim::bios::INT_KBD_SERVICE);
    return sim::regs().zero ? 0 : -1;
}

UINT8 DOS_GETCH(void) {
    sim::spend_call();
    if (sim::dos_pending_scan >= 0) {
        UINT8 scan = UINT8(sim::dos_pending_scan);
        sim::dos_pending_scan = -1;
        return scan;
    }
    sim::regs().ax = sim::bios::KBD_EXT_READ << 8;
    sim::software_interrupt(sim::bios::INT_KBD_SERVICE);
    UINT16 word = sim::regs().ax;
    UINT8 low = UINT8(word), high = UINT8(word >> 8);
    // Low byte 0, or 0xE0 (gray key) / 0xF0 (the BIOS's Alt fill-in) with a scan code.
    if (low == 0 || ((low == 0xE0 || low == 0xF0) && high != 0)) {
        // F1 (0x3B00) returns 0 now and 0x3B on the next call; Home (0x47E0) gives 0, then 0x47. A
        // character 0xE0 typed with Alt+keypad has a high byte of 0 and is returned as itself. The
        // Break word 0x0000 leaves 0 pending, which is why -1 means none.
        sim::dos_pending_scan = high;
        return 0;
    }
    return low;
}

// Standard output in text mode: each '\n' goes out as CR LF, as on DOS.
void DOS_PUTS(const char *S) {
    sim::spend_call();
    while (*S) {
        size_t n = strcspn(S, "\n");
        if (n) sim::console_write(S, n);
        S += n;
        if (*S == '\n') {
            // The return is needed because a line feed alone keeps the column on the text screen.
            sim::console_write("\r\n", 2);
            S++;
        }
    }
}

void BIOS_SET_CURSOR(UINT8 ROW, UINT8 COL) {
    sim::spend_call();
    sim::text_set_cursor(ROW, COL);
}

void BIOS_CLEAR_TEXT(void) {
    sim::spend_call();
    sim::text_scroll_up(0, sim::TEXT_ATTR_NORMAL, 0, 0, sim::TEXT_ROWS - 1, sim::TEXT_COLS - 1);
    sim::text_set_cursor(0, 0);
}
