// Test support for the edit commands, the key-string field and the key tests run
// in-process: the editor's screen as its start-up leaves it, a plan of keyboard
// actions carried out in machine time while the code under test waits for keys, and
// the text the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/codetables.h"
#include "editor/draw.h"
#include "editor/grid.h"
#include "editor/menus.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "platform/sim/machine.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/progkbd_keys.h"
#include "platform/sim/romfont.h"
#include "tests/editor/displaytest.h"

namespace kbtest {

// The editor's screen: graphics on DISPLAY, geometry, the default symbols, "US", the
// grid and the cursor on key number 1.
inline void start_editor(const KBCONFIG *cfg, const char *display = "vga") {
    boot_display(display, cfg);
    ASSERT_EQ(INIT_GRAPH(), 0);
    SET_GEOMETRY();
    DEFAULT_SYMBOLS();
    strcpy(KBTYPE_STR, "US");
    GFX_SETCOLOR(15);
    GFX_SETBKCOLOR(1);
    GFX_CLEARDEVICE();
    INIT_MENUS();
    ST_MOUSE();
    TESTFLAG = 0;
    HAS_EDIT = 0;
    MATRIX(X1, Y1, X2, Y2, 0x1F, XOFF, YOFF);
}

// Thrown from the watchdog when the code under test still waits after the plan.
struct StillWaiting {
    std::string what;
};

// Keyboard actions one after another, SPACING ms of machine time apart, carried out
// while the code under test runs (start, then call it). A watchdog ends a run that
// still waits for keys two seconds after the last action.
class KeyPlan {
public:
    explicit KeyPlan(unsigned spacing_ms = 60) : spacing(spacing_ms) {}

    KeyPlan &down(const std::string &key) { return add([k = find(key)] { sim::pckeyboard_press(k); }); }
    KeyPlan &up(const std::string &key) { return add([k = find(key)] { sim::pckeyboard_release(k); }); }
    KeyPlan &press(const std::string &key) { return down(key).up(key); }
    // KEY pressed while MOD is held.
    KeyPlan &with(const std::string &mod, const std::string &key) { return down(mod).press(key).up(mod); }
    // Each character typed on the US keyboard.
    KeyPlan &type(const std::string &text) {
        for (char c : text) {
            int k;
            bool shift;
            if (!sim::pckey_for_char(c, &k, &shift)) {
                ADD_FAILURE() << "no key types '" << c << "'";
                continue;
            }
            if (shift) down("LShift");
            add([k] { sim::pckeyboard_press(k); });
            add([k] { sim::pckeyboard_release(k); });
            if (shift) up("LShift");
        }
        return *this;
    }
    // Key number N of the programmable keyboard pressed and let go.
    KeyPlan &matrix(int number) {
        uint8_t m = uint8_t(KBCFG->MATRIXTBL[number - 1]);
        add([m] { sim::progkbd_matrix_down(m); });
        return add([m] { sim::progkbd_matrix_up(m); });
    }
    KeyPlan &lock(int position) { return add([position] { sim::progkbd_turn_lock(uint8_t(position)); }); }
    KeyPlan &call(std::function<void()> fn) { return add(std::move(fn)); }
    KeyPlan &pause() { return add([] {}); }

    // Schedules every action from now on, and the watchdog.
    void start() {
        uint64_t t = sim::now();
        for (auto &a : actions) {
            t += spacing * sim::MS;
            sim::schedule(t, a);
        }
        sim::schedule(t + 2000 * sim::MS, [] { throw StillWaiting{"still waiting for keys after the plan"}; });
    }

private:
    static int find(const std::string &key) {
        int k = sim::pckey_find(key);
        if (k < 0) ADD_FAILURE() << "no PC key " << key;
        return k;
    }
    KeyPlan &add(std::function<void()> fn) {
        actions.push_back(std::move(fn));
        return *this;
    }
    uint64_t spacing;
    std::vector<std::function<void()>> actions;
};

// Runs FN with the plan's actions; fails when the watchdog had to end it.
inline void run_with(KeyPlan &plan, const std::function<void()> &fn) {
    plan.start();
    try {
        fn();
    } catch (const StillWaiting &w) {
        ADD_FAILURE() << w.what;
    }
}

// The characters drawn at (X, Y) in the 8 x 8 font in colour LIT, one per 8-pixel
// cell, COUNT cells; a cell that shows no glyph of the font exactly reads '?', an
// empty one ' '.
inline std::string read_text(int x, int y, int count, int lit = 15) {
    const sim::Font8x8 &f = sim::rom_font();
    std::string out;
    for (int i = 0; i < count; i++) {
        uint8_t rows[8];
        for (int r = 0; r < 8; r++) {
            rows[r] = 0;
            for (int c = 0; c < 8; c++)
                if (pixel(x + 8 * i + c, y + r) == lit) rows[r] |= uint8_t(0x80 >> c);
        }
        char found = '?';
        for (int ch = 0x20; ch < 0x7F; ch++)
            if (memcmp(&f[size_t(ch) * 8], rows, 8) == 0) {
                found = char(ch);
                break;
            }
        out += found;
    }
    return out;
}

// A status line's text (70 cells, trailing blanks dropped).
inline std::string line_text(int y, int cells = 70) {
    std::string s = read_text(0, y, cells);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline std::string title_line() { return line_text(Y1 - 26); }
inline std::string upper_line() { return line_text(Y1 - 18); }
inline std::string lower_line() { return line_text(Y1 - 10, 80); }

// Cell origins.
inline int key_x(int index) { return X1 + (index % KBCFG->COLS) * XOFF; }
inline int key_y(int index) { return Y1 + (index / KBCFG->COLS) * YOFF; }

// The pixels of key index I's cell (both corners included).
inline Area key_cell(int index) { return grab(key_x(index), key_y(index), key_x(index) + XOFF, key_y(index) + YOFF); }
// The same without the border lines, which neighbouring cells share.
inline Area key_inside(int index) {
    return grab(key_x(index) + 1, key_y(index) + 1, key_x(index) + XOFF - 1, key_y(index) + YOFF - 1);
}

} // namespace kbtest
