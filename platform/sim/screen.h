// The picture a simulated display shows: RGB pixels, row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // width * height * 3 bytes
    uint8_t *at(int x, int y) { return &rgb[(size_t(y) * width + x) * 3]; }
    const uint8_t *at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Which adapter the machine has, from KBPROG_SIM_DISPLAY at power-on.
enum class Display { Vga, Hercules, None };
Display display_kind();

// What the monitor shows now: the colour adapter's or the Hercules card's picture
// in graphics mode; a black screen of the last graphics size in text mode.
Screen current_screen();
bool screen_in_graphics();      // a graphics mode is on
double screen_refresh_hz();     // the display's frame rate
uint64_t screen_generation();   // changes whenever what the screen shows may have

} // namespace sim
