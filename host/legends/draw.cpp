// The sheets drawn with cairo and pango, in points.
#include "host/legends/draw.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>

namespace legends {

namespace {

// Proportions of an insert of side S.
constexpr double CORNER = 0.14;       // text size of the number in the corner, of S ...
constexpr double MAX_CORNER_PT = 9;   // ... up to this
constexpr double LABEL_RATIO = 0.7;   // the attribute label's size to the symbol's

constexpr double HEADER_PT = 8;       // the header line
constexpr double HEADING_PT = 8;      // "Key Lock area"

constexpr const char *FAMILY = "DejaVu Sans";

// A layout of TEXT in SIZE (pt), centred within WIDTH (pt; 0: no width).
PangoLayout *new_layout(const Fonts &fonts, const std::string &text, bool bold, double size, double width) {
    PangoLayout *layout = pango_layout_new(fonts.context());
    PangoFontDescription *font = pango_font_description_new();
    pango_font_description_set_family(font, FAMILY);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    // A word broken across lines gets no hyphen: the insert shows the legend's own
    // characters only.
    PangoAttrList *attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    if (width > 0) {
        pango_layout_set_width(layout, int(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

double layout_width(PangoLayout *layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

double layout_height(PangoLayout *layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return double(logical.height) / PANGO_SCALE;
}

void show(cairo_t *cr, PangoLayout *layout, double x, double y) {
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

std::string joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &line : lines) s += (s.empty() ? "" : "\n") + line;
    return s;
}

// The widest line of TEXT at SIZE, unwrapped.
double widest_line(const Fonts &fonts, const std::string &text, bool bold, double size) {
    PangoLayout *layout = new_layout(fonts, text, bold, size, 0);
    double w = layout_width(layout);
    g_object_unref(layout);
    return w;
}

// TEXT with each word on a line of its own: a display text wraps only between words.
std::string word_lines(const std::string &text) {
    std::string words = text;
    std::replace(words.begin(), words.end(), ' ', '\n');
    return words;
}

// The legend's two parts, laid out for a box WIDTH x HEIGHT.
struct Legend {
    PangoLayout *main = nullptr;  // symbol lines or display text
    PangoLayout *label = nullptr; // attribute label, or none
    Legend() = default;
    Legend(const Legend &) = delete;
    Legend &operator=(const Legend &) = delete;
    ~Legend() {
        if (main) g_object_unref(main);
        if (label) g_object_unref(label);
    }
    double height() const { return layout_height(main) + (label ? layout_height(label) : 0); }
};

// The legend at SIZE; false when it does not fit the box there.
bool legend_at(const Fonts &fonts, const Insert &in, double size, double width, double height, Legend &out) {
    const bool text = in.kind == Insert::KEY_STRING && !in.text.empty();
    out.main = new_layout(fonts, text ? in.text : joined(in.lines), true, size, width);
    const double label_size = std::max(MIN_LEGIBLE_PT, size * LABEL_RATIO);
    if (!in.label.empty()) out.label = new_layout(fonts, in.label, false, label_size, width);
    if (out.height() > height) return false;
    if (out.label && widest_line(fonts, in.label, false, label_size) > width) return false;
    return widest_line(fonts, text ? word_lines(in.text) : joined(in.lines), true, size) <= width;
}

// The key number in the corner of an insert of side SIZE.
PangoLayout *corner_layout(const Fonts &fonts, const Insert &in, double size) {
    const double corner_size = std::max(MIN_LEGIBLE_PT, std::min(CORNER * size, MAX_CORNER_PT));
    PangoLayout *corner = new_layout(fonts, in.corner, false, corner_size, 0);
    pango_layout_set_alignment(corner, PANGO_ALIGN_LEFT);
    return corner;
}

// The legend in the largest of the sizes TOP, TOP - STEP_PT, ... down to
// MIN_LEGIBLE_PT that fits the box, into OUT; that size, or 0 with OUT empty when none
// does. A legend that fits fits at every smaller size too (its lines get no wider,
// it wraps into no more lines), so the size is searched by halves: a dozen layouts
// whatever the text, rather than one per step down from the top.
double largest_fitting(const Fonts &fonts, const Insert &in, double top, double width, double height, Legend &out) {
    if (top < MIN_LEGIBLE_PT) return 0;
    const long last = long(std::floor((top - MIN_LEGIBLE_PT) / STEP_PT)); // step of the smallest size tried
    auto size_at = [&](long step) { return top - double(step) * STEP_PT; };
    auto fits = [&](long step) {
        Legend tried;
        return legend_at(fonts, in, size_at(step), width, height, tried);
    };
    long fitting = -1, too_big = -1; // steps known to fit and known not to
    if (fits(0)) fitting = 0;
    else if (fits(last)) fitting = last, too_big = 0;
    else return 0;
    while (fitting - too_big > 1) {
        long mid = too_big + (fitting - too_big) / 2;
        if (fits(mid)) fitting = mid;
        else too_big = mid;
    }
    Legend found;
    legend_at(fonts, in, size_at(fitting), width, height, found);
    std::swap(out.main, found.main);
    std::swap(out.label, found.label);
    return size_at(fitting);
}

// The legend at the smallest size, cut with an ellipsis where the box ends.
void legend_cut(const Fonts &fonts, const Insert &in, double width, double height, Legend &out) {
    const bool text = in.kind == Insert::KEY_STRING && !in.text.empty();
    if (!in.label.empty()) {
        out.label = new_layout(fonts, in.label, false, MIN_LEGIBLE_PT, width);
        pango_layout_set_ellipsize(out.label, PANGO_ELLIPSIZE_END);
    }
    // The symbol's lines as one paragraph, so that pango marks the end of what is cut
    // off (it drops whole paragraphs past the height without a mark).
    std::string symbol;
    for (const std::string &line : in.lines) symbol += (symbol.empty() ? "" : " ") + line;
    out.main = new_layout(fonts, text ? in.text : symbol, true, MIN_LEGIBLE_PT, width);
    pango_layout_set_wrap(out.main, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(out.main, PANGO_ELLIPSIZE_END);
    double room = height - (out.label ? layout_height(out.label) : 0);
    pango_layout_set_height(out.main, int(std::max(room, 0.0) * PANGO_SCALE));
}

// FILE cut down to KEEP of its characters: the first half of them, an ellipsis, the
// last ones.
std::string shortened(const std::string &file, long keep) {
    const char *s = file.c_str();
    const long length = g_utf8_strlen(s, -1);
    if (keep >= length) return file;
    const size_t head = size_t(g_utf8_offset_to_pointer(s, keep / 2) - s);
    const size_t tail = size_t(g_utf8_offset_to_pointer(s, length - (keep - keep / 2)) - s);
    return file.substr(0, head) + "\u2026" + file.substr(tail);
}

// The header line with as much of the file name as WIDTH holds. Each character
// more keeps every character kept before, so the longest that fits is searched
// by halves.
std::string header_line(const Fonts &fonts, const Header &header, double width) {
    auto line = [&](long keep) { return header.before + shortened(header.file, keep) + header.after; };
    auto fits = [&](long keep) { return widest_line(fonts, line(keep), false, HEADER_PT) <= width; };
    long fitting = 0, too_long = g_utf8_strlen(header.file.c_str(), -1);
    if (fits(too_long)) return line(too_long);
    while (too_long - fitting > 1) {
        long keep = (fitting + too_long) / 2;
        if (fits(keep)) fitting = keep;
        else too_long = keep;
    }
    return line(fitting);
}

} // namespace

Fonts::Fonts() {
    FcConfig *config = FcConfigCreate();
    for (const char *file : {FONT_FILE, BOLD_FONT_FILE})
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8 *>(file))) {
            error_ = std::string("cannot load the font ") + file;
            FcConfigDestroy(config);
            return;
        }
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map_) {
        error_ = "no FreeType font support in cairo";
        FcConfigDestroy(config);
        return;
    }
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
    FcConfigDestroy(config); // the font map keeps its own reference
    context_ = pango_font_map_create_context(map_);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
}

Fonts::~Fonts() {
    if (context_) g_object_unref(context_);
    if (map_) g_object_unref(map_);
}

bool legend_fits(const Fonts &fonts, const Insert &in, double pt, double size) {
    const double pad = INNER_MARGIN * size;
    PangoLayout *corner = corner_layout(fonts, in, size);
    const double corner_h = layout_height(corner);
    g_object_unref(corner);
    Legend tried;
    return legend_at(fonts, in, pt, size - 2 * pad, size - 2 * pad - corner_h, tried);
}

Fit draw_insert(cairo_t *cr, const Fonts &fonts, const Insert &in, double x, double y, double size) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, CUT_LINE_PT);
    cairo_rectangle(cr, x, y, size, size);
    cairo_stroke(cr);

    const double pad = INNER_MARGIN * size;
    PangoLayout *corner = corner_layout(fonts, in, size);
    const double corner_h = layout_height(corner);
    show(cr, corner, x + pad, y + pad);
    g_object_unref(corner);

    // The legend is centred in the square, and moved down where it would reach the
    // corner's line.
    const double width = size - 2 * pad, height = size - 2 * pad - corner_h;
    Fit fit;
    Legend legend;
    fit.size = largest_fitting(fonts, in, LEGEND_MAX * size, width, height, legend);
    if (!legend.main) {
        fit.size = MIN_LEGIBLE_PT;
        legend_cut(fonts, in, width, height, legend);
        fit.ellipsized = pango_layout_is_ellipsized(legend.main) ||
                         (legend.label && pango_layout_is_ellipsized(legend.label));
    }
    double top = std::max((size - legend.height()) / 2, pad + corner_h);
    show(cr, legend.main, x + pad, y + top);
    if (legend.label) show(cr, legend.label, x + pad, y + top + layout_height(legend.main));
    cairo_restore(cr);
    return fit;
}

void draw_page(cairo_t *cr, const Fonts &fonts, const Paper &paper, const Page &page,
               const std::vector<Insert> &inserts, double size, const Header &header) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const double margin = MARGIN_MM * PT_PER_MM, width = paper.width - 2 * margin;
    PangoLayout *line = new_layout(fonts, header_line(fonts, header, width), false, HEADER_PT, width);
    pango_layout_set_alignment(line, PANGO_ALIGN_LEFT);
    pango_layout_set_ellipsize(line, PANGO_ELLIPSIZE_END);
    show(cr, line, margin, margin);
    g_object_unref(line);
    if (page.lock_heading) {
        PangoLayout *heading = new_layout(fonts, "Key Lock area", false, HEADING_PT, 0);
        pango_layout_set_alignment(heading, PANGO_ALIGN_LEFT);
        show(cr, heading, page.heading_x, page.heading_y);
        g_object_unref(heading);
    }
    for (const Placed &p : page.inserts) draw_insert(cr, fonts, inserts[p.insert], p.x, p.y, size);
    cairo_restore(cr);
}

} // namespace legends
