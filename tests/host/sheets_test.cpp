// The sheets kbtool writes, read back: the PDF's text (poppler) holds every insert's
// legend inside its square; the header line within the page; the SVG parses (libxml2)
// and its squares measure --size; A4 and letter pages; more pages than one; a
// reference page; the errors, after which nothing is left half-written.
#include <glib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <poppler.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/legends/inserts.h"
#include "host/legends/pages.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/snapshot.h"
#include "tests/host/sample.h"
#include "tests/support/golden.h"
#include "tests/support/simfixture.h"

namespace fs = std::filesystem;

namespace {

using kbtest::read_file;
using legends::PT_PER_MM;

// Used for runs that name no other epoch; the expected header lines spell out its date,
// 2024-05-01, so changing one means changing the other.
constexpr const char *EPOCH = "1714564800"; // 2024-05-01 12:00 UTC

// What one run leaves behind: the status as run_command reports it, and the whole text of standard
// output and of standard error, kept apart so that a test can demand an empty output next to a
// message.
struct Result {
    int status;
    std::string out, err;
};

// kbtool with ARGS in the current directory, dated by SOURCE_DATE_EPOCH; the sanitizer
// build's leak checker told about fontconfig (lsan.supp).
Result kbtool(const std::string &args, const std::string &epoch = EPOCH) {
    // A shell runs this line, so the variables before the quoted program path hold for this one
    // run only. ARGS goes in unquoted: the shell splits it into words and also acts on a
    // redirection in it, which is how a test passes "< t.cod". File names in ARGS therefore must
    // not contain blanks.
    std::string cmd = "SOURCE_DATE_EPOCH=" + epoch + " LSAN_OPTIONS=suppressions=" KB_SOURCE_DIR "/tests/host/lsan.supp '" +
                      KBTOOL_PATH + "' " + args + " >.kbtool.out 2>.kbtool.err";
    // The members of a braced list are evaluated from left to right, so the command has ended
    // before its two output files are read.
    Result r{kbtest::run_command(cmd), read_file(".kbtool.out"), read_file(".kbtool.err")};
    // Both files lie in the folder the tests list with files_here(); left there, they would spoil
    // the comparison of the folder before and after a run.
    std::remove(".kbtool.out");
    std::remove(".kbtool.err");
    return r;
}

// TEXT without its blanks and line ends.
std::string unspaced(const std::string &text) {
    // Expected texts go through this because glyphs_in drops blanks: "Page Down" has to become
    // "PageDown" before the two can be equal. It also joins a text that poppler broke over several
    // lines.
    std::istringstream in(text);
    std::string word, all;
    while (in >> word) all += word;
    return all;
}

// A PDF read by poppler.
class Pdf {
public:
    // Opens PATH through a file URI, which has to be built from an absolute path. On failure the
    // document stays null and the message is kept for error(), so a test asserts ok() before it
    // calls anything that uses the document.
    explicit Pdf(const std::string &path) {
        GError *error = nullptr;
        gchar *uri = g_filename_to_uri(fs::absolute(path).c_str(), nullptr, &error);
        if (uri) doc_ = poppler_document_new_from_file(uri, nullptr, &error);
        g_free(uri);
        if (error) {
            error_ = error->message;
            g_error_free(error);
        }
    }
    ~Pdf() {
        if (doc_) g_object_unref(doc_);
    }
    bool ok() const { return doc_ != nullptr; }
    const std::string &error() const { return error_; }
    int pages() const { return poppler_document_get_n_pages(doc_); }
    void size(int page, double &w, double &h) const {
        PopplerPage *p = poppler_document_get_page(doc_, page);
        poppler_page_get_size(p, &w, &h);
        g_object_unref(p);
    }
    std::string text(int page) const { return take(poppler_page_get_text(page_(page))); }
    // A character's box, from left to right and top to bottom, in points.
    struct Glyph {
        double x, y, height; // centre; height
        double left, right;
        std::string c;
    };
    // The characters whose boxes have their centres inside the rectangle from (X, Y)
    // to (X + W, Y + H), in points from the page's top left corner, without blanks,
    // line by line from the top and left to right: poppler's own reading order runs
    // across the squares of a sheet.
    std::string text_in(int page, double x, double y, double w, double h) const {
        std::string inside;
        for (const Glyph &g : glyphs_in(page, x, y, w, h)) inside += g.c;
        return inside;
    }
    // The same characters with their boxes.
    std::vector<Glyph> glyphs_in(int page, double x, double y, double w, double h) const {
        std::vector<Glyph> glyphs;
        // The text and the boxes belong together: box i is that of character i of this text. The
        // loop below therefore steps through the UTF-8 text one character, not one byte, per box,
        // and keeps the step for characters it leaves out.
        const std::string all = text(page);
        PopplerRectangle *boxes = nullptr;
        guint count = 0;
        if (!poppler_page_get_text_layout(page_(page), &boxes, &count)) return glyphs;
        const char *c = all.c_str();
        for (guint i = 0; i < count && *c; i++) {
            const char *next = g_utf8_next_char(c);
            const PopplerRectangle &b = boxes[i];
            // A character belongs to the rectangle that holds its centre, so a box that juts a
            // little over an edge still counts, and counts for one square. A box from x 100 to 106
            // is taken by its centre, 103.
            double cx = (b.x1 + b.x2) / 2, cy = (b.y1 + b.y2) / 2;
            if (cx >= x && cx <= x + w && cy >= y && cy <= y + h && !g_unichar_isspace(g_utf8_get_char(c)))
                glyphs.push_back({cx, cy, b.y2 - b.y1, b.x1, b.x2, std::string(c, size_t(next - c))});
            c = next;
        }
        g_free(boxes);
        std::sort(glyphs.begin(), glyphs.end(), [](const Glyph &a, const Glyph &b) { return a.y < b.y; });
        std::vector<std::vector<Glyph>> lines;
        for (const Glyph &g : glyphs) {
            // The characters come sorted by height on the page, and each is measured against the
            // first one of the current line, not the previous one, so small differences cannot add
            // up and merge two lines. With a first character 8 points high at y 20, one at y 23
            // joins the line and one at y 25 starts the next, 5 being more than 4.
            if (lines.empty() || g.y - lines.back()[0].y > lines.back()[0].height / 2) lines.emplace_back();
            lines.back().push_back(g);
        }
        std::vector<Glyph> in_order;
        for (auto &line : lines) {
            // Within a line only the horizontal position counts; sorting by both at once would let
            // characters of slightly different height on one line change places.
            std::stable_sort(line.begin(), line.end(), [](const Glyph &a, const Glyph &b) { return a.x < b.x; });
            in_order.insert(in_order.end(), line.begin(), line.end());
        }
        return in_order;
    }
private:
    PopplerPage *page_(int page) const {
        if (pages_.count(page) == 0) pages_[page] = poppler_document_get_page(doc_, page);
        return pages_[page];
    }
    // Poppler hands over the text as a string the caller must free: it is copied and freed here,
    // and a null pointer becomes an empty text.
    static std::string take(char *s) {
        std::string t = s ? s : "";
        g_free(s);
        return t;
    }
    PopplerDocument *doc_ = nullptr;
    std::string error_;
    mutable std::map<int, PopplerPage *> pages_;
public:
    // The destructor gives up the one reference held on the document; a copy would give it up a
    // second time.
    Pdf(const Pdf &) = delete;
    Pdf &operator=(const Pdf &) = delete;
};

// A square of the SVG: a stroked, unfilled, closed path of four corners.
struct Square {
    // The top left corner and the sides in the SVG's user units. These are points, as the viewBox
    // has the same numbers as the page's width and height in points.
    double x, y, w, h;
};

// An SVG parsed with libxml2: its page size in points and its squares.
struct Svg {
    bool parsed = false;
    std::string width, height, viewbox;
    std::vector<Square> squares;
};

// Goes through NODE, its following siblings and, after each of them, its children, and appends to
// OUT. The squares so come in document order, which the check of the gaps between neighbours
// relies on.
void collect_squares(xmlNode *node, std::vector<Square> &out) {
    for (xmlNode *n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrcmp(n->name, BAD_CAST "path") == 0) {
            xmlChar *style = xmlGetProp(n, BAD_CAST "style"), *d = xmlGetProp(n, BAD_CAST "d");
            // The attributes are copied before libxml2's strings are freed. A missing one becomes
            // an empty text, which fails the tests below, so such a path is passed over.
            std::string s = style ? reinterpret_cast<char *>(style) : "", path = d ? reinterpret_cast<char *>(d) : "";
            xmlFree(style);
            xmlFree(d);
            double x[4], y[4];
            // All eight numbers must be converted for a path to count: a path with a curve, or
            // with fewer corners, stops sscanf at the first letter that does not match. The style
            // sorts out filled shapes.
            if (s.find("fill:none") != std::string::npos && s.find("stroke-width") != std::string::npos &&
                std::sscanf(path.c_str(), "M %lf %lf L %lf %lf L %lf %lf L %lf %lf Z", &x[0], &y[0], &x[1], &y[1], &x[2],
                            &y[2], &x[3], &y[3]) == 8) {
                // The smallest and largest coordinates give the same square whichever corner the
                // path starts at and whichever way round it runs: corners (10,20), (50,20),
                // (50,60), (10,60) give x 10, y 20 and sides of 40.
                double x0 = std::fmin(std::fmin(x[0], x[1]), std::fmin(x[2], x[3]));
                double x1 = std::fmax(std::fmax(x[0], x[1]), std::fmax(x[2], x[3]));
                double y0 = std::fmin(std::fmin(y[0], y[1]), std::fmin(y[2], y[3]));
                double y1 = std::fmax(std::fmax(y[0], y[1]), std::fmax(y[2], y[3]));
                out.push_back({x0, y0, x1 - x0, y1 - y0});
            }
        }
        collect_squares(n->children, out);
    }
}

// A file that is missing or not well-formed gives a result with PARSED false and everything else
// empty. XML_PARSE_NONET keeps the parser from fetching anything over the network.
Svg read_svg(const std::string &path) {
    Svg svg;
    xmlDoc *doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) return svg;
    svg.parsed = true;
    xmlNode *root = xmlDocGetRootElement(doc);
    auto prop = [&](const char *name) {
        xmlChar *v = xmlGetProp(root, BAD_CAST name);
        std::string s = v ? reinterpret_cast<char *>(v) : "";
        xmlFree(v);
        return s;
    };
    svg.width = prop("width");
    svg.height = prop("height");
    svg.viewbox = prop("viewBox");
    collect_squares(root, svg.squares);
    xmlFreeDoc(doc);
    return svg;
}

// The width and height of a PNG, and its resolution in pixels per metre (0: none).
struct PngInfo {
    uint32_t width = 0, height = 0, per_metre_x = 0, per_metre_y = 0;
};

// Four bytes of S from AT on, the highest first, as PNG stores its numbers: 00 00 09 B0 is 9 * 256
// + 176 = 2480. Each byte goes through uint8_t because a plain char may be signed, and B0 would
// then spread ones over the higher bits. The caller makes sure that AT + 3 lies within S.
uint32_t be32(const std::string &s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

PngInfo png_info(const std::string &path) {
    std::string png = read_file(path);
    PngInfo info;
    // After the 8 bytes of signature and 4 of chunk length the type IHDR stands at 12, the width
    // at 16 and the height at 20, so 24 bytes are the least that can be read. Anything else gives
    // all zeros.
    if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) return info;
    info.width = be32(png, 16);
    info.height = be32(png, 20);
    size_t phys = png.find("pHYs");
    // Counted from the chunk's type, the two densities stand at 4 and 8 and the unit at 12. Only
    // unit 1 means pixels per metre; with another unit, or without the chunk, the resolution stays
    // 0.
    if (phys != std::string::npos && phys + 13 <= png.size() && png[phys + 12] == 1) {
        info.per_metre_x = be32(png, phys + 4);
        info.per_metre_y = be32(png, phys + 8);
    }
    return info;
}

// Sorted because a directory is listed in no particular order, and the lists taken before and
// after a run are compared whole. Folders and links are listed by name too, but what a folder
// holds is not.
std::vector<std::string> files_here() {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- the text of every insert -------------------------------------------------

class SheetText : public kbtest::SimConfigTest {};

// The layout is saved for kbtool, which runs as a process of its own, while the expected legends
// and their places are worked out here from the same layout in memory. Each insert's square in the
// PDF must then hold exactly its legend.
TEST_P(SheetText, PdfHoldsEveryLegendInsideItsInsert) {
    kbtest::sample_layout();
    ASSERT_EQ(WRITE_KEY("t.cod"), 0);
    Result r = kbtool(std::string(KBCFG->NAME) + " legends t.cod s.pdf");
    ASSERT_EQ(r.status, 0) << r.err;
    Pdf pdf("s.pdf");
    ASSERT_TRUE(pdf.ok()) << pdf.error();

    const std::vector<legends::Insert> inserts = legends::layout_inserts();
    // The command names neither a size nor a paper, so the comparison also fixes the defaults: 14
    // mm on a4. Places and sizes are in points, hence the factor.
    const auto pages = legends::place_inserts(inserts.size(), LOCK_POSITIONS, *legends::find_paper("a4"), 14 * PT_PER_MM);
    ASSERT_EQ(pdf.pages(), int(pages.size()));
    double page_w, page_h;
    pdf.size(0, page_w, page_h);
    size_t seen = 0;
    for (size_t p = 0; p < pages.size(); p++) {
        char header[200];
        std::snprintf(header, sizeof header, "kbprog%s: %s t.cod 2024-05-01 page %zu of %zu inserts of 14 mm, print at actual size",
                      KBCFG->NAME + 1, KBCFG->TITLE, p + 1, pages.size());
        // The band is the 10 mm margin and 7 mm below it, over the whole width. The text must be
        // equal, not just contained, so an insert's legend reaching into the band fails here.
        EXPECT_EQ(pdf.text_in(int(p), 0, 0, page_w, (10 + 7) * PT_PER_MM), unspaced(header));
        for (const legends::Placed &at : pages[p].inserts) {
            const legends::Insert &in = inserts[at.insert];
            // Put together in the order in which the square reads from top to bottom: the corner
            // first, then the lines, the label and the text.
            std::string expected = in.corner;
            for (const std::string &line : in.lines) expected += line;
            expected += in.label + in.text;
            EXPECT_EQ(pdf.text_in(int(p), at.x, at.y, 14 * PT_PER_MM, 14 * PT_PER_MM), unspaced(expected))
                << "insert " << at.insert;
            seen++;
        }
    }
    EXPECT_EQ(seen, size_t(NKEYS + LOCK_POSITIONS));
    // The same for a few inserts, spelt out.
    const struct {
        size_t insert;
        std::string shown;
    } SHOWN[] = {
        {0, "1Coffee"}, {1, "2Largecappuccinowithmilk"}, {2, "3" + unspaced(kbtest::LONG_TEXT)}, {3, "4NULL"},
        {4, "5ß"}, {5, "6↑"}, {6, "7<──"}, {10, "11←Back→↑↓£5ß"}, {11, "12PageDown"}, {16, "17NULL"},
    };
    // These do not go through layout_inserts, so a mistake there cannot hide by being in both the
    // sheet and the expected text. The number in the corner is the index plus one, and insert 16
    // shows NULL although its symbol is XYZ.
    for (const auto &s : SHOWN) {
        // The index serves as the position in the first page's list, which works as long as that
        // page starts with insert 0 and keeps the order of the keys.
        const legends::Placed &at = pages[0].inserts[s.insert];
        EXPECT_EQ(pdf.text_in(0, at.x, at.y, 14 * PT_PER_MM, 14 * PT_PER_MM), s.shown);
    }
    EXPECT_NE(unspaced(pdf.text(int(pages.size()) - 1)).find("KeyLockarea"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, SheetText, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

class Sheets : public kbtest::SimTest {
protected:
    // Each test of this class starts with the sample layout saved as t.cod in the current
    // directory, the only way it reaches kbtool.
    void SetUp() override {
        SimTest::SetUp();
        kbtest::sample_layout();
        ASSERT_EQ(WRITE_KEY("t.cod"), 0);
    }
};

// Where the smallest size cannot hold a display text its insert shows an ellipsis;
// the PDF still carries the whole text behind it, for searching and copying.
TEST_F(Sheets, AnEllipsizedDisplayTextStillReadsWholeInThePdf) {
    ASSERT_EQ(kbtool("k128c legends t.cod s.pdf --size 8").status, 0);
    Pdf pdf("s.pdf");
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    const auto pages = legends::place_inserts(NKEYS + LOCK_POSITIONS, LOCK_POSITIONS, *legends::find_paper("a4"), 8 * PT_PER_MM);
    const legends::Placed &third = pages[0].inserts[2];
    EXPECT_EQ(pdf.text_in(0, third.x, third.y, 8 * PT_PER_MM, 8 * PT_PER_MM), "3" + unspaced(kbtest::LONG_TEXT));
}

// ---- sizes and pages ----------------------------------------------------------

TEST_F(Sheets, EveryInsertInTheSvgMeasuresTheSizeAsked) {
    const struct {
        // The expected sizes are those of the paper: 210 mm * 72 / 25.4 is 595.275591 points, and
        // 8.5 inches * 72 is 612. 19.05 mm is three quarters of an inch, a size that is no whole
        // number of millimetres.
        double size_mm;
        const char *paper;
        const char *width, *height, *viewbox;
    } CASES[] = {
        {14, "a4", "595.275591pt", "841.889764pt", "0 0 595.275591 841.889764"},
        {19.05, "a4", "595.275591pt", "841.889764pt", "0 0 595.275591 841.889764"},
        {14, "letter", "612pt", "792pt", "0 0 612 792"},
        {19.05, "letter", "612pt", "792pt", "0 0 612 792"},
    };
    for (const auto &c : CASES) {
        SCOPED_TRACE(std::to_string(c.size_mm) + " mm on " + c.paper);
        char args[96];
        std::snprintf(args, sizeof args, "k128c legends t.cod s.svg --size %g --paper %s", c.size_mm, c.paper);
        Result r = kbtool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Svg svg = read_svg("s.svg");
        ASSERT_TRUE(svg.parsed);
        EXPECT_EQ(svg.width, c.width);
        EXPECT_EQ(svg.height, c.height);
        EXPECT_EQ(svg.viewbox, c.viewbox);
        const auto pages = legends::place_inserts(NKEYS + LOCK_POSITIONS, LOCK_POSITIONS, *legends::find_paper(c.paper),
                                                  c.size_mm * PT_PER_MM);
        // Further pages go to files of their own, so s.svg is compared with the first page alone.
        ASSERT_EQ(svg.squares.size(), pages[0].inserts.size());
        for (const Square &s : svg.squares) {
            EXPECT_NEAR(s.w / PT_PER_MM, c.size_mm, 0.1);
            EXPECT_NEAR(s.h / PT_PER_MM, c.size_mm, 0.1);
            EXPECT_GE(s.x, 10 * PT_PER_MM - 0.01); // inside the page's margins
            // std::stod reads the leading number of "612pt" and stops at the unit.
            EXPECT_LE(s.x + s.w, std::stod(c.width) - 10 * PT_PER_MM + 0.01);
        }
        // Neighbours in a row stand the gap apart.
        for (size_t i = 1; i < svg.squares.size(); i++) {
            // A square that begins a new row has another y and is left out: the distance to its
            // predecessor, at the far end of the row above, would say nothing about the gap.
            if (std::fabs(svg.squares[i].y - svg.squares[i - 1].y) < 0.01) {
                EXPECT_NEAR((svg.squares[i].x - svg.squares[i - 1].x - svg.squares[i - 1].w) / PT_PER_MM,
                            legends::GAP_MM, 0.01);
            }
        }
    }
}

TEST_F(Sheets, PagesAreA4UnlessLetterIsAsked) {
    const struct {
        const char *option;
        // The pixels are the points at 300 dpi, rounded to the nearest: 595.28 / 72 * 300 is
        // 2480.3, thus 2480, and 841.89 / 72 * 300 is 3507.9, thus 3508.
        double width_pt, height_pt;
        uint32_t width_px, height_px;
    } CASES[] = {
        {"", 595.28, 841.89, 2480, 3508},
        {"--paper a4", 595.28, 841.89, 2480, 3508},
        {"--paper letter", 612, 792, 2550, 3300},
    };
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(kbtool(std::string("k128c legends t.cod s.pdf ") + c.option).status, 0);
        Pdf pdf("s.pdf");
        ASSERT_TRUE(pdf.ok()) << pdf.error();
        double w, h;
        pdf.size(0, w, h);
        EXPECT_NEAR(w, c.width_pt, 0.01);
        EXPECT_NEAR(h, c.height_pt, 0.01);
        ASSERT_EQ(kbtool(std::string("k128c legends t.cod s.png ") + c.option).status, 0);
        PngInfo png = png_info("s.png");
        EXPECT_EQ(png.width, c.width_px);
        EXPECT_EQ(png.height, c.height_px);
        // An inch is 0.0254 m, and 300 / 0.0254 is 11811.02.
        EXPECT_EQ(png.per_metre_x, 11811u); // 300 dpi
        EXPECT_EQ(png.per_metre_y, 11811u);
    }
}

TEST_F(Sheets, MorePagesThanOneGoIntoOnePdfOrAFileEachAsSvgAndPng) {
    const auto pages = legends::place_inserts(NKEYS + LOCK_POSITIONS, LOCK_POSITIONS, *legends::find_paper("letter"), 30 * PT_PER_MM);
    // With three pages or more there is a page that is neither the first nor the last, and the
    // numbered names go beyond -2.
    ASSERT_GT(pages.size(), 2u);
    const std::string n = std::to_string(pages.size());
    Result r = kbtool("k128c legends t.cod m.pdf --size 30 --paper letter");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "134 inserts on " + n + " pages: m.pdf\n");
    Pdf pdf("m.pdf");
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    ASSERT_EQ(pdf.pages(), int(pages.size()));
    for (int p = 0; p < pdf.pages(); p++) {
        std::string header = pdf.text_in(p, 0, 0, 612, (10 + 7) * PT_PER_MM);
        EXPECT_NE(header.find("page" + std::to_string(p + 1) + "of" + n), std::string::npos) << header;
        // Both sides are truth values: the heading has to be on the last page and must be missing
        // from all the others.
        EXPECT_EQ(unspaced(pdf.text(p)).find("KeyLockarea") != std::string::npos, p == pdf.pages() - 1) << p;
    }
    for (const char *ext : {"svg", "png"}) {
        SCOPED_TRACE(ext);
        r = kbtool(std::string("k128c legends t.cod m.") + ext + " --size 30 --paper letter");
        ASSERT_EQ(r.status, 0) << r.err;
        std::string listed = "134 inserts on " + n + " pages: m." + ext;
        // The first page keeps the name asked for and the others carry their number: three pages
        // give "m.svg m-2.svg m-3.svg".
        for (size_t p = 2; p <= pages.size(); p++) listed += " m-" + std::to_string(p) + "." + ext;
        EXPECT_EQ(r.out, listed + "\n");
        // Runs one past the last page, to see that no file was written for a page that does not
        // exist.
        for (size_t p = 1; p <= pages.size() + 1; p++) {
            std::string file = p == 1 ? std::string("m.") + ext : "m-" + std::to_string(p) + "." + ext;
            EXPECT_EQ(fs::exists(file), p <= pages.size()) << file;
            if (p > pages.size()) continue;
            if (std::string(ext) == "svg") {
                Svg svg = read_svg(file);
                EXPECT_TRUE(svg.parsed) << file;
                EXPECT_EQ(svg.squares.size(), pages[p - 1].inserts.size()) << file;
            } else {
                EXPECT_EQ(png_info(file).width, 2550u) << file;
            }
        }
    }
}

// ---- the header ---------------------------------------------------------------------

// However long the file name, the header line keeps inside the page's margins with
// the build, the date, the page number and the insert size whole: only the file name
// gives way, losing characters from its middle to an ellipsis, and no more of them
// than it must.
TEST_F(Sheets, TheHeaderKeepsInsideThePageAndShortensALongFileNameInItsMiddle) {
    // The names have no blanks: they go to the shell unquoted, and the text read back from the PDF
    // has lost its blanks, so they could not be compared otherwise.
    const std::string shop = "code-files-of-the-shop/layout-2024-05.cod"; // 41 characters
    std::string deep;
    for (const char *part : {"the-folder-of-the-shop-at-the-corner-", "of-the-market-square-in-the-old-town-",
                             "where-the-layouts-of-all-the-tills-are-"})
        deep += std::string(part) + "kept/";
    deep += "t.cod";
    for (const std::string &path : {shop, deep}) {
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file("t.cod", path);
    }
    const struct {
        std::string file;
        const char *paper;
        double size_mm;
        bool shortened;
    } CASES[] = {
        {"t.cod", "a4", 14, false},
        {shop, "a4", 14, true},
        {shop, "letter", 14, true},
        {deep, "a4", 14, true},
        {deep, "letter", 30, true}, // more pages than one
    };
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.file + " on " + c.paper);
        char args[400];
        std::snprintf(args, sizeof args, "k128c legends %s s.pdf --paper %s --size %g", c.file.c_str(), c.paper,
                      c.size_mm);
        Result r = kbtool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Pdf pdf("s.pdf");
        ASSERT_TRUE(pdf.ok()) << pdf.error();
        double page_w, page_h;
        pdf.size(0, page_w, page_h);
        const double left = 10 * PT_PER_MM, right = page_w - 10 * PT_PER_MM;
        for (int p = 0; p < pdf.pages(); p++) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const auto glyphs = pdf.glyphs_in(p, 0, 0, page_w, (10 + 7) * PT_PER_MM);
            ASSERT_FALSE(glyphs.empty());
            double from = glyphs[0].left, to = glyphs[0].right;
            std::string line;
            for (const auto &g : glyphs) {
                from = std::fmin(from, g.left);
                to = std::fmax(to, g.right);
                line += g.c;
            }
            EXPECT_GE(from, left - 0.01);
            EXPECT_LE(to, right + 0.01);

            char after[120];
            std::snprintf(after, sizeof after, "2024-05-01 page %d of %d inserts of %g mm, print at actual size", p + 1,
                          pdf.pages(), c.size_mm);
            const std::string before = unspaced(std::string("kbprog128c: ") + KBCFG->TITLE), end = unspaced(after);
            // Without this the lengths subtracted below could go under zero; it also demands that
            // something of the file name is left between the two fixed parts.
            ASSERT_GT(line.size(), before.size() + end.size()) << line;
            EXPECT_EQ(line.substr(0, before.size()), before) << line;
            EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
            // The parts before and after are known and were just checked, so whatever remains
            // between them is the file name as the header shows it.
            const std::string name = line.substr(before.size(), line.size() - before.size() - end.size());
            if (!c.shortened) {
                EXPECT_EQ(name, c.file);
                continue;
            }
            // The beginning and the end of the name, about as much of each, around the
            // ellipsis; the line full but for less than a character's width.
            const size_t cut = name.find("\u2026");
            ASSERT_NE(cut, std::string::npos) << name;
            const std::string head = name.substr(0, cut), tail = name.substr(cut + std::strlen("\u2026"));
            EXPECT_EQ(c.file.compare(0, head.size(), head), 0) << name;
            EXPECT_EQ(c.file.compare(c.file.size() - tail.size(), tail.size(), tail), 0) << name;
            EXPECT_LT(head.size() + tail.size(), c.file.size());
            // The sizes are unsigned, so this allows the tail to be as long as the head or one
            // character longer; a longer head wraps round to a huge number and fails.
            EXPECT_LE(tail.size() - head.size(), 1u) << name;
            EXPECT_GT(to, right - 8) << name; // 8 pt: the widest character of the header
        }
    }
}

// ---- the reference page and the date --------------------------------------------

TEST_F(Sheets, ReferencePageWithKeyStringsNullKeysAndNationalCharacters) {
    ASSERT_EQ(kbtool("k128c legends t.cod s.png").status, 0);
    sim::Screen page;
    ASSERT_TRUE(sim::read_png("s.png", page));
    EXPECT_TRUE(kbtest::matches_golden("legends-k128c-a4", page));
}

TEST_F(Sheets, SourceDateEpochDatesTheSheetsAndMakesThemTheSameEveryTime) {
    ASSERT_EQ(kbtool("k128c legends t.cod a.pdf").status, 0);
    ASSERT_EQ(kbtool("k128c legends t.cod b.pdf").status, 0);
    // Equal byte for byte: a time of day taken from the clock, anywhere in the file, would make
    // the two runs differ.
    EXPECT_EQ(read_file("a.pdf"), read_file("b.pdf"));
    ASSERT_EQ(kbtool("k128c legends t.cod c.pdf", "1735732800").status, 0); // 2025-01-01 12:00 UTC
    // The largest value accepted; one second more would need a year of five digits, and the test
    // of the errors sees it refused.
    ASSERT_EQ(kbtool("k128c legends t.cod z.pdf", "253402300799").status, 0); // the last second of 9999
    Pdf a("a.pdf"), c("c.pdf"), z("z.pdf");
    ASSERT_TRUE(a.ok() && c.ok() && z.ok());
    EXPECT_NE(a.text(0).find("2024-05-01"), std::string::npos);
    EXPECT_NE(c.text(0).find("2025-01-01"), std::string::npos);
    EXPECT_NE(z.text(0).find("9999-12-31"), std::string::npos);
    EXPECT_NE(read_file("z.pdf").find("/CreationDate (99991231235959Z)"), std::string::npos); // as cairo writes it
}

// A layout's JSON text gives the sheets of its code file, byte for byte (both read
// from the standard input, so that the header names the same file); options as
// --opt=value as --opt value.
TEST_F(Sheets, TheJsonTextOfALayoutGivesTheSheetsOfItsCodeFile) {
    ASSERT_EQ(kbtool("k128c export t.cod t.json").status, 0);
    for (const char *options : {"--size 20 --paper letter", "--size=20 --paper=letter"}) {
        SCOPED_TRACE(options);
        // A dash as FILE reads the code file from standard input, through the redirection at the
        // end. The options stand after the names here and before them in the next run, so both
        // places are tried.
        Result code = kbtool(std::string("k128c legends - c.svg ") + options + " < t.cod");
        Result text = kbtool(std::string("k128c legends ") + options + " - j.svg < t.json");
        ASSERT_EQ(code.status, 0) << code.err;
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(read_file("c.svg"), read_file("j.svg"));
        EXPECT_NE(read_file("c.svg").find("width=\"612pt\""), std::string::npos) << "not on letter paper";
    }
}

// ---- errors -----------------------------------------------------------------------

TEST_F(Sheets, ErrorsSayWhatIsWrongAndLeaveNothingHalfWritten) {
    fs::create_directory("folder");
    fs::create_directory("folder.pdf");
    kbtest::write_file("old.pdf", "the old sheets");
    const std::string code = read_file("t.cod");
    kbtest::write_file("code.pdf", code); // a code file of an odd name
    // Cut to 100 bytes, so that its length alone shows that it is no code file of this build.
    kbtest::write_file("short.cod", code.substr(0, 100));
    kbtest::write_file("ro.pdf", "read-only sheets");
    chmod("ro.pdf", 0444); // refused even where access() lets root write it
    ASSERT_EQ(symlink("gone.pdf", "dangling.pdf"), 0); // refused as every other command refuses it
    ASSERT_EQ(mkfifo("fifo.png", 0644), 0);
    // Taken once everything above is in place; each failing run must leave exactly this list, so a
    // temporary file forgotten in the folder shows up as well.
    const std::vector<std::string> before = files_here();
    const struct {
        // The status tells two kinds of failure apart: 2 for arguments, input or a date that
        // cannot be used, 1 for an output that cannot be written. The size limits follow from the
        // paper less two margins of 10 mm: 210 - 20 is 190 on a4, and 215.9 - 20 gives 195 in
        // whole millimetres on letter.
        const char *args;
        const char *epoch;
        int status;
        const char *message;
    } CASES[] = {
        {"t.cod s.txt", EPOCH, 2, "s.txt: the name must end in .pdf, .svg or .png"},
        {"t.cod s", EPOCH, 2, "must end in"},
        {"t.cod .pdf", EPOCH, 2, "must end in"},
        {"t.cod old.pdf.bak", EPOCH, 2, "must end in"},
        {"missing.cod s.pdf", EPOCH, 2, "cannot read missing.cod"},
        {"folder s.pdf", EPOCH, 2, "cannot read folder"},
        {"t.cod", EPOCH, 2, "wants FILE and OUT"},
        {"t.cod s.pdf t.pdf", EPOCH, 2, "wants FILE and OUT"},
        {"short.cod s.pdf", EPOCH, 2, "kbtool: short.cod: not a k128c code file (100 bytes, not 14554)\n"},
        {"t.cod s.pdf --size", EPOCH, 2, "--size wants a value"},
        {"t.cod s.pdf --size 14mm", EPOCH, 2, "--size is not a number"},
        {"t.cod s.pdf --size 5.9", EPOCH, 2, "--size must be from 6 to 190 mm on a4 paper"},
        {"t.cod s.pdf --size 191", EPOCH, 2, "--size must be from 6 to 190 mm"},
        {"t.cod s.pdf --size 196 --paper letter", EPOCH, 2, "--size must be from 6 to 195 mm on letter paper"},
        {"t.cod s.pdf --paper a5", EPOCH, 2, "unknown paper \"a5\""},
        {"t.cod s.pdf --colour", EPOCH, 2, "unknown option --colour"},
        {"t.cod s.pdf", "soon", 2, "SOURCE_DATE_EPOCH"},
        {"t.cod s.pdf", "-1", 2, "SOURCE_DATE_EPOCH is not a number of seconds from 0 to 253402300799"},
        {"t.cod s.pdf", "253402300800", 2, "SOURCE_DATE_EPOCH is not a number of seconds from 0 to 253402300799"},
        {"t.cod s.pdf", "9223372036854775807", 2, "SOURCE_DATE_EPOCH is not a number of seconds from 0 to 253402300799"},
        {"t.cod dangling.pdf", EPOCH, 1, "cannot write dangling.pdf: a link that leads nowhere"},
        {"t.cod fifo.png", EPOCH, 1, "cannot write fifo.png: not a plain file"},
        {"t.cod nowhere/s.pdf", EPOCH, 1, "cannot write nowhere/s.pdf: no such folder"},
        {"t.cod folder.pdf", EPOCH, 1, "cannot write folder.pdf: a folder, not a file"},
        {"t.cod old.pdf/s.pdf", EPOCH, 1, "cannot write"},
        {"t.cod ro.pdf", EPOCH, 1, "cannot write ro.pdf: read-only"},
        {"code.pdf code.pdf", EPOCH, 2, "code.pdf is the code file itself"},
    };
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.args);
        Result r = kbtool(std::string("k128c legends ") + c.args, c.epoch);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(files_here(), before);
        // The list of names does not look into folders, so a file left inside this one would go
        // unnoticed without its own check.
        EXPECT_TRUE(fs::is_empty("folder.pdf"));
        EXPECT_EQ(read_file("old.pdf"), "the old sheets");
        EXPECT_EQ(read_file("code.pdf"), code);
        EXPECT_EQ(read_file("ro.pdf"), "read-only sheets");
    }
    // An existing plain file is replaced when nothing is wrong, which shows that the refusals
    // above were not due to old.pdf being there. The list of names stays the same, as the new
    // sheets take the old name and leave nothing beside it.
    Result r = kbtool("k128c legends t.cod old.pdf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("old.pdf").compare(0, 5, "%PDF-"), 0);
    EXPECT_EQ(files_here(), before);
}

TEST_F(Sheets, APageThatCannotBeWrittenLeavesEveryOtherPageAsItWas) {
    const auto pages = legends::place_inserts(NKEYS + LOCK_POSITIONS, LOCK_POSITIONS, *legends::find_paper("a4"), 30 * PT_PER_MM);
    ASSERT_GT(pages.size(), 2u);
    // Pages 1 and 2 could be written without trouble and only the third cannot. Their old contents
    // must survive all the same, so no page may take its place before it is known that every page
    // can.
    kbtest::write_file("m.png", "old page 1");
    kbtest::write_file("m-2.png", "old page 2");
    fs::create_directory("m-3.png"); // the third page cannot take its name
    const std::vector<std::string> before = files_here();
    Result r = kbtool("k128c legends t.cod m.png --size 30");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write m-3.png"), std::string::npos) << r.err;
    EXPECT_EQ(files_here(), before);
    EXPECT_EQ(read_file("m.png"), "old page 1");
    EXPECT_EQ(read_file("m-2.png"), "old page 2");
}

} // namespace
