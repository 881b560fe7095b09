// Where the inserts go: rows of squares on pages of the chosen paper, in key order,
// the key-lock positions in a row of their own under a heading. All lengths are in
// points (1/72 inch), the unit of the PDF and SVG pages.
#pragma once

#include <string>
#include <vector>

namespace legends {

constexpr double PT_PER_MM = 72.0 / 25.4;

struct Paper {
    const char *name;
    double width, height; // pt
};

// "a4" or "letter" (any letter case); nullptr for other names.
const Paper *find_paper(const std::string &name);

// The page's frame around the inserts, in mm.
constexpr double MARGIN_MM = 10;      // every edge
constexpr double HEADER_MM = 7;       // the header line's band under the top margin
constexpr double HEADING_MM = 5;      // the key-lock heading's band over its row
constexpr double GAP_MM = 2;          // between neighbouring inserts
constexpr double MIN_SIZE_MM = 6;     // the smallest insert whose inner margin holds a 4 pt line and a label

struct Placed {
    size_t insert; // index into the inserts
    double x, y;   // top left corner of its square
};

struct Page {
    std::vector<Placed> inserts;
    bool lock_heading = false; // the key-lock heading stands at (heading_x, heading_y)
    double heading_x = 0, heading_y = 0;
};

// The largest insert side, in mm, that still fits one insert under the header and
// the heading on PAPER.
double max_size_mm(const Paper &paper);

// Places INSERTS inserts of side SIZE (pt) on pages of PAPER: keys first, row by row
// from the top left, then the LOCKS key-lock positions (the last ones) from a new row
// under their heading.
std::vector<Page> place_inserts(size_t inserts, size_t locks, const Paper &paper, double size);

} // namespace legends
