// font2psf FONT.BIN OUT.PSF: a 256-character 8 x 8 font as the video BIOS holds it
// (2048 bytes, code page 437 order) as a PSF 1 font with a Unicode table, the form
// KBPROG_SIM_FONT takes; so the simulated PC draws with the font of DOSBox's BIOS.
#include <cstdio>
#include <vector>

#include "platform/sim/romfont.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: font2psf FONT.BIN OUT.PSF\n");
        return 2;
    }
    FILE *in = fopen(argv[1], "rb");
    std::vector<unsigned char> glyphs(256 * 8);
    if (!in || fread(glyphs.data(), 1, glyphs.size(), in) != glyphs.size()) {
        fprintf(stderr, "font2psf: %s is no 2048-byte font\n", argv[1]);
        return 1;
    }
    fclose(in);
    std::vector<unsigned char> out = {0x36, 0x04, 0x02 /* has a Unicode table */, 8};
    out.insert(out.end(), glyphs.begin(), glyphs.end());
    for (int c = 0; c < 256; c++) {
        unsigned cp = sim::CP437_UNICODE[c];
        out.insert(out.end(), {(unsigned char)cp, (unsigned char)(cp >> 8), 0xFF, 0xFF});
    }
    FILE *o = fopen(argv[2], "wb");
    if (!o || fwrite(out.data(), 1, out.size(), o) != out.size() || fclose(o) != 0) {
        fprintf(stderr, "font2psf: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
