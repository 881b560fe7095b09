// The legends command: arguments, the code file, the header line, the files.
#include "host/legends/command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <glib.h>

#include "capture/codetables.h"
#include "host/files/files.h"
#include "host/layouttext/layouttext.h"
#include "host/legends/draw.h"
#include "host/legends/inserts.h"
#include "host/legends/output.h"
#include "host/legends/pages.h"
#include "model/codefile.h"
#include "model/config.h"
#include "model/layout.h"
#include "platform/pc.h"

namespace legends {

namespace {

// Used when --size is not given; parse still holds it to the limits of the chosen paper.
constexpr double DEFAULT_SIZE_MM = 14;

// Hands STATUS back so that a caller can report and leave in one return statement.
int fail(int status, const std::string &what) {
    std::fprintf(stderr, "kbtool: %s\n", what.c_str());
    return status;
}

struct Request {
    std::string file, out;
    double size_mm = DEFAULT_SIZE_MM;
    // parse reads through this pointer unchecked when no paper is given, so "a4" must stay a name
    // that find_paper knows.
    const Paper *paper = find_paper("a4");
};

// The options' values into R; "" or what is wrong with them.
std::string parse(const char *size_mm, const char *paper, Request &r) {
    // The paper is settled before the size, since the largest size allowed depends on it.
    if (paper) {
        r.paper = find_paper(paper);
        if (!r.paper) return std::string("unknown paper \"") + paper + "\"";
    }
    if (size_mm) {
        const std::string value = size_mm;
        char *end = nullptr;
        r.size_mm = std::strtod(value.c_str(), &end);
        // The end pointer catches trailing text ("14mm" stops at the "m"), but an empty value also
        // ends on a zero byte and needs its own test. Only a NaN differs from itself; it must be
        // stopped here, as both range comparisons below would be false for it. An infinity is left
        // to the range check.
        if (value.empty() || *end != 0 || !(r.size_mm == r.size_mm)) return "--size is not a number: " + value;
    }
    double largest = max_size_mm(*r.paper);
    if (r.size_mm < MIN_SIZE_MM || r.size_mm > largest) {
        char range[96];
        std::snprintf(range, sizeof range, "--size must be from %g to %g mm on %s paper", MIN_SIZE_MM, largest,
                      r.paper->name);
        return range;
    }
    return "";
}

// The last second a header's date can show: 9999-12-31 23:59:59 UTC (a PDF date has
// four digits for the year).
constexpr long long LAST_SECOND = 253402300799LL;

// The time the sheets are dated: now, or SOURCE_DATE_EPOCH; false when that is no
// number of seconds from 1970 to the end of the year 9999.
bool sheet_time(std::time_t &when) {
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (!epoch) {
        when = std::time(nullptr);
        return true;
    }
    char *end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good value.
    errno = 0;
    long long seconds = std::strtoll(epoch, &end, 10);
    if (*epoch == 0 || *end != 0 || errno != 0 || seconds < 0 || seconds > LAST_SECOND) return false;
    when = std::time_t(seconds);
    return true;
}

// WHEN in UTC, so the result does not depend on the machine's time zone. The longer of the two
// formats used gives 20 characters ("1970-01-01T00:00:00Z"), well within the buffer.
std::string formatted(std::time_t when, const char *format) {
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[32];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// A file name as it may stand in the header: valid UTF-8.
std::string printable(const std::string &name) {
    // GLib returns a new string, which is copied before it is freed; invalid bytes come out as
    // replacement characters.
    char *valid = g_utf8_make_valid(name.c_str(), -1);
    std::string s = valid;
    g_free(valid);
    return s;
}

} // namespace

// Arguments, output format and date are checked before the layout is read, and the sheets are
// written only once every check has passed.
int command(const std::string &file, const std::string &out, const char *size_mm, const char *paper) {
    Request r;
    r.file = file;
    r.out = out;
    std::string wrong = parse(size_mm, paper, r);
    if (!wrong.empty()) return fail(EXIT_USAGE, wrong);
    Format format;
    if (!format_of(r.out, format)) return fail(EXIT_USAGE, r.out + ": the name must end in .pdf, .svg or .png");
    std::time_t when;
    if (!sheet_time(when))
        return fail(EXIT_USAGE, "SOURCE_DATE_EPOCH is not a number of seconds from 0 to " + std::to_string(LAST_SECOND) +
                     " (the end of the year 9999)");
    std::string error; // the inserts are read from the layout in memory
    // This must come before layout_inserts, which takes no argument and works from the layout
    // loaded here.
    if (layouttext::read_layout_into_model(r.file, &error) != layouttext::READ_OK) return fail(EXIT_USAGE, error);

    Fonts fonts;
    if (!fonts.ok()) return fail(EXIT_FAILED, fonts.error());
    const std::vector<Insert> inserts = layout_inserts();
    const double size = r.size_mm * PT_PER_MM;
    const std::vector<Page> pages = place_inserts(inserts.size(), LOCK_POSITIONS, *r.paper, size);
    // The output names depend on the number of pages, so this test has to wait for the placing,
    // yet must precede write_sheets, which could otherwise replace the input.
    for (const std::string &f : page_files(r.out, format, pages.size()))
        if (hostfiles::same_file(r.file, f)) return fail(EXIT_USAGE, f + " is the code file itself");

    char build[160];
    std::snprintf(build, sizeof build, "%s: %s", KBCFG->PROGRAM, KBCFG->TITLE);
    char scale[64];
    std::snprintf(scale, sizeof scale, "inserts of %g mm, print at actual size", r.size_mm);
    const std::string date = formatted(when, "%Y-%m-%d");
    // Page P counts from 0 and is shown from 1. The captures are references to locals, so this may
    // only be called while the command runs.
    auto draw = [&](cairo_t *cr, size_t p) {
        // The file name is kept apart from the text around it because draw_page shortens only the
        // name when the line is too wide.
        Header header{std::string(build) + "    ", printable(r.file),
                      "    " + date + "    page " + std::to_string(p + 1) + " of " + std::to_string(pages.size()) +
                          "    " + scale};
        draw_page(cr, fonts, *r.paper, pages[p], inserts, size, header);
    };
    Metadata meta{"Legend sheets of " + printable(r.file), "kbtool", formatted(when, "%Y-%m-%dT%H:%M:%SZ")};
    if (!write_sheets(r.out, format, *r.paper, pages.size(), draw, meta, error))
        return fail(EXIT_FAILED, "cannot write " + error);

    std::string files;
    for (const std::string &f : page_files(r.out, format, pages.size())) files += " " + f;
    const std::string report = std::to_string(inserts.size()) + " inserts on " + std::to_string(pages.size()) + " page" +
                               (pages.size() == 1 ? "" : "s") + ":" + files + "\n";
    // The sheets already exist at this point, so a failure here still gives EXIT_FAILED but says
    // that they were written.
    if (!hostfiles::write_stream(1, report, &error))
        return fail(EXIT_FAILED, "the sheets are written, but not the report: cannot write the standard output: " + error);
    return EXIT_OK;
}

} // namespace legends
