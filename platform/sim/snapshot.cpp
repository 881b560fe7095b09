// Screen snapshots; see snapshot.h.
#include "platform/sim/snapshot.h"
#include "platform/sim/settings.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sim {

bool write_png(const std::string &path, const Screen &s) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so one branch cleans up after a failed
    // setup and after any failed write below. A null png also leaves info null, and the short
    // circuit then keeps png_jmpbuf away from it.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s.height; y++) png_write_row(png, s.at(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only in fclose, so a full disk can first show here.
    return fclose(f) == 0;
}

bool read_png(const std::string &path, Screen &s) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // The pixels go into a local vector first, so a failed read leaves the caller's Screen as it
    // was. Row stride 0 means tightly packed rows.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    s.width = int(image.width);
    s.height = int(image.height);
    s.rgb = std::move(rgb);
    return true;
}

std::string snapshot(const std::string &name) {
    // Read at each snapshot, not only at power-on: a run may name its folder later.
    std::string dir = read_settings().snapdir;
    // Folder "shots" and name "a" give "shots/a.png". The folder must already exist, since fopen
    // creates none.
    std::string path = (dir.empty() ? std::string() : dir + "/") + name + ".png";
    if (!write_png(path, current_screen())) {
        fprintf(stderr, "snapshot: cannot write %s\n", path.c_str());
        return "";
    }
    return path;
}

} // namespace sim
