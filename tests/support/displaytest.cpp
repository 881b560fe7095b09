// The pixel values a display adapter holds (displaytest.h): every screen comparison of
// the editor and graphics tests reads whole screens through here.
#include "tests/support/displaytest.h"

#include "platform/sim/hercules.h"
#include "platform/sim/vga.h"

namespace kbtest {

int pixel(int x, int y) {
    bool vga = sim::vga_graphics();
    if (x < 0 || y < 0 || x >= (vga ? 640 : 720) || y >= (vga ? 480 : 348)) return -1;
    if (vga) return sim::vga_pixel(x, y);
    return sim::hercules_pixel(x, y) ? 1 : 0;
}

Area grab(int left, int top, int right, int bottom) {
    Area a{left, top, right, bottom, {}};
    if (right >= left && bottom >= top) a.values.reserve(size_t(right - left + 1) * size_t(bottom - top + 1));
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) a.values.push_back(pixel(x, y));
    return a;
}

} // namespace kbtest
