// Drawing the sheets with cairo and pango: the inserts with their cut lines, the
// legend of each fitted into its square, the header line and the key-lock heading.
//
// Every text is set in DejaVu Sans (fonts-dejavu-core), loaded from its files through
// a font configuration of its own, so that no other font on the machine stands in for
// it. Glyphs are placed unhinted at their exact positions and smoothed in grey, so
// that a page is laid out the same in PDF, SVG and PNG and renders the same on every
// machine with the same libraries.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "host/legends/inserts.h"
#include "host/legends/pages.h"

namespace legends {

constexpr const char *FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char *BOLD_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

constexpr double MIN_LEGIBLE_PT = 4;  // the smallest text size used; an ellipsis below it
constexpr double CUT_LINE_PT = 0.25;  // width of the cut lines
constexpr double INNER_MARGIN = 0.06; // of the side: no text between it and the cut line

// The pinned fonts and the text context every layout is made in.
class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts &) = delete;
    Fonts &operator=(const Fonts &) = delete;
    bool ok() const { return context_ != nullptr; }
    const std::string &error() const { return error_; }
    PangoContext *context() const { return context_; }
private:
    PangoFontMap *map_ = nullptr;
    PangoContext *context_ = nullptr;
    std::string error_;
};

// How a legend came out in its square.
struct Fit {
    double size = 0;         // text size of the symbol or display text, pt
    bool ellipsized = false; // even MIN_LEGIBLE_PT could not hold all of it
};

// Draws INSERT with its top left corner at (X, Y), side SIZE (pt). The legend's text
// size is the largest of 42 % of the side, 0.25 pt less, ... down to MIN_LEGIBLE_PT
// at which the legend fits (legend_fits); a legend that fits at a size fits at every
// smaller one, so it is found by halves, in a dozen tries whatever the text.
Fit draw_insert(cairo_t *cr, const Fonts &fonts, const Insert &insert, double x, double y, double size);

// Whether the legend of INSERT fits an insert of side SIZE (pt) in text size PT.
bool legend_fits(const Fonts &fonts, const Insert &insert, double pt, double size);
constexpr double LEGEND_MAX = 0.42;   // the largest legend text, of the side
constexpr double STEP_PT = 0.25;      // legend sizes tried, from the largest down

// A page's header line: BEFORE, the file name FILE, AFTER.
struct Header {
    std::string before, file, after;
};

// Draws PAGE of the sheets on PAPER: the header line, the key-lock heading, the
// inserts. The header keeps within the page's margins: where it would be wider, the
// file name loses characters from its middle to an ellipsis, so that BEFORE and
// AFTER stand whole. (Were they too wide by themselves, the line's end would be cut
// off with an ellipsis.)
void draw_page(cairo_t *cr, const Fonts &fonts, const Paper &paper, const Page &page,
               const std::vector<Insert> &inserts, double size, const Header &header);

} // namespace legends
