// The tests' view of the simulated PC; see testapi.h.
#include "platform/sim/testapi.h"

#include <cstdlib>
#include <cstring>

#include "platform/sim/bios.h"
#include "platform/sim/console.h"
#include "platform/sim/devices.h"

// Lets a test start the simulated PC with a chosen environment and then look at its state. The
// screen rows come from the console; the flags, ticks and keystrokes come from the BIOS data area.
extern char **environ;

namespace sim {

void reset_with_env(const EnvList &env) {
    static const char PREFIX[] = "KBPROG_SIM_";
    std::vector<std::string> names;
    // The names are copied first because unsetenv() changes the very array being walked.
    for (char **e = environ; *e; e++)
        if (strncmp(*e, PREFIX, sizeof PREFIX - 1) == 0) names.emplace_back(*e, strcspn(*e, "="));
    for (const std::string &n : names) unsetenv(n.c_str());
    for (const auto &kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    // The variables must be in place by now, since power-on code such as the video BIOS reads
    // them.
    boot();
}

std::vector<std::string> screen_rows() {
    std::vector<std::string> rows;
    for (int r = 0; r < TEXT_ROWS; r++) rows.push_back(text_row(r));
    return rows;
}

uint8_t shift_flags() { return bda_byte(bda::KB_FLAGS); }
uint8_t shift_flags2() { return bda_byte(bda::KB_FLAGS2); }
uint8_t keyboard_flags3() { return bda_byte(bda::KB_FLAGS3); }
uint8_t keyboard_leds() { return bda_byte(bda::KB_LEDS); }
uint32_t tick_count() { return uint32_t(bda_word(bda::TIMER_TICKS)) | uint32_t(bda_word(bda::TIMER_TICKS + 2)) << 16; }

std::vector<uint16_t> keyboard_buffer() {
    std::vector<uint16_t> words;
    // Taking keystrokes moves the buffer's head, so the old head is kept and put back afterwards;
    // looking leaves the keystrokes waiting.
    uint16_t head = bda_word(bda::KB_HEAD), saved = head, word;
    while (kbd_buffer_take(&word)) words.push_back(word);
    set_bda_word(bda::KB_HEAD, saved);
    return words;
}

} // namespace sim
