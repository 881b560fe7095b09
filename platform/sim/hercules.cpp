// The simulated monochrome adapter; see hercules.h.
#include "platform/sim/hercules.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/gfx/adapters.h"
#include "platform/sim/machine.h"

namespace sim {
namespace {

constexpr uint32_t PAGE0_FIRST = 0xB0000, PAGE0_LAST = 0xB7FFF;
constexpr uint32_t PAGE1_FIRST = 0xB8000, PAGE1_LAST = 0xBFFFF;
constexpr uint64_t FRAME_NS = 1000000000ull / 50;   // about 50 Hz in graphics mode
constexpr uint64_t VRETRACE_NS = 1300 * US;
constexpr uint64_t LINE_NS = 54250;                 // 18.43 kHz
constexpr uint64_t HRETRACE_NS = 8000;
constexpr uint8_t TEXT_CRTC[CRTC_MODE_REGISTERS] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                                     0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};
constexpr uint8_t LIT[3] = {0xFF, 0xFF, 0xFF};      // a lit pixel, white on black

struct Card {
    Mono kind = Mono::Absent;
    std::vector<uint8_t> memory = std::vector<uint8_t>(2 * HERC_PAGE_SIZE); // pages 0 and 1
    std::array<uint8_t, CRTC_REGISTERS> crtc{};
    uint8_t crtc_index = 0;
    uint8_t mode = 0;
    uint8_t config = 0;
    uint64_t generation = 0; // counts the changes of what is shown
};

Card &C() {
    static Card c;
    return c;
}

uint8_t status() {
    Card &c = C();
    uint64_t t = now();
    uint8_t s = 0xF0; // unused bits read 1 on the monochrome adapter
    if (c.kind == Mono::Hercules && t % FRAME_NS >= FRAME_NS - VRETRACE_NS) s &= uint8_t(~STATUS_NOT_VRETRACE);
    if (t % LINE_NS >= LINE_NS - HRETRACE_NS) s |= STATUS_HRETRACE;
    else if ((t / 1000) & 1) s |= STATUS_VIDEO_DOT;
    return s;
}

uint8_t port_read(uint16_t port) {
    Card &c = C();
    if (c.kind == Mono::Absent) return 0xFF;
    switch (port) {
    case MDA_CRTC_DATA:
        // the 6845 reads back only the cursor and light pen registers
        return c.crtc_index >= CRTC_CURSOR_HIGH && c.crtc_index < CRTC_REGISTERS ? c.crtc[c.crtc_index] : 0x00;
    case MDA_STATUS: return status();
    default: return 0xFF;
    }
}

void port_write(uint16_t port, uint8_t value) {
    Card &c = C();
    if (c.kind == Mono::Absent) return;
    c.generation++;
    switch (port) {
    case MDA_CRTC_INDEX: c.crtc_index = value; break;
    case MDA_CRTC_DATA:
        if (c.crtc_index < CRTC_REGISTERS) c.crtc[c.crtc_index] = value;
        break;
    case MDA_MODE_CONTROL: c.mode = value; break;
    case HERC_CONFIG:
        if (c.kind == Mono::Hercules) c.config = value;
        break;
    default: break;
    }
}

uint8_t memory_read(uint32_t addr) {
    Card &c = C();
    if (c.kind == Mono::Absent) return 0xFF;
    return c.memory[addr - PAGE0_FIRST];
}

void memory_write(uint32_t addr, uint8_t v) {
    Card &c = C();
    if (c.kind == Mono::Absent) return;
    c.generation++;
    c.memory[addr - PAGE0_FIRST] = v;
}

// Page 1 answers only while the configuration switch maps it (a Hercules card with
// bit 1 set); otherwise nothing is there: reads float high, writes go nowhere.
bool page1_mapped() {
    Card &c = C();
    return c.kind == Mono::Hercules && (c.config & CONFIG_ALLOW_PAGE1);
}

uint8_t page1_read(uint32_t addr) { return page1_mapped() ? memory_read(addr) : 0xFF; }

void page1_write(uint32_t addr, uint8_t v) {
    if (page1_mapped()) memory_write(addr, v);
}

} // namespace

void hercules_install() {
    map_ports(MDA_CRTC_INDEX, HERC_CONFIG, {port_read, port_write});
    map_memory(PAGE0_FIRST, PAGE0_LAST, {memory_read, memory_write});
    map_memory(PAGE1_FIRST, PAGE1_LAST, {page1_read, page1_write});
}

void hercules_reset(Mono kind) {
    Card &c = C();
    c = Card();
    c.kind = kind;
    if (kind != Mono::Absent) hercules_set_text_mode();
}

void hercules_set_text_mode() {
    Card &c = C();
    for (int i = 0; i < CRTC_MODE_REGISTERS; i++) c.crtc[i] = TEXT_CRTC[i];
    c.mode = MODE_BLINK | MODE_VIDEO_ON | MODE_HIRES;
    c.config = 0;
    c.generation++;
    std::fill(c.memory.begin(), c.memory.begin() + 4000, 0);
}

bool hercules_graphics() {
    Card &c = C();
    return c.kind == Mono::Hercules && (c.config & CONFIG_ALLOW_GRAPHICS) && (c.mode & MODE_GRAPHICS) &&
           (c.mode & MODE_VIDEO_ON);
}

bool hercules_pixel(int x, int y) {
    uint32_t off = uint32_t((y & 3) * HERC_BANK_SIZE + (y >> 2) * HERC_BYTES_PER_ROW + (x >> 3));
    return off < HERC_PAGE_SIZE && (C().memory[off] & (0x80 >> (x & 7)));
}

// The picture follows the 6845's programming: R1 characters of 16 pixels per row,
// R6 character rows of R9 + 1 scan lines, scan line k of a row in bank k.
Screen hercules_screen() {
    Card &c = C();
    Screen s;
    s.width = HERC_WIDTH;
    s.height = HERC_HEIGHT;
    s.rgb.assign(size_t(s.width) * s.height * 3, 0);
    if (!hercules_graphics()) return s;
    int lines_per_row = (c.crtc[CRTC_MAX_SCANLINE] & 0x1F) + 1;
    int width = std::min(HERC_WIDTH, c.crtc[CRTC_H_DISPLAYED] * 16);
    int height = std::min(HERC_HEIGHT, c.crtc[CRTC_V_DISPLAYED] * lines_per_row);
    int row_bytes = c.crtc[CRTC_H_DISPLAYED] * 2;
    for (int y = 0; y < height; y++) {
        uint32_t row = uint32_t((y % lines_per_row) * HERC_BANK_SIZE + (y / lines_per_row) * row_bytes);
        for (int x = 0; x < width; x++) {
            uint32_t off = row + uint32_t(x >> 3);
            if (off < HERC_PAGE_SIZE && (c.memory[off] & (0x80 >> (x & 7)))) {
                uint8_t *d = s.at(x, y);
                d[0] = LIT[0];
                d[1] = LIT[1];
                d[2] = LIT[2];
            }
        }
    }
    return s;
}

uint64_t hercules_generation() { return C().generation; }

uint8_t hercules_crtc(uint8_t index) { return index < CRTC_REGISTERS ? C().crtc[index] : 0; }

} // namespace sim
