// The host window's view of the program; see window.h.
#include "host/entry/window.h"

#include <cstring>

#include "app/editor.h"
#include "app/main.h"
#include "editor/help.h"
#include "editor/menus.h"
#include "model/config.h"
#include "model/layout.h"
#include "platform/sim/bios.h"

namespace host {
namespace {

// Whether TEXT is whole UTF-8 (no overlong forms checked: only for showing it).
bool utf8(const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        // The lead byte's top bits give the number of continuation bytes: 0xE2 >> 4 is 14, so 2
        // more follow. A stray continuation byte such as 0x80 fits no pattern and gives -1.
        int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (more < 0 || (more > 0 && i + more >= text.size())) return false;
        for (int k = 1; k <= more; k++)
            if (((unsigned char)text[i + k] >> 6) != 2) return false;
        i += more + 1;
    }
    return true;
}

std::string shown_name(const char *name, size_t size) {
    // strnlen stops at the array's end, so a name that fills it without a zero byte is not read
    // past.
    std::string text(name, strnlen(name, size));
    if (text.empty()) return "(no file)";
    bool whole = utf8(text);
    for (char &c : text) {
        unsigned char u = (unsigned char)c;
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && !whole)) c = '?';
    }
    return text;
}

} // namespace

std::string program_name() { return KBCFG ? KBCFG->PROGRAM : "kbprog"; }

std::string window_title() {
    return program_name() + " \u2014 " + shown_name(FILENAME, sizeof FILENAME) + (HAS_EDIT ? " *" : "");
}

bool window_close() {
    if (!IN_COMMAND_WAIT || !HAS_EDIT || sim::kbd_buffer_count() != 0) return false;
    // Order matters with the help screen up: the first ALT-X is spent on closing it, and the one
    // stored below is then read as the command.
    if (HELP_SHOWN && !sim::kbd_buffer_store(KEY_ALT_X)) return false;
    return sim::kbd_buffer_store(KEY_ALT_X);
}

sim::WindowProgram window_program() {
    // Name and title go over as functions, not strings, because their results change with KBCFG,
    // FILENAME and HAS_EDIT.
    sim::WindowProgram p;
    p.name = program_name;
    p.title = window_title;
    p.close = window_close;
    p.no_display_status = EXIT_NO_GRAPHICS;
    return p;
}

} // namespace host
