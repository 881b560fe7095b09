// legends_bench: the time the legend sheets take to draw, for the hostile layouts a
// code file allows (every key a symbol of twelve broad letters with a label; every key
// a key string whose display text is 79 characters of short words) and for the
// default one, at the smallest, the default and larger insert sizes. The goal: at most
// 1 s for a whole sheet of 128 inserts and the key lock, whatever they hold.
//   build/tests/bench/legends_bench
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/legends/draw.h"
#include "host/legends/inserts.h"
#include "host/legends/pages.h"

namespace {

std::vector<legends::Insert> hostile(bool texts) {
    std::vector<legends::Insert> all;
    std::string words;
    for (int n = 1; words.size() < 79; n = n % 9 + 1) words += (words.empty() ? "" : " ") + std::string(size_t(n), 'W');
    words.resize(79);
    std::string broad;
    for (int i = 0; i < 12; i++) broad += "\u00F3";
    for (int k = 1; k <= 128 + 6; k++) {
        legends::Insert in;
        in.corner = std::to_string(k);
        if (texts) {
            in.kind = legends::Insert::KEY_STRING;
            in.text = words;
        } else {
            in.lines = {broad};
            in.label = "shift";
        }
        all.push_back(in);
    }
    return all;
}

std::vector<legends::Insert> ordinary() {
    std::vector<legends::Insert> all;
    for (int k = 1; k <= 128 + 6; k++) {
        legends::Insert in;
        in.corner = std::to_string(k);
        in.lines = {"F" + std::to_string(k % 12 + 1)};
        in.label = k % 3 ? "" : "alt";
        all.push_back(in);
    }
    return all;
}

// Seconds to draw every page of INSERTS at SIZE_MM on A4.
double seconds(const legends::Fonts &fonts, const std::vector<legends::Insert> &inserts, double size_mm) {
    const legends::Paper &a4 = *legends::find_paper("a4");
    const double size = size_mm * legends::PT_PER_MM;
    const auto start = std::chrono::steady_clock::now();
    for (const legends::Page &page : legends::place_inserts(inserts.size(), 6, a4, size)) {
        cairo_surface_t *surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_t *cr = cairo_create(surface);
        legends::draw_page(cr, fonts, a4, page, inserts, size, legends::Header{"kbprog128c    ", "bench.cod", "    page"});
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    legends::Fonts fonts;
    if (!fonts.ok()) {
        std::fprintf(stderr, "legends_bench: %s\n", fonts.error().c_str());
        return 1;
    }
    const struct {
        const char *name;
        std::vector<legends::Insert> inserts;
    } layouts[] = {{"default-like", ordinary()}, {"broad symbols", hostile(false)}, {"long texts", hostile(true)}};
    std::printf("%-16s %8s %10s   (goal: at most 1 s for the 134 inserts)\n", "layout", "size mm", "seconds");
    for (const auto &l : layouts)
        for (double mm : {6.0, 14.0, 60.0, 190.0}) std::printf("%-16s %8.0f %10.3f\n", l.name, mm, seconds(fonts, l.inserts, mm));
    return 0;
}
