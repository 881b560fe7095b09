// xwdcrop FRAMEBUFFER X Y W H OUT.png: the rectangle of Xvfb's screen file (the XWD
// image Xvfb -fbdir keeps up to date) as a PNG. The DOSBox sessions take their
// screenshots this way: DOSBox's own (Ctrl+F5) would send Ctrl to the emulated PC.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/sim/snapshot.h"

namespace {

uint32_t be32(const std::vector<unsigned char> &d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

int shift_of(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, s++;
    return s;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: xwdcrop FRAMEBUFFER X Y W H OUT.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // XWD version 7 header: 25 big-endian 32-bit fields, then the window name.
    if (d.size() < 100 || be32(d, 4) != 7 || be32(d, 8) != 2 /* ZPixmap */) {
        fprintf(stderr, "xwdcrop: %s is no XWD screen image\n", argv[1]);
        return 1;
    }
    uint32_t header = be32(d, 0), width = be32(d, 16), height = be32(d, 20);
    uint32_t byte_order = be32(d, 28), bpp = be32(d, 44), line = be32(d, 48);
    uint32_t rmask = be32(d, 56), gmask = be32(d, 60), bmask = be32(d, 64), ncolors = be32(d, 76);
    if (bpp != 32) {
        fprintf(stderr, "xwdcrop: %u bits per pixel, not 32\n", bpp);
        return 1;
    }
    size_t pixels = header + size_t(ncolors) * 12;
    int x0 = atoi(argv[2]), y0 = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
    if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || uint32_t(x0 + w) > width || uint32_t(y0 + h) > height ||
        pixels + size_t(height) * line > d.size()) {
        fprintf(stderr, "xwdcrop: %dx%d+%d+%d is not inside the %ux%u screen\n", w, h, x0, y0, width, height);
        return 1;
    }
    sim::Screen s;
    s.width = w;
    s.height = h;
    s.rgb.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const unsigned char *p = &d[pixels + size_t(y0 + y) * line + size_t(x0 + x) * 4];
            uint32_t v = byte_order ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                    : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
            uint8_t *o = s.at(x, y);
            o[0] = uint8_t((v & rmask) >> shift_of(rmask));
            o[1] = uint8_t((v & gmask) >> shift_of(gmask));
            o[2] = uint8_t((v & bmask) >> shift_of(bmask));
        }
    }
    return sim::write_png(argv[6], s) ? 0 : 1;
}
