// The inserts' places on the pages.
#include "host/legends/pages.h"

#include <cmath>
#include <strings.h>

namespace legends {

namespace {

const Paper PAPERS[] = {
    {"a4", 210 * PT_PER_MM, 297 * PT_PER_MM},
    {"letter", 8.5 * 72, 11 * 72},
};

} // namespace

// The result points into the static table, so it stays valid and must not be freed.
const Paper *find_paper(const std::string &name) {
    for (const Paper &p : PAPERS)
        if (strcasecmp(name.c_str(), p.name) == 0) return &p;
    return nullptr;
}

// A4 leaves 190 mm across and 265 mm down, so 190. Rounding down keeps the result within the page.
double max_size_mm(const Paper &paper) {
    double across = paper.width / PT_PER_MM - 2 * MARGIN_MM;
    double down = paper.height / PT_PER_MM - 2 * MARGIN_MM - HEADER_MM - HEADING_MM;
    return std::floor(std::fmin(across, down));
}

std::vector<Page> place_inserts(size_t inserts, size_t locks, const Paper &paper, double size) {
    const double margin = MARGIN_MM * PT_PER_MM, gap = GAP_MM * PT_PER_MM;
    const double top = margin + HEADER_MM * PT_PER_MM, bottom = paper.height - margin;
    const double usable = paper.width - 2 * margin;
    // N columns need N sizes and N - 1 gaps; adding one gap to the width makes that a plain
    // division. On A4, 20 mm inserts give 192 / 22, so 8 columns.
    const size_t columns = std::max<size_t>(1, size_t(std::floor((usable + gap) / (size + gap))));
    // The rows are centred across the page.
    const double left = (paper.width - (columns * size + (columns - 1) * gap)) / 2;
    // LOCKS must not exceed INSERTS, or this unsigned difference wraps.
    const size_t first_lock = inserts - locks;

    // There is at least one page, even with no inserts.
    std::vector<Page> pages(1);
    double y = top;
    size_t column = 0;
    for (size_t i = 0; i < inserts; i++) {
        bool heading = i == first_lock && locks > 0;
        if (column == columns || (heading && column > 0)) { // a new row
            column = 0;
            y += size + gap;
        }
        double need = size + (heading ? HEADING_MM * PT_PER_MM : 0);
        // NEED includes the heading, so it is never parted from its row. An insert too tall for an
        // empty page is placed anyway, which avoids a blank page before it.
        if (y + need > bottom && !(column == 0 && y == top)) { // a new page
            pages.emplace_back();
            y = top;
            column = 0;
        }
        if (heading) {
            pages.back().lock_heading = true;
            pages.back().heading_x = left;
            pages.back().heading_y = y;
            // The whole first lock row moves down with Y, not just this insert.
            y += HEADING_MM * PT_PER_MM;
        }
        pages.back().inserts.push_back({i, left + column * (size + gap), y});
        column++;
    }
    return pages;
}

} // namespace legends
