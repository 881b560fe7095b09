// pngsame A.png B.png: exit 0 when the two pictures are the same up to the colours'
// values: equal sizes, and one colour of A always where one colour of B is, and the
// other way round (DOSBox's palette and the simulated adapter's differ in the low
// bits of each colour). Otherwise exit 1 with the first pixel that breaks it.
#include <cstdio>
#include <map>

#include "platform/sim/snapshot.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: pngsame A.png B.png\n");
        return 2;
    }
    sim::Screen a, b;
    if (!sim::read_png(argv[1], a) || !sim::read_png(argv[2], b)) {
        fprintf(stderr, "pngsame: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    if (a.width != b.width || a.height != b.height) {
        printf("sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    auto key = [](const uint8_t *p) { return (p[0] << 16) | (p[1] << 8) | p[2]; };
    std::map<int, int> ab, ba;
    for (int y = 0; y < a.height; y++) {
        for (int x = 0; x < a.width; x++) {
            int ca = key(a.at(x, y)), cb = key(b.at(x, y));
            auto i = ab.emplace(ca, cb).first;
            auto j = ba.emplace(cb, ca).first;
            if (i->second != cb || j->second != ca) {
                printf("pixel %d,%d: %06x in %s and %06x in %s, where %06x stood for %06x before\n", x, y,
                       ca, argv[1], cb, argv[2], i->second != cb ? ca : cb, i->second != cb ? i->second : j->second);
                return 1;
            }
        }
    }
    printf("same picture, %dx%d, %zu colours\n", a.width, a.height, ab.size());
    return 0;
}
