// The sheets written as PDF, SVG or PNG. A PDF holds every page; an SVG or PNG file
// holds one, so page 2 onwards go to files beside OUT named STEM-2.EXT, STEM-3.EXT ...
//
// Nothing is half-written: each file is first written to a work file in its own
// folder, and the targets are replaced only once all of them are complete and every
// target has been found replaceable: no file yet, or a file that is not read-only (its
// owner's write bit set, whoever runs the program) and that may be written.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "host/legends/pages.h"

namespace legends {

enum class Format { PDF, SVG, PNG };

constexpr double PNG_DPI = 300;

// The format chosen by OUT's extension (.pdf, .svg, .png, any letter case); false
// for any other.
bool format_of(const std::string &out, Format &format);

// The file of each of PAGES pages.
std::vector<std::string> page_files(const std::string &out, Format format, size_t pages);

// What a PDF says about itself.
struct Metadata {
    std::string title;
    std::string creator;
    std::string date; // ISO 8601, e.g. "2024-05-01T12:00:00Z"
};

// Draws page PAGE (0, 1, ...) of the sheets onto CR, in points from the top left.
using PageDrawer = std::function<void(cairo_t *cr, size_t page)>;

// Writes PAGES pages of PAPER into the page files of OUT: true, or false with the
// reason in ERROR and every target as it was.
bool write_sheets(const std::string &out, Format format, const Paper &paper, size_t pages, const PageDrawer &draw,
                  const Metadata &meta, std::string &error);

} // namespace legends
