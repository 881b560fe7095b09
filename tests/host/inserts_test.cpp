// What every insert shows (the texts of the key grid's cells in UTF-8), and how its
// legend is fitted into the square: no text between its inner margin and its cut
// line, an ellipsis only where even the smallest legible size cannot hold the text.
#include <algorithm>
#include <cairo.h>

#include <string>
#include <vector>

#include "capture/codetables.h"
#include "host/legends/draw.h"
#include "host/legends/inserts.h"
#include "model/layout.h"
#include "tests/host/sample.h"
#include "tests/support/simfixture.h"

namespace {

using legends::Insert;
using kbtest::SimConfigTest;
using kbtest::SimTest;

TEST(Cp437, TurnsThePcCharacterSetIntoUnicode) {
    const struct {
        const char *bytes;
        const char *utf8;
    } CASES[] = {
        {"\xE1", "ß"}, {"\x18\x19\x1A\x1B", "↑↓→←"}, {"\xC4\xB3\xDA", "─│┌"}, {"\x9A\x81\x94\x84", "Üüöä"},
        {"\x9C\xF8\xA8", "£°¿"}, {"\x01\x7F", "☺⌂"}, {"Esc 12", "Esc 12"},
    };
    for (const auto &c : CASES) EXPECT_EQ(legends::cp437_to_utf8(c.bytes, 80), c.utf8) << c.utf8;
    EXPECT_EQ(legends::cp437_to_utf8("abc\0def", 7), "abc");
    EXPECT_EQ(legends::cp437_to_utf8("abcdef", 4), "abcd"); // a field without its zero byte
}

class Inserts : public SimConfigTest {};

struct Shown {
    int key; // key index
    Insert::Kind kind;
    std::vector<std::string> lines;
    const char *label;
    const char *text;
};

TEST_P(Inserts, EachKindShowsWhatItsGridCellShows) {
    kbtest::sample_layout();
    const bool k120 = NKEYS == 120;
    const std::string shift = k120 ? "shft" : "shift", cas = k120 ? "cas" : "c a s";
    const Shown SHOWN[] = {
        {0, Insert::KEY_STRING, {}, "", "Coffee"},
        {2, Insert::KEY_STRING, {}, "", kbtest::LONG_TEXT},
        {3, Insert::NULL_KEY, {"NULL"}, "", ""},
        {4, Insert::KEY, {"ß"}, "", ""},
        {5, Insert::KEY, {"↑"}, "", ""},
        {6, Insert::KEY, {"<──"}, "", ""},
        {7, Insert::KEY, {"Ü"}, shift.c_str(), ""},
        {8, Insert::KEY, {"a"}, "", ""},
        {9, Insert::KEY, {"x"}, cas.c_str(), ""},
        {10, Insert::KEY_STRING, {}, "", "← Back → ↑↓ £5 ß"},
        {11, Insert::KEY, {"Page", "Down"}, "", ""},
        {12, Insert::KEY, {"A", "B C"}, "", ""},
        {13, Insert::KEY, {"Esc"}, "c a", ""},
        {14, Insert::KEY_STRING, NKEYS == 78 ? std::vector<std::string>{"KEY", "STR"} : std::vector<std::string>{"STR"}, "", ""},
        {15, Insert::KEY, {"Q"}, "", ""},
        {16, Insert::NULL_KEY, {"NULL"}, "", ""},
        {17, Insert::KEY, {"über"}, shift.c_str(), ""},
    };
    std::vector<Insert> all = legends::layout_inserts();
    ASSERT_EQ(all.size(), size_t(NKEYS + LOCK_POSITIONS));
    for (const Shown &s : SHOWN) {
        const Insert &in = all[size_t(s.key)];
        SCOPED_TRACE("key index " + std::to_string(s.key));
        EXPECT_EQ(in.kind, s.kind);
        EXPECT_EQ(in.corner, std::to_string(s.key + 1));
        EXPECT_EQ(in.lines, s.lines);
        EXPECT_EQ(in.label, s.label);
        EXPECT_EQ(in.text, s.text);
    }
    for (int i = 0; i < NKEYS; i++) EXPECT_EQ(all[size_t(i)].corner, std::to_string(i + 1));
}

TEST_P(Inserts, KeyLockPositionsShowNumberLabelSymbolAndThreeAttributeBits) {
    kbtest::sample_layout();
    std::vector<Insert> all = legends::layout_inserts();
    const std::string name = KBCFG->NAME;
    const std::vector<std::string> corners =
        name == "k128c" ? std::vector<std::string>{"1 OFF", "2 Z", "3 MA1", "4 PRG", "5 REG", "6 X"}
        : NKEYS == 120  ? std::vector<std::string>{"1 X", "2 Z", "3 MA1", "4 PRG", "5 S", "6 MA2"}
                        : std::vector<std::string>{"1", "2", "3", "4", "5", "6"}; // the 78-key builds: numbers only
    for (int p = 0; p < LOCK_POSITIONS; p++) {
        const Insert &in = all[size_t(NKEYS + p)];
        SCOPED_TRACE("key-lock position " + std::to_string(p + 1));
        EXPECT_EQ(in.kind, Insert::LOCK);
        EXPECT_EQ(in.corner, corners[size_t(p)]);
        std::string symbol = NKEYS == 78 ? std::string(1, char('A' + p)) : "F" + std::to_string(p + 1);
        EXPECT_EQ(in.lines, std::vector<std::string>{symbol});
        // The 78-key builds' default positions are sent with Shift.
        std::string label = p == 0 ? "c a" : NKEYS == 78 ? "shift" : "";
        EXPECT_EQ(in.label, label);
    }
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, Inserts, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

// ---- fitting ----------------------------------------------------------------

constexpr double PX_PER_PT = 4;
constexpr double AROUND_PT = 6;

// INSERT drawn alone with side SIZE (pt) onto a new white image, PX_PER_PT pixels
// to the point, AROUND_PT from its edges.
cairo_surface_t *drawn_alone(const legends::Fonts &fonts, const Insert &in, double size, legends::Fit &fit) {
    const int px = int((size + 2 * AROUND_PT) * PX_PER_PT);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, px, px);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, PX_PER_PT, PX_PER_PT);
    fit = legends::draw_insert(cr, fonts, in, AROUND_PT, AROUND_PT, size);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

uint32_t pixel_at(cairo_surface_t *surface, int x, int y) {
    const unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride))[x] & 0xFFFFFF;
}

// INSERT drawn alone with side SIZE_MM; how many pixels of ink lie outside its inner
// margin, other than those of its cut line (found by drawing an insert with nothing
// on it), and how it was fitted.
legends::Fit draw_alone(const legends::Fonts &fonts, const Insert &in, double size_mm, long &outside) {
    const double size = size_mm * legends::PT_PER_MM;
    legends::Fit fit, none;
    cairo_surface_t *drawn = drawn_alone(fonts, in, size, fit);
    cairo_surface_t *outline = drawn_alone(fonts, Insert{}, size, none);
    const int px = cairo_image_surface_get_width(drawn);
    const double lo = (AROUND_PT + legends::INNER_MARGIN * size) * PX_PER_PT - 1;
    const double hi = (AROUND_PT + size - legends::INNER_MARGIN * size) * PX_PER_PT + 1;
    outside = 0;
    for (int y = 0; y < px; y++)
        for (int x = 0; x < px; x++) {
            bool inside = x >= lo && x <= hi && y >= lo && y <= hi;
            bool ink = pixel_at(drawn, x, y) != 0xFFFFFF && pixel_at(outline, x, y) == 0xFFFFFF;
            if (!inside && ink) outside++;
        }
    cairo_surface_destroy(drawn);
    cairo_surface_destroy(outline);
    return fit;
}

// A word too wide for its line is broken as it stands, with no hyphen the legend does
// not hold: the first line of a broken "MMMMMMMMMMMM" ends in the stem of an M, as tall
// as the line, not in a short dash.
TEST(Fitting, AWordBrokenAcrossLinesGetsNoHyphen) {
    legends::Fonts fonts;
    ASSERT_TRUE(fonts.ok()) << fonts.error();
    Insert in;
    in.lines = {"MMMMMMMMMMMM"};
    const double size = 19.05 * legends::PT_PER_MM;
    legends::Fit fit, none;
    cairo_surface_t *drawn = drawn_alone(fonts, in, size, fit);
    cairo_surface_t *outline = drawn_alone(fonts, Insert{}, size, none);
    const int px = cairo_image_surface_get_width(drawn);
    auto ink = [&](int x, int y) { return pixel_at(drawn, x, y) != 0xFFFFFF && pixel_at(outline, x, y) == 0xFFFFFF; };
    // The rows of the first line of text, and its rightmost inked column.
    int top = -1, bottom = -1, right = -1;
    for (int y = 0; y < px && (bottom < 0 || bottom == y - 1); y++) {
        bool any = false;
        for (int x = 0; x < px; x++)
            if (ink(x, y)) {
                any = true;
                right = std::max(right, x);
            }
        if (any && top < 0) top = y;
        if (any) bottom = y;
    }
    ASSERT_GE(top, 0) << "nothing drawn";
    int tall = 0; // rows of the line with ink in its last three columns
    for (int y = top; y <= bottom; y++)
        for (int x = right - 2; x <= right; x++)
            if (ink(x, y)) {
                tall++;
                break;
            }
    EXPECT_GE(2 * tall, bottom - top + 1) << "the first line ends in a mark " << tall << " px high of its "
                                          << bottom - top + 1;
    cairo_surface_destroy(drawn);
    cairo_surface_destroy(outline);
}

TEST_P(Inserts, EveryLegendStaysInsideTheInnerMarginAtEverySize) {
    legends::Fonts fonts;
    ASSERT_TRUE(fonts.ok()) << fonts.error();
    std::vector<Insert> all = legends::layout_inserts(); // the default symbols from the legends
    kbtest::sample_layout();
    for (const Insert &in : legends::layout_inserts()) all.push_back(in);
    for (double size_mm : {legends::MIN_SIZE_MM, 8.0, 14.0, 30.0})
        for (const Insert &in : all) {
            long outside = 0;
            draw_alone(fonts, in, size_mm, outside);
            EXPECT_EQ(outside, 0) << "insert " << in.corner << " at " << size_mm << " mm";
        }
}

// A key string's insert with the text T, and a key symbol's of LINES and LABEL.
Insert text_insert(const std::string &corner, const std::string &t) {
    Insert in;
    in.kind = Insert::KEY_STRING;
    in.corner = corner;
    in.text = t;
    return in;
}
Insert symbol_insert(std::vector<std::string> lines, const std::string &label) {
    Insert in;
    in.corner = "128";
    in.lines = lines;
    in.label = label;
    return in;
}

TEST(Fitting, LargestSizeThatHoldsTheLegendAndAnEllipsisOnlyBelowTheSmallest) {
    legends::Fonts fonts;
    ASSERT_TRUE(fonts.ok()) << fonts.error();
    auto text = [](const std::string &t) { return text_insert("1", t); };
    auto symbol = symbol_insert;
    const struct {
        Insert insert;
        double size_mm;
        bool ellipsized;
        double min_pt, max_pt; // the text size chosen
    } CASES[] = {
        {symbol({"A"}, ""), 14, false, 14, 0.42 * 14 * legends::PT_PER_MM},
        {symbol({"Page", "Down"}, ""), 14, false, 8, 12},
        {symbol({"F1"}, "c a s"), 14, false, 8, 16},
        {text("Coffee"), 14, false, 8, 12},
        {text("Large cappuccino with milk"), 14, false, 5, 9},
        {text(kbtest::LONG_TEXT), 14, false, legends::MIN_LEGIBLE_PT, 5},
        {text(kbtest::LONG_TEXT), 8, true, legends::MIN_LEGIBLE_PT, legends::MIN_LEGIBLE_PT},
        // A word too wide even at the smallest size is broken across lines ...
        {text("Supercalifragilistic"), 8, false, legends::MIN_LEGIBLE_PT, legends::MIN_LEGIBLE_PT},
        // ... and cut where the lines run out.
        {text(std::string(60, 'W')), 8, true, legends::MIN_LEGIBLE_PT, legends::MIN_LEGIBLE_PT},
        {symbol({"ABCDEFGHIJKL"}, "shift"), legends::MIN_SIZE_MM, true, legends::MIN_LEGIBLE_PT, legends::MIN_LEGIBLE_PT},
        // The smallest insert holds two lines of 4 pt, but not two lines and a label.
        {symbol({"Num", "Lock"}, ""), legends::MIN_SIZE_MM, false, legends::MIN_LEGIBLE_PT, 4.5},
        {symbol({"Num", "Lock"}, "shift"), legends::MIN_SIZE_MM, true, legends::MIN_LEGIBLE_PT, legends::MIN_LEGIBLE_PT},
        {symbol({"Num", "Lock"}, ""), 8, false, 5, 7},
    };
    for (const auto &c : CASES) {
        long outside = 0;
        legends::Fit fit = draw_alone(fonts, c.insert, c.size_mm, outside);
        std::string what = (c.insert.text.empty() ? c.insert.lines[0] : c.insert.text) + " at " +
                           std::to_string(c.size_mm) + " mm";
        EXPECT_EQ(fit.ellipsized, c.ellipsized) << what;
        EXPECT_GE(fit.size, c.min_pt) << what;
        EXPECT_LE(fit.size, c.max_pt) << what;
        EXPECT_EQ(outside, 0) << what;
    }
}

// The size found by halves is the one the step-by-step search down from the top
// finds, for ordinary legends and for hostile ones (as wide as a code file lets them
// be: twelve broad letters, 79 characters of short words, a word of 79), in small and
// in large inserts.
TEST(Fitting, TheSizeFoundByHalvesIsTheLargestThatFits) {
    legends::Fonts fonts;
    ASSERT_TRUE(fonts.ok()) << fonts.error();
    auto text = [](const std::string &t) { return text_insert("17", t); };
    auto symbol = symbol_insert;
    std::string words; // 79 characters, words of one to nine letters
    for (int n = 1; words.size() < 79; n = n % 9 + 1) words += (words.empty() ? "" : " ") + std::string(size_t(n), 'W');
    words.resize(79);
    const struct {
        const char *name;
        Insert insert;
        std::vector<double> sizes_mm;
    } CASES[] = {
        {"a letter", symbol({"A"}, ""), {6, 14, 60}},
        {"two words and a label", symbol({"Page", "Down"}, "c a s"), {6, 14, 60}},
        {"a display text", text("Large cappuccino with milk"), {6, 14, 60}},
        {"twelve broad letters", symbol({"\u00F3\u00F3\u00F3\u00F3\u00F3\u00F3\u00F3\u00F3\u00F3\u00F3\u00F3\u00F3"}, "shift"),
         {6, 14, 60, 190}},
        {"79 characters of short words", text(words), {6, 14, 60}},
        {"a word of 79", text(std::string(79, 'W')), {6, 14, 60}},
    };
    for (const auto &c : CASES)
        for (double size_mm : c.sizes_mm) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size_mm) + " mm");
            const double side = size_mm * legends::PT_PER_MM;
            double expected = 0; // the step-by-step search; 0: none fits (the ellipsis road)
            for (double pt = legends::LEGEND_MAX * side; pt >= legends::MIN_LEGIBLE_PT; pt -= legends::STEP_PT)
                if (legends::legend_fits(fonts, c.insert, pt, side)) {
                    expected = pt;
                    break;
                }
            long outside = 0;
            legends::Fit fit = draw_alone(fonts, c.insert, size_mm, outside);
            EXPECT_EQ(fit.size, expected == 0 ? legends::MIN_LEGIBLE_PT : expected);
            if (expected != 0) {
                EXPECT_FALSE(fit.ellipsized);
            }
        }
}

} // namespace
