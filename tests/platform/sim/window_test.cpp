// The host window's keys and its staying shut where no window is wanted.
#include <SDL.h>

#include <set>
#include <string>

#include "platform/pc.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/window.h"
#include "screen/draw.h"
#include "tests/support/displaytest.h"

namespace {

// Walks the whole host scancode range to check the table of key names from both sides: a name it
// gives must exist on the PC keyboard, and together the names must cover that keyboard. A few
// sample keys then pin down which name belongs to which place, and a last test boots a display
// without asking for a window and checks that none opens.
TEST(WindowKeys, EveryMappedHostKeyIsAKeyOfThePcKeyboard) {
    std::set<std::string> mapped;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++) {
        std::string name = sim::window_key_name(sc);
        if (name.empty()) continue;
        mapped.insert(name);
        EXPECT_GE(sim::pckey_find(name), 0) << name;
    }
    // The set keeps a name once even if two scancodes share it, so this compares distinct names
    // with the key count.
    EXPECT_EQ(int(mapped.size()), sim::pckey_count()); // and every PC key has its host key
}

TEST(WindowKeys, HostKeysTypeTheKeysOfTheirPlace) {
    const std::pair<SDL_Scancode, const char *> cases[] = {
        {SDL_SCANCODE_A, "A"},          {SDL_SCANCODE_RETURN, "Enter"},  {SDL_SCANCODE_KP_ENTER, "KPEnter"},
        {SDL_SCANCODE_RALT, "RAlt"},    {SDL_SCANCODE_GRAVE, "Backquote"}, {SDL_SCANCODE_NONUSBACKSLASH, "Key102"},
        {SDL_SCANCODE_PRINTSCREEN, "PrtSc"}, {SDL_SCANCODE_F12, "F12"},  {SDL_SCANCODE_LGUI, ""},
    };
    // A host key without a place, such as SDL_SCANCODE_LGUI, must give an empty string;
    // EXPECT_STREQ would reject a null pointer.
    for (auto &[sc, name] : cases) EXPECT_STREQ(sim::window_key_name(sc), name);
}

// Whether a window can be opened: a display named, or a video driver asked for; and
// SDL's own headless drivers count only when asked for.
TEST(WindowMissing, ADisplayOrADriverAskedFor) {
    const struct {
        const char *display, *wayland, *asked, *started;
        bool missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, true},
        {":0", nullptr, nullptr, nullptr, false},
        {nullptr, "wayland-0", nullptr, nullptr, false},
        {nullptr, nullptr, "kmsdrm", nullptr, false},     // a console's driver, asked for
        {":0", nullptr, nullptr, "x11", false},
        {":9", nullptr, nullptr, "offscreen", true},      // no server behind DISPLAY
        {":9", nullptr, nullptr, "dummy", true},
        {nullptr, nullptr, "offscreen", "offscreen", false},
        {nullptr, nullptr, "x11,Dummy", "dummy", false},
        {nullptr, nullptr, "kmsdrm", "offscreen", true},
    };
    for (const auto &c : cases) {
        std::string why = sim::window_missing(c.display, c.wayland, c.asked, c.started);
        EXPECT_EQ(!why.empty(), c.missing) << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-")
                                           << " " << (c.asked ? c.asked : "-") << " " << (c.started ? c.started : "-")
                                           << ": " << why;
        if (c.started && c.missing) {
            EXPECT_NE(why.find(c.started), std::string::npos) << why;
        }
    }
    EXPECT_EQ(sim::window_missing_line("kbprog78c", "why"),
              "kbprog78c: no window for the editor: why (without a display: -PROGRAM=FILE programs the keyboard, "
              "KBPROG_SIM_SCRIPT=FILE runs the editor from an input script)\n");
}

class NoWindow : public kbtest::DisplayTest {};

TEST_F(NoWindow, ARunThatDidNotAskForAWindowStaysHeadless) {
    kbtest::boot_display("vga");
    ASSERT_EQ(INIT_GRAPH(), 0);
    PAUSE_MS(100); // several frames
    EXPECT_FALSE(sim::window_open());
}

} // namespace
