// The host window; see window.h.
#include "platform/sim/window.h"

#include <SDL.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/sim/bios.h"
#include "platform/sim/machine.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/screen.h"
#include "platform/sim/script.h"
#include "platform/sim/wallclock.h"

namespace sim {
namespace {

// Host keys and the PC keyboard's keys they are.
struct KeyName {
    SDL_Scancode sdl;
    const char *pc;
};
// Looked up by linear search in window_key_name, where the first match wins. Two host keys may
// share one PC key, as SDL_SCANCODE_BACKSLASH and SDL_SCANCODE_NONUSHASH both give Backslash.
constexpr KeyName KEYS[] = {
    {SDL_SCANCODE_A, "A"}, {SDL_SCANCODE_B, "B"}, {SDL_SCANCODE_C, "C"}, {SDL_SCANCODE_D, "D"},
    {SDL_SCANCODE_E, "E"}, {SDL_SCANCODE_F, "F"}, {SDL_SCANCODE_G, "G"}, {SDL_SCANCODE_H, "H"},
    {SDL_SCANCODE_I, "I"}, {SDL_SCANCODE_J, "J"}, {SDL_SCANCODE_K, "K"}, {SDL_SCANCODE_L, "L"},
    {SDL_SCANCODE_M, "M"}, {SDL_SCANCODE_N, "N"}, {SDL_SCANCODE_O, "O"}, {SDL_SCANCODE_P, "P"},
    {SDL_SCANCODE_Q, "Q"}, {SDL_SCANCODE_R, "R"}, {SDL_SCANCODE_S, "S"}, {SDL_SCANCODE_T, "T"},
    {SDL_SCANCODE_U, "U"}, {SDL_SCANCODE_V, "V"}, {SDL_SCANCODE_W, "W"}, {SDL_SCANCODE_X, "X"},
    {SDL_SCANCODE_Y, "Y"}, {SDL_SCANCODE_Z, "Z"},
    {SDL_SCANCODE_1, "1"}, {SDL_SCANCODE_2, "2"}, {SDL_SCANCODE_3, "3"}, {SDL_SCANCODE_4, "4"},
    {SDL_SCANCODE_5, "5"}, {SDL_SCANCODE_6, "6"}, {SDL_SCANCODE_7, "7"}, {SDL_SCANCODE_8, "8"},
    {SDL_SCANCODE_9, "9"}, {SDL_SCANCODE_0, "0"},
    {SDL_SCANCODE_F1, "F1"}, {SDL_SCANCODE_F2, "F2"}, {SDL_SCANCODE_F3, "F3"}, {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"}, {SDL_SCANCODE_F6, "F6"}, {SDL_SCANCODE_F7, "F7"}, {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"}, {SDL_SCANCODE_F10, "F10"}, {SDL_SCANCODE_F11, "F11"}, {SDL_SCANCODE_F12, "F12"},
    {SDL_SCANCODE_ESCAPE, "Esc"}, {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"}, {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_LSHIFT, "LShift"}, {SDL_SCANCODE_RSHIFT, "RShift"}, {SDL_SCANCODE_LCTRL, "LCtrl"},
    {SDL_SCANCODE_RCTRL, "RCtrl"}, {SDL_SCANCODE_LALT, "LAlt"}, {SDL_SCANCODE_RALT, "RAlt"},
    {SDL_SCANCODE_CAPSLOCK, "CapsLock"}, {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
    {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"}, {SDL_SCANCODE_PRINTSCREEN, "PrtSc"}, {SDL_SCANCODE_PAUSE, "Pause"},
    {SDL_SCANCODE_INSERT, "Ins"}, {SDL_SCANCODE_DELETE, "Del"}, {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_END, "End"}, {SDL_SCANCODE_PAGEUP, "PgUp"}, {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_UP, "Up"}, {SDL_SCANCODE_DOWN, "Down"}, {SDL_SCANCODE_LEFT, "Left"}, {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_KP_0, "KP0"}, {SDL_SCANCODE_KP_1, "KP1"}, {SDL_SCANCODE_KP_2, "KP2"}, {SDL_SCANCODE_KP_3, "KP3"},
    {SDL_SCANCODE_KP_4, "KP4"}, {SDL_SCANCODE_KP_5, "KP5"}, {SDL_SCANCODE_KP_6, "KP6"}, {SDL_SCANCODE_KP_7, "KP7"},
    {SDL_SCANCODE_KP_8, "KP8"}, {SDL_SCANCODE_KP_9, "KP9"}, {SDL_SCANCODE_KP_PERIOD, "KPDot"},
    {SDL_SCANCODE_KP_ENTER, "KPEnter"}, {SDL_SCANCODE_KP_DIVIDE, "KPSlash"}, {SDL_SCANCODE_KP_MULTIPLY, "KPStar"},
    {SDL_SCANCODE_KP_MINUS, "KPMinus"}, {SDL_SCANCODE_KP_PLUS, "KPPlus"},
    {SDL_SCANCODE_MINUS, "Minus"}, {SDL_SCANCODE_EQUALS, "Equals"}, {SDL_SCANCODE_LEFTBRACKET, "LBracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "RBracket"}, {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"}, {SDL_SCANCODE_APOSTROPHE, "Quote"}, {SDL_SCANCODE_GRAVE, "Backquote"},
    {SDL_SCANCODE_COMMA, "Comma"}, {SDL_SCANCODE_PERIOD, "Period"}, {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_NONUSBACKSLASH, "Key102"}, {SDL_SCANCODE_NONUSHASH, "Backslash"},
};

constexpr int64_t PUMP_INTERVAL_NS = 4 * 1000000ll; // host events looked at when asked
// Shortest wall time between two redraws for a changed picture. Frames of 60 Hz come about 16.7 ms
// apart, so each may draw; at 70 Hz they come about 14.3 ms apart, so a picture that keeps
// changing is drawn on about every second one.
constexpr int64_t PRESENT_INTERVAL_NS = 15 * 1000000ll;
constexpr uint64_t IDLE_POLL_NS = 1 * MS;           // machine time of one poll that finds no key

struct Window {
    bool enabled = false;
    WindowProgram program;
    std::string title;   // as set on the window
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    // Size of the current texture in simulated pixels, not of the scaled window; present compares
    // it with the screen to notice a mode change.
    int width = 0, height = 0;
    int64_t last_pump = 0, last_present = 0;
    uint64_t shown_generation = ~0ull; // of the picture in the window
};

Window &W() {
    static Window w;
    return w;
}

// The largest integer scale at which WIDTH x HEIGHT fits the desktop.
int fitting_scale(int width, int height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // Integer division rounds down, after 40 rows are taken off the usable height. For 640 x 480
    // on a usable 1920 x 1040 this is min(3, 1000 / 480 = 2) = 2. A desktop too small for even one
    // copy would give 0 or less, hence the floor of 1 below.
    int scale = std::min(usable.w / width, (usable.h - 40) / height);
    return scale < 1 ? 1 : scale;
}

// Replaces the texture by one of the new size and fits the window to it; needs the window and
// renderer to exist. Called at opening and again whenever the simulated screen changes size.
bool make_texture(int width, int height) {
    Window &w = W();
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
    w.width = width;
    w.height = height;
    int scale = fitting_scale(width, height);
    SDL_SetWindowSize(w.window, width * scale, height * scale);
    // Drawing is in simulated pixels from here on, so present can copy the texture without working
    // out the scale itself.
    SDL_RenderSetLogicalSize(w.renderer, width, height);
    SDL_RenderSetIntegerScale(w.renderer, SDL_TRUE);
    return w.texture != nullptr;
}

// Declared ahead because open registers it as the input listener.
void keyboard_asked();

// As the machine being switched off: nothing of the program runs any more.
[[noreturn]] void switch_off(int status = 0) {
    power_off();
    SDL_Quit();
    fflush(stdout);
    std::_Exit(status);
}

std::string program_name() { return W().program.name ? W().program.name() : "kbprog"; }

// No window, so nobody can type: the line, and the end.
[[noreturn]] void no_window(const std::string &why) {
    fputs(window_missing_line(program_name(), why).c_str(), stderr);
    switch_off(W().program.no_display_status);
}

bool same_word(const char *a, const char *b) { return SDL_strcasecmp(a, b) == 0; }

std::string title_now() {
    const WindowProgram &p = W().program;
    return p.title ? p.title() : program_name();
}

// SDL hands a title to X through the C library's locale, which the program leaves at
// "C": there a title beyond ASCII reaches no window manager. UTF-8 for the call only.
template <class Call> auto in_utf8_locale(Call call) {
    std::string was = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "C.UTF-8");
    auto result = call();
    setlocale(LC_CTYPE, was.c_str());
    return result;
}

void set_title() {
    Window &w = W();
    std::string title = title_now();
    if (title == w.title) return;
    w.title = title;
    in_utf8_locale([&] {
        SDL_SetWindowTitle(w.window, title.c_str());
        return 0;
    });
}

const char *env(const char *name) {
    const char *v = getenv(name);
    return v && *v ? v : nullptr;
}

void open(const Screen &s) {
    Window &w = W();
    std::string why = window_missing(env("DISPLAY"), env("WAYLAND_DISPLAY"), env("SDL_VIDEODRIVER"), nullptr);
    if (!why.empty()) no_window(why);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The program's own signal handling stays (stop.h), and a close is one event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) no_window(std::string("SDL cannot start its video (") + SDL_GetError() + ")");
    why = window_missing(env("DISPLAY"), env("WAYLAND_DISPLAY"), env("SDL_VIDEODRIVER"), SDL_GetCurrentVideoDriver());
    if (!why.empty()) no_window(why);
    w.title = title_now();
    w.renderer = in_utf8_locale([&] { // (a renderer may make the window anew)
        w.window = SDL_CreateWindow(w.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height, 0);
        return w.window ? SDL_CreateRenderer(w.window, -1, 0) : nullptr;
    });
    if (!w.renderer || !make_texture(s.width, s.height))
        no_window(std::string("SDL cannot make the window (") + SDL_GetError() + ")");
    SDL_SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    // Only now is someone at the keyboard: a run without a window keeps the BIOS's
    // limit on waiting for a key that nobody can type.
    add_input_listener(keyboard_asked);
}

void present() {
    Window &w = W();
    // Noted before the picture is fetched, so a change that comes later still counts as new and is
    // drawn by a later frame.
    w.shown_generation = screen_generation();
    Screen s = current_screen();
    if (s.width != w.width || s.height != w.height) make_texture(s.width, s.height);
    // The pitch is 3 bytes a pixel, as SDL_PIXELFORMAT_RGB24 needs: 1920 bytes for a row of 640.
    SDL_UpdateTexture(w.texture, nullptr, s.rgb.data(), s.width * 3);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
    w.last_present = wall_ns();
}

// When the window loses the focus, the key-up events of held keys go elsewhere; without this those
// keys would stay down in the simulated keyboard.
void release_all_keys() {
    for (int k = 0; k < pckey_count(); k++)
        if (pckey_is_down(k)) pckeyboard_release(k);
}

void pump() {
    SDL_Event e;
    W().last_pump = wall_ns();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: switch_off();
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE && !(W().program.close && W().program.close())) switch_off();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_all_keys();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int key = pckey_find(window_key_name(e.key.keysym.scancode));
            if (key < 0) break;
            if (e.type == SDL_KEYDOWN) pckeyboard_press(key);
            else pckeyboard_release(key);
            break;
        }
        default: break;
        }
    }
}

bool wanted() { return W().enabled && !script_active(); }

void frame();

// The rate is read for each frame, so a new display mode sets the pace from the next one. At 70 Hz
// the step is 14285714 ns of machine time.
void schedule_frame() { schedule(now() + uint64_t(1e9 / screen_refresh_hz()), frame); }

void frame() {
    Window &w = W();
    if (!wanted()) return;
    if (!w.window && screen_in_graphics()) open(current_screen());
    if (w.window) {
        set_title();
        if (screen_generation() != w.shown_generation && wall_ns() - w.last_present >= PRESENT_INTERVAL_NS)
            present();
        pump();
        wallclock_keep_in_step();
    }
    schedule_frame();
}

// The program asks for a key: look at the host's keys now and then, and sleep while
// the program is ahead of the wall clock.
void keyboard_asked() {
    Window &w = W();
    if (!w.window || !wanted()) return;
    if (wall_ns() - w.last_pump >= PUMP_INTERVAL_NS) pump();
    // Charging machine time puts a program that only polls ahead of the wall clock, which gives
    // wallclock_keep_in_step a lead to sleep off. Without it such a loop could keep the host
    // processor busy.
    if (kbd_buffer_count() == 0) spend(IDLE_POLL_NS); // nothing typed: the poll idles a while
    wallclock_keep_in_step();
}

} // namespace

void window_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // At each reset the clocks are levelled before the first frame is scheduled, so time that
    // passed earlier is not counted as lead or lag.
    on_reset([] {
        wallclock_level();
        schedule_frame();
    });
    on_power_off([] {
        if (W().window) SDL_Quit();
        W().window = nullptr;
    });
}

void window_enable(const WindowProgram &program) {
    W().enabled = true;
    W().program = program;
}

std::string window_missing(const char *display, const char *wayland, const char *asked_driver,
                           const char *started_driver) {
    if (!asked_driver && !display && !wayland) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (!started_driver) return "";
    bool headless = same_word(started_driver, "offscreen") || same_word(started_driver, "dummy");
    if (!headless) return "";
    // SDL_VIDEODRIVER may name several drivers, separated by commas.
    std::string asked = asked_driver ? asked_driver : "";
    for (size_t at = 0; at <= asked.size();) {
        size_t end = asked.find(',', at);
        if (end == std::string::npos) end = asked.size();
        if (same_word(asked.substr(at, end - at).c_str(), started_driver)) return "";
        at = end + 1;
    }
    return std::string("SDL finds no display, only its ") + started_driver + " video driver";
}

std::string window_missing_line(const std::string &program, const std::string &why) {
    return program + ": no window for the editor: " + why +
           " (without a display: -PROGRAM=FILE programs the keyboard, KBPROG_SIM_SCRIPT=FILE runs the editor"
           " from an input script)\n";
}

bool window_open() { return W().window != nullptr; }

// An unlisted scancode gives an empty string rather than a null pointer, so pump can hand the
// result straight to pckey_find.
const char *window_key_name(int sdl_scancode) {
    for (const KeyName &k : KEYS)
        if (k.sdl == sdl_scancode) return k.pc;
    return "";
}

} // namespace sim
