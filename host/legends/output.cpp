// PDF, SVG and PNG files of the sheets, each through a work file.
#include "host/legends/output.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fcntl.h>
#include <png.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/files/files.h"
#include "model/codefile.h"
#include "platform/sim/dos.h"

namespace legends {

namespace {

std::string base_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string reason() { return hostfiles::reason(errno); }

// A new empty file with a unique name beside TARGET; "" when none can be made.
std::string new_work_file(const std::string &target) {
    std::string name = sim::folder_of(target) + "/." + base_of(target) + ".XXXXXX";
    int fd = mkstemp(&name[0]);
    if (fd < 0) return "";
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return name;
}

// A file of the sheets and its work file.
struct Target {
    std::string file;
    // Empty until new_work_file succeeds; the clean-up in write_sheets relies on that to know what
    // to remove.
    std::string work;
};

// Where the bytes of one file go: every write checked, and the first failure kept,
// so that nothing after it counts as written.
struct Sink {
    int fd = -1;
    int error = 0; // errno of the first failed write
    bool put(const unsigned char *data, size_t length) {
        while (error == 0 && length > 0) {
            ssize_t n = ::write(fd, data, length);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) error = n < 0 ? errno : ENOSPC;
            else data += n, length -= size_t(n);
        }
        return error == 0;
    }
};

cairo_status_t write_to(void *closure, const unsigned char *data, unsigned int length) {
    return static_cast<Sink *>(closure)->put(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Opens, fills and closes one work file; WRITE returns false on failure. Everything
// is on the disk before the file counts as written: every write, the sync and the
// close are checked.
bool fill(const std::string &work, const std::function<bool(Sink *)> &write, std::string &error) {
    Sink sink;
    sink.fd = ::open(work.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (sink.fd < 0) {
        error = reason();
        return false;
    }
    bool ok = write(&sink) && sink.error == 0;
    if (!ok) error = sink.error ? hostfiles::reason(sink.error) : "the drawing failed";
    if (ok && fsync(sink.fd) != 0) {
        error = reason();
        ok = false;
    }
    if (::close(sink.fd) != 0 && ok) {
        error = reason();
        ok = false;
    }
    return ok;
}

bool surface_done(cairo_surface_t *surface) {
    // Finishing sends the remaining output through write_to, so the stream must still be open and
    // the status counts only afterwards.
    cairo_surface_finish(surface);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

bool write_pdf(Sink *f, const Paper &paper, size_t pages, const PageDrawer &draw, const Metadata &meta) {
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(write_to, f, paper.width, paper.height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, meta.title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, meta.creator.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, meta.date.c_str());
    cairo_t *cr = cairo_create(surface);
    for (size_t p = 0; p < pages; p++) {
        draw(cr, p);
        cairo_show_page(cr);
    }
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return surface_done(surface) && ok;
}

bool write_svg(Sink *f, const Paper &paper, size_t page, const PageDrawer &draw) {
    cairo_surface_t *surface = cairo_svg_surface_create_for_stream(write_to, f, paper.width, paper.height);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
    cairo_t *cr = cairo_create(surface);
    draw(cr, page);
    cairo_show_page(cr);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return surface_done(surface) && ok;
}

void png_put(png_structp png, png_bytep data, png_size_t length) {
    if (!static_cast<Sink *>(png_get_io_ptr(png))->put(data, length)) png_error(png, "write error");
}

void png_flush(png_structp) {}

// A libpng error ends the file's write (its reason is the sink's); nothing is printed.
[[noreturn]] void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warned(png_structp, png_const_charp) {}

// An 8-bit grey PNG that says its resolution, so that it prints at its real size.
bool write_grey_png(Sink *f, const unsigned char *rgb24, int width, int height, int stride) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<size_t>(width));
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, f, png_put, png_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const png_uint_32 per_metre = png_uint_32(std::lround(PNG_DPI / 0.0254));
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        const uint32_t *px = reinterpret_cast<const uint32_t *>(rgb24 + size_t(y) * size_t(stride));
        for (int x = 0; x < width; x++) row[size_t(x)] = png_byte((px[x] >> 8) & 0xFF); // grey: R = G = B
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_png_page(Sink *f, const Paper &paper, size_t page, const PageDrawer &draw) {
    const double scale = PNG_DPI / 72;
    const int width = int(std::lround(paper.width * scale)), height = int(std::lround(paper.height * scale));
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    draw(cr, page);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
         write_grey_png(f, cairo_image_surface_get_data(surface), width, height,
                        cairo_image_surface_get_stride(surface));
    cairo_surface_destroy(surface);
    return ok;
}

// Puts every work file in its target's place, once every target has been found
// replaceable: each rename swaps a complete file for the old one. Only a fault of
// the file system between the check and the renames can leave the pages before it
// replaced; that is reported as a failure too.
bool replace_all(std::vector<Target> &targets, std::string &error) {
    bool ok = true;
    for (const Target &t : targets) {
        if (MAY_REPLACE(t.file.c_str())) continue; // the rule of the program's own files
        error = t.file + ": " + hostfiles::why_not_written(t.file);
        ok = false;
        break;
    }
    for (Target &t : targets) {
        if (ok && std::rename(t.work.c_str(), t.file.c_str()) != 0) {
            error = t.file + ": " + reason();
            ok = false;
        }
        if (!ok) std::remove(t.work.c_str());
        else sim::sync_folder(t.file); // the new name on the disk too
    }
    return ok;
}

} // namespace

bool format_of(const std::string &out, Format &format) {
    static const struct {
        const char *ext;
        Format format;
    } FORMATS[] = {{".pdf", Format::PDF}, {".svg", Format::SVG}, {".png", Format::PNG}};
    std::string base = base_of(out);
    for (const auto &f : FORMATS) {
        size_t n = std::strlen(f.ext);
        // The strict comparison demands a stem: ".pdf" alone is refused. For "sheet.PDF" the
        // comparison starts at offset 5.
        if (base.size() > n && strcasecmp(base.c_str() + base.size() - n, f.ext) == 0) {
            format = f.format;
            return true;
        }
    }
    return false;
}

std::vector<std::string> page_files(const std::string &out, Format format, size_t pages) {
    std::vector<std::string> files{out};
    if (format == Format::PDF) return files;
    // OUT must contain a dot, as any name accepted by format_of does; without one, substr would
    // throw once there is a second page. "a.svg" with 3 pages gives "a.svg", "a-2.svg" and
    // "a-3.svg".
    size_t dot = out.rfind('.');
    for (size_t p = 2; p <= pages; p++) files.push_back(out.substr(0, dot) + "-" + std::to_string(p) + out.substr(dot));
    return files;
}

bool write_sheets(const std::string &out, Format format, const Paper &paper, size_t pages, const PageDrawer &draw,
                  const Metadata &meta, std::string &error) {
    std::vector<Target> targets;
    for (const std::string &file : page_files(out, format, pages)) targets.push_back({file, ""});
    bool ok = true;
    for (size_t p = 0; ok && p < targets.size(); p++) {
        Target &t = targets[p];
        t.work = new_work_file(t.file);
        if (t.work.empty()) {
            error = t.file + ": " + (errno == ENOENT ? std::string("no such folder") : reason());
            ok = false;
            break;
        }
        std::string why;
        ok = fill(t.work, [&](Sink *f) {
            switch (format) {
            case Format::PDF: return write_pdf(f, paper, pages, draw, meta);
            case Format::SVG: return write_svg(f, paper, p, draw);
            case Format::PNG: return write_png_page(f, paper, p, draw);
            }
            return false;
        }, why);
        if (!ok) error = t.file + ": " + why;
    }
    if (!ok) {
        for (Target &t : targets)
            if (!t.work.empty()) std::remove(t.work.c_str());
        return false;
    }
    return replace_all(targets, error);
}

} // namespace legends
