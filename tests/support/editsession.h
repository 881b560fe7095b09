// Test support for the edit commands, the key-string field and the key tests run
// in-process: a plan of actions on the physical keys carried out while the code under
// test waits for them, the status lines and the key cells (on top of editortest.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/codetables.h"
#include "editor/grid.h"
#include "editor/menus.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "platform/sim/bios.h"
#include "platform/sim/machine.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/progkbd_keys.h"
#include "screen/draw.h"
#include "tests/support/editortest.h"

namespace kbtest {

// The editor's screen (editor_screen): no edit made, no test running.
inline void start_editor(const KBCONFIG *cfg, const char *display = "vga") { editor_screen(cfg, display); }

// Thrown from the plan when the code under test still waits after the last action.
struct StillWaiting {
    std::string what;
};

// Keyboard actions on the physical keys (the PC keyboard's, the programmable
// keyboard's matrix keys and key lock), carried out one by one while the code under
// test runs: each when the program asks for a key or whether one is waiting, and no
// sooner than SPACING ms after the previous one. A probe runs at such a moment too,
// when the screen shows what the program shows while it waits. A program that keeps
// asking for two seconds after the last action ends the run with StillWaiting.
class KeyPlan {
public:
    explicit KeyPlan(unsigned spacing_ms = 20) : spacing(spacing_ms * sim::MS) {}
    ~KeyPlan() {
        if (listener) sim::remove_input_listener(listener);
    }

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

    // From now on the actions follow the program's questions.
    void start() {
        last = sim::now();
        listener = sim::add_input_listener([this] { asked(); });
    }
    bool used_up() const { return next == actions.size(); }

private:
    void asked() {
        uint64_t t = sim::now();
        if (t < last + spacing) return;
        if (next == actions.size()) {
            if (t > last + 2000 * sim::MS) throw StillWaiting{"the program still waits for keys after the plan"};
            return;
        }
        last = t;
        actions[next++]();
    }
    static int find(const std::string &key) {
        int k = sim::pckey_find(key);
        if (k < 0) ADD_FAILURE() << "no PC key " << key;
        return k;
    }
    KeyPlan &add(std::function<void()> fn) {
        actions.push_back(std::move(fn));
        return *this;
    }
    uint64_t spacing, last = 0;
    std::vector<std::function<void()>> actions;
    size_t next = 0;
    int listener = 0;
};

// Runs FN with the plan's actions; fails when the plan had to end it. (FN may return
// before the last actions, the releases of the key that ended it.)
inline void run_with(KeyPlan &plan, const std::function<void()> &fn) {
    plan.start();
    try {
        fn();
    } catch (const StillWaiting &w) {
        ADD_FAILURE() << w.what;
    }
}

// The command title line and the two status lines (trailing blanks dropped).
inline std::string title_line() { return read_line(0, Y1 - 26, 70); }
inline std::string upper_line() { return read_line(0, Y1 - 18, 70); }
inline std::string lower_line() { return read_line(0, Y1 - 10, 80); }

// Cell origins.
inline int key_x(int index) { return X1 + (index % KBCFG->COLS) * XOFF; }
inline int key_y(int index) { return Y1 + (index / KBCFG->COLS) * YOFF; }

// The pixels of key index I's cell (both corners included) ...
inline Area key_cell(int index) { return grab(key_x(index), key_y(index), key_x(index) + XOFF, key_y(index) + YOFF); }
// ... and without the border lines, which neighbouring cells share.
inline Area key_inside(int index) {
    return grab(key_x(index) + 1, key_y(index) + 1, key_x(index) + XOFF - 1, key_y(index) + YOFF - 1);
}

} // namespace kbtest
