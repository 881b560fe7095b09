// Test support for the menus, the input fields and the file commands: the editor's
// screen as the start screen leaves it, keys fed to the BIOS keyboard buffer while
// the program waits for them, and the text a bar on the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/editor.h"
#include "app/main.h"
#include "editor/grid.h"
#include "editor/menus.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "platform/sim/bios.h"
#include "platform/sim/romfont.h"
#include "screen/draw.h"
#include "tests/support/displaytest.h"

namespace kbtest {

// ---- keystroke words -----------------------------------------------------------------
constexpr uint16_t K_ENTER = 0x1C0D, K_ESC = 0x011B, K_BACKSPACE = 0x0E08, K_TAB = 0x0F09;
constexpr uint16_t K_UP = 0x4800, K_DOWN = 0x5000, K_LEFT = 0x4B00, K_RIGHT = 0x4D00;
constexpr uint16_t K_HOME = 0x4700, K_END = 0x4F00;
constexpr uint16_t GREY = 0x00E0; // the grey cursor block's character byte
constexpr uint16_t K_ALT_C = 0x2E00, K_ALT_E = 0x1200, K_ALT_F = 0x2100, K_ALT_K = 0x2500;
constexpr uint16_t K_ALT_L = 0x2600, K_ALT_N = 0x3100, K_ALT_O = 0x1800, K_ALT_P = 0x1900;
constexpr uint16_t K_ALT_S = 0x1F00, K_ALT_T = 0x1400, K_ALT_U = 0x1600, K_ALT_X = 0x2D00;
constexpr uint16_t K_ALT_Y = 0x1500, K_ALT_Z = 0x2C00, K_F1 = 0x3B00;

// A typed character as a keystroke word (the scan code does not matter to the
// program's text reads).
inline uint16_t ch(char c) { return uint16_t(uint8_t(c)); }

struct KeysUsedUp : std::runtime_error {
    KeysUsedUp() : std::runtime_error("the program waits for more keys than the test gave") {}
};

// Feeds keystroke words one at a time, each when the program asks for a key and the
// buffer is empty; a probe runs at that point instead (the program is waiting, the
// screen shows what it shows then). Once everything is fed, a program that keeps
// asking ends the test with KeysUsedUp rather than spinning for ever.
class KeyFeed {
public:
    struct Item {
        uint16_t word;
        std::function<void()> probe;
    };
    KeyFeed() {
        id_ = sim::add_input_listener([this] { asked(); });
    }
    ~KeyFeed() { sim::remove_input_listener(id_); }
    KeyFeed &keys(std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) items_.push_back({w, nullptr});
        return *this;
    }
    KeyFeed &text(const std::string &s) {
        for (char c : s) items_.push_back({ch(c), nullptr});
        return *this;
    }
    KeyFeed &probe(std::function<void()> fn) {
        items_.push_back({0, std::move(fn)});
        return *this;
    }
    bool used_up() const { return items_.empty(); }

private:
    void asked() {
        if (sim::kbd_buffer_count() > 0) return;
        while (!items_.empty() && items_.front().probe) {
            auto fn = std::move(items_.front().probe);
            items_.pop_front();
            fn();
        }
        if (items_.empty()) {
            if (++idle_ > IDLE_LIMIT) throw KeysUsedUp();
            return;
        }
        idle_ = 0;
        sim::kbd_buffer_store(items_.front().word);
        items_.pop_front();
    }
    static constexpr int IDLE_LIMIT = 20000;
    std::deque<Item> items_;
    int id_ = 0;
    int idle_ = 0;
};

// ---- the editor's screen ------------------------------------------------------------------

// The first screen: graphics on DISPLAY, geometry of CFG, the default symbols, "US"
// and the grid. The program's own steps: the start state, the options of an empty
// command line, graphics and the first screen (no code file in the scratch
// directory: the default symbols).
inline void first_screen(const KBCONFIG *cfg, const char *display) {
    boot_display(display, cfg);
    READ_OPTIONS(0, nullptr);
    ASSERT_EQ(INIT_GRAPH(), 0);
    FIRST_SCREEN();
}

// The screen as the start screen leaves it: the first screen, then the menu bar, the
// cursor on key number 1, nothing open (the program's EDITOR_SCREEN).
inline void editor_screen(const KBCONFIG *cfg, const char *display) {
    first_screen(cfg, display);
    EDITOR_SCREEN();
}

inline bool on_hercules() { return GRAPHDEVICE == HERCMONO; }
inline int lit() { return on_hercules() ? 1 : 15; }
inline int screen_w() { return on_hercules() ? 720 : 640; }
inline int screen_h() { return on_hercules() ? 348 : 480; }
inline Area screen() { return whole_screen(screen_w(), screen_h()); }

// The cell of column COL, row ROW, both corners included.
inline Area cell(int col, int row) {
    int x = X1 + col * XOFF, y = Y1 + row * YOFF;
    return grab(x, y, x + XOFF, y + YOFF);
}

// A cell area with every pixel inverted, as the highlight shows it.
inline Area inverted(Area a) {
    for (int &v : a.values) v = (on_hercules() ? 1 : 15) - v;
    return a;
}

// The characters of the text line at (X, Y), N character places from X: each place
// read as the glyph whose lit pixels are exactly the pixels of the drawing colour
// there; a place without a match reads '?', an empty one ' '.
inline std::string read_text(int x, int y, int n) {
    const sim::Font8x8 &f = sim::rom_font();
    std::string out;
    for (int i = 0; i < n; i++) {
        uint8_t rows[8] = {};
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++)
                if (pixel(x + 8 * i + c, y + r) == lit()) rows[r] |= uint8_t(0x80 >> c);
        char found = '?';
        for (int g = 0x20; g < 0x7F && found == '?'; g++) {
            bool same = true;
            for (int r = 0; r < 8 && same; r++) same = f[size_t(g) * 8 + r] == rows[r];
            if (same) found = char(g);
        }
        out += found;
    }
    return out;
}

// The same with the blanks at the end dropped.
inline std::string read_line(int x, int y, int n = 79) {
    std::string s = read_text(x, y, n);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// How many character places from X the bar at (X, Y) is painted in colour BAR: the
// places up to the first whose top left pixel is not BAR nor lit.
inline int bar_length(int x, int y, int bar) {
    int n = 0;
    while (x + 8 * n < screen_w()) {
        bool any_bar = false;
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++)
                if (pixel(x + 8 * n + c, y + r) == bar) any_bar = true;
        if (!any_bar) break;
        n++;
    }
    return n;
}

// A test on the editor's screen, the display variable removed afterwards.
class EditorTest : public DisplayTest {};

} // namespace kbtest
