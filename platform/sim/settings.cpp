// The simulated PC's settings; see settings.h.
#include "platform/sim/settings.h"

#include <cstdlib>

namespace sim {
namespace {

// getenv returns null for an unset variable, and a std::string must not be built from null, so
// unset and empty both come out as "".
std::string env(const char *name) {
    const char *v = getenv(name);
    return v ? v : "";
}

struct Held {
    Settings settings;
    bool read = false;
};

Held &H() {
    static Held h;
    return h;
}

} // namespace

Settings read_settings() {
    Settings s;
    s.script = env("KBPROG_SIM_SCRIPT");
    s.snapdir = env("KBPROG_SIM_SNAPDIR");
    s.display = env("KBPROG_SIM_DISPLAY");
    s.font = env("KBPROG_SIM_FONT");
    s.keyboard_answers = env("KBPROG_SIM_KEYBOARD");
    s.answer_exceptions = env("KBPROG_SIM_ANSWERS");
    s.keyboard_log = env("KBPROG_SIM_LOG");
    s.keyboard_memory = env("KBPROG_SIM_MEMORY");
    s.real_keyboard = env("KBPROG_KEYBOARD");
    s.real_keyboard_log = env("KBPROG_KEYBOARD_LOG");
    s.real_keyboard_test_quiet_ms = env("KBPROG_KEYBOARD_TEST_QUIET_MS");
    return s;
}

// The first call reads the environment itself if no power-on has done so. Later calls return the
// same held struct, so a setenv made in between shows up only after settings_power_on().
const Settings &settings() {
    Held &h = H();
    if (!h.read) settings_power_on();
    return h.settings;
}

void settings_power_on() {
    Held &h = H();
    h.settings = read_settings();
    h.read = true;
}

} // namespace sim
