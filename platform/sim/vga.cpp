// The simulated EGA/VGA colour adapter; see vga.h.
#include "platform/sim/vga.h"

#include <algorithm>
#include <array>

#include "platform/gfx/adapters.h"
#include "platform/sim/machine.h"

namespace sim {
namespace {

// Emulates a planar colour adapter at register level, with all its state in the one Vga object
// returned by V(). Program accesses arrive through the memory and port handlers that vga_install()
// maps: a memory read fills the latches, and a later write merges them with the processor's byte
// as the registers direct. vga_set_mode() loads the registers for a mode, and vga_screen() turns
// the planes into RGB through the palette and the DAC. The generation counter lets a caller notice
// that the picture may have changed.
constexpr uint32_t WINDOW_FIRST = 0xA0000, WINDOW_LAST = 0xAFFFF;
constexpr size_t PLANE_SIZE = 0x10000;
constexpr uint64_t FRAME_NS = 1000000000ull / 60;   // 60 Hz in the 480-line modes
constexpr uint64_t VRETRACE_NS = 64 * US;           // two lines of vertical retrace
constexpr uint64_t LINE_NS = 31778;                 // 31.47 kHz
// A fifth of the line: 160 of its 800 pixel clocks lie outside the 640 visible ones.
constexpr uint64_t HBLANK_NS = 6356;

// Palette register values of the 16 standard colours (rgbRGB).
constexpr uint8_t DEFAULT_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

struct Vga {
    bool present = true;
    std::array<std::vector<uint8_t>, 4> planes;
    // One byte per plane from the last memory read; writes take the bits they must preserve from
    // here, not from the planes.
    std::array<uint8_t, 4> latch{};
    uint8_t seq_index = 0, gc_index = 0, crtc_index = 0;
    std::array<uint8_t, 5> seq{};
    std::array<uint8_t, 9> gc{};
    std::array<uint8_t, 0x19> crtc{};
    std::array<uint8_t, ATTR_REGISTERS> attr{};
    uint8_t attr_index = 0;
    bool attr_data_next = false;            // the flip-flop: next write to 0x3C0 is data
    uint8_t misc = 0;
    std::array<uint8_t, 256 * 3> dac{};      // 6-bit red, green, blue
    // Sixteen bits are needed, as the last position is 255 * 3 + 2 = 767.
    uint16_t dac_write = 0, dac_read = 0;   // entry * 3 + component
    uint8_t mode = MODE_TEXT_80X25;
    uint64_t generation = 0;               // counts the changes of what is shown

    Vga() {
        // Each plane is as large as the window, so an offset within the window needs no further
        // range check.
        for (auto &p : planes) p.assign(PLANE_SIZE, 0);
    }
};

Vga &V() {
    static Vga v;
    return v;
}

// Rotates right: 0x01 by 1 gives 0x80. The & 7 turns the left shift for count 0 into 0, which
// leaves the value unchanged.
uint8_t rotate(uint8_t v, int count) { return uint8_t((v >> count) | (v << ((8 - count) & 7))); }

uint8_t combine(uint8_t value, uint8_t latch, uint8_t function) {
    switch (function) {
    case GC_FUNC_AND: return uint8_t(value & latch);
    case GC_FUNC_OR: return uint8_t(value | latch);
    case GC_FUNC_XOR: return uint8_t(value ^ latch);
    default: return value;
    }
}

uint8_t memory_read(uint32_t addr) {
    Vga &v = V();
    if (!v.present) return 0xFF;
    uint32_t off = addr - WINDOW_FIRST;
    // All four latches are loaded whatever the read mode, because a following write may need them
    // even when the returned byte is ignored.
    for (int p = 0; p < 4; p++) v.latch[p] = v.planes[p][off];
    if (v.gc[GC_MODE] & GC_READ_MODE_1) {
        // Colour compare: a bit is 1 where the pixel equals the compare colour on
        // every plane that is not "don't care".
        uint8_t differ = 0;
        for (int p = 0; p < 4; p++) {
            // A set bit means the plane takes part in the comparison. With all four bits clear
            // nothing can differ, and the result is 0xFF.
            if (!((v.gc[GC_COLOR_DONT_CARE] >> p) & 1)) continue;
            uint8_t want = ((v.gc[GC_COLOR_COMPARE] >> p) & 1) ? 0xFF : 0x00;
            differ |= uint8_t(v.latch[p] ^ want);
        }
        return uint8_t(~differ);
    }
    return v.latch[v.gc[GC_READ_MAP] & 3];
}

void memory_write(uint32_t addr, uint8_t cpu) {
    Vga &v = V();
    if (!v.present) return;
    uint32_t off = addr - WINDOW_FIRST;
    // Counted even when the write leaves the planes as they were; the counter promises a possible
    // change, not a real one.
    v.generation++;
    uint8_t function = v.gc[GC_DATA_ROTATE] & GC_FUNC_MASK;
    uint8_t rotated = rotate(cpu, v.gc[GC_DATA_ROTATE] & GC_ROTATE_MASK);
    uint8_t mask = v.gc[GC_BIT_MASK];
    int write_mode = v.gc[GC_MODE] & GC_WRITE_MODE_MASK;
    for (int p = 0; p < 4; p++) {
        if (!((v.seq[SEQ_MAP_MASK] >> p) & 1)) continue;
        uint8_t latch = v.latch[p];
        uint8_t set_reset = ((v.gc[GC_SET_RESET] >> p) & 1) ? 0xFF : 0x00;
        uint8_t value, m = mask;
        switch (write_mode) {
        case 0:
            // Set/Reset replaces the processor's byte only on the planes enabled for it, so one
            // write can mix a fixed colour with data.
            value = ((v.gc[GC_ENABLE_SET_RESET] >> p) & 1) ? set_reset : rotated;
            value = combine(value, latch, function);
            break;
        case 1:
            // Write mode 1 stores the latches directly, bypassing the bit mask and the function. A
            // read followed by a write thus copies eight pixels on all the mapped planes.
            v.planes[p][off] = latch;
            continue;
        case 2:
            // Write mode 2 takes the low four bits of the byte as a colour, one bit per plane,
            // spread over all eight pixels.
            value = combine(((cpu >> p) & 1) ? 0xFF : 0x00, latch, function);
            break;
        default: // 3
            // Write mode 3 uses the rotated byte as a further mask and takes the colour from
            // Set/Reset, without asking Enable Set/Reset.
            m = uint8_t(mask & rotated);
            value = combine(set_reset, latch, function);
            break;
        }
        // Bits outside the mask come from the latch, so a partial write needs a read of the same
        // address first. With value 0xFF, mask 0x0C and latch 0xF0 the plane gets 0xFC.
        v.planes[p][off] = uint8_t((value & m) | (latch & ~m));
    }
}

// The retrace is the last 64 microseconds of each frame of simulated time.
bool in_vretrace() { return now() % FRAME_NS >= FRAME_NS - VRETRACE_NS; }

uint8_t port_read(uint16_t port) {
    Vga &v = V();
    if (!v.present) return 0xFF;
    switch (port) {
    case VGA_ATTR_PORT: return uint8_t(v.attr_index);
    case VGA_ATTR_READ: return v.attr_index < ATTR_REGISTERS ? v.attr[v.attr_index & 0x1F] : 0;
    case VGA_SEQ_INDEX: return v.seq_index;
    case VGA_SEQ_DATA: return v.seq_index < v.seq.size() ? v.seq[v.seq_index] : 0xFF;
    case VGA_GC_INDEX: return v.gc_index;
    case VGA_GC_DATA: return v.gc_index < v.gc.size() ? v.gc[v.gc_index] : 0xFF;
    case VGA_CRTC_INDEX: return v.crtc_index;
    case VGA_CRTC_DATA: return v.crtc_index < v.crtc.size() ? v.crtc[v.crtc_index] : 0xFF;
    case VGA_MISC_READ: return v.misc;
    case VGA_DAC_DATA: {
        uint8_t c = v.dac[v.dac_read];
        // Each read steps through red, green and blue into the next entry, and wraps to entry 0
        // after the last.
        v.dac_read = uint16_t((v.dac_read + 1) % v.dac.size());
        return c;
    }
    case VGA_STATUS1: {
        // Reading the status port resets the flip-flop, so the next write to 0x3C0 is an index
        // again. Programs rely on this before they set the palette.
        v.attr_data_next = false;
        bool vr = in_vretrace();
        bool hblank = now() % LINE_NS >= LINE_NS - HBLANK_NS;
        // Display-off is reported during both kinds of blanking, the retrace bit only during the
        // vertical one.
        return uint8_t((vr ? STATUS1_VRETRACE : 0) | (vr || hblank ? STATUS1_DISPLAY_OFF : 0));
    }
    default: return 0xFF;
    }
}

void port_write(uint16_t port, uint8_t value) {
    Vga &v = V();
    if (!v.present) return;
    v.generation++;
    switch (port) {
    case VGA_ATTR_PORT:
        // Index and data share one port and alternate; each write flips the state for the next.
        if (v.attr_data_next) {
            uint8_t i = v.attr_index & 0x1F;
            if (i < ATTR_REGISTERS) v.attr[i] = i < 16 ? uint8_t(value & 0x3F) : value;
        } else {
            v.attr_index = value;
        }
        v.attr_data_next = !v.attr_data_next;
        break;
    case VGA_MISC_WRITE: v.misc = value; break;
    case VGA_SEQ_INDEX: v.seq_index = value; break;
    case VGA_SEQ_DATA:
        // An index past the register array is accepted, but data written to it is dropped.
        if (v.seq_index < v.seq.size()) v.seq[v.seq_index] = value;
        break;
    case VGA_GC_INDEX: v.gc_index = value; break;
    case VGA_GC_DATA:
        if (v.gc_index < v.gc.size()) v.gc[v.gc_index] = value;
        break;
    case VGA_CRTC_INDEX: v.crtc_index = value; break;
    case VGA_CRTC_DATA:
        if (v.crtc_index < v.crtc.size()) v.crtc[v.crtc_index] = value;
        break;
    case VGA_DAC_READ_INDEX: v.dac_read = uint16_t(value * 3); break;
    case VGA_DAC_WRITE_INDEX: v.dac_write = uint16_t(value * 3); break;
    case VGA_DAC_DATA:
        // The DAC holds six bits per component, so the upper two are cut off.
        v.dac[v.dac_write] = uint8_t(value & 0x3F);
        v.dac_write = uint16_t((v.dac_write + 1) % v.dac.size());
        break;
    default: break;
    }
}

// The first 64 DAC entries as the EGA shows its 6-bit colours: rgbRGB, the capital
// bits two thirds of full intensity, the small ones one third.
void load_ega_dac() {
    Vga &v = V();
    for (int c = 0; c < 64; c++) {
        // Each pair is the capital bit, then the small bit, for red, green and blue. Colour 0x14
        // has the red capital and the green small bit, which gives 0x2A, 0x15, 0: brown.
        int bits[3][2] = {{(c >> 2) & 1, (c >> 5) & 1}, {(c >> 1) & 1, (c >> 4) & 1}, {c & 1, (c >> 3) & 1}};
        for (int k = 0; k < 3; k++) v.dac[c * 3 + k] = uint8_t(bits[k][0] * 0x2A + bits[k][1] * 0x15);
    }
}

int mode_height(uint8_t mode) { return mode == MODE_EGA_640X350 ? 350 : 480; }

} // namespace

void vga_install() {
    // The handlers stay mapped when the card is absent; they check for that themselves, answer
    // 0xFF and drop writes.
    map_ports(VGA_ATTR_PORT, VGA_STATUS1, {port_read, port_write});
    map_memory(WINDOW_FIRST, WINDOW_LAST, {memory_read, memory_write});
}

void vga_reset(bool present) {
    Vga &v = V();
    v = Vga();
    v.present = present;
    load_ega_dac();
    if (present) vga_set_mode(MODE_TEXT_80X25, true);
}

bool vga_present() { return V().present; }

void vga_set_mode(uint8_t mode, bool clear_memory) {
    Vga &v = V();
    bool graphics = mode == MODE_VGA_640X480 || mode == MODE_EGA_640X350;
    v.mode = mode;
    v.seq = {0x03, 0x01, uint8_t(graphics ? 0x0F : 0x03), 0x00, uint8_t(graphics ? 0x06 : 0x02)};
    // Bit 0 of the seventh value, together with bit 0 of the attribute mode control below, is what
    // vga_graphics() tests. The last value opens the whole bit mask, so plain writes reach all
    // eight pixels.
    v.gc = {0, 0, 0, 0, 0, uint8_t(graphics ? 0x00 : 0x10), uint8_t(graphics ? 0x05 : 0x0E), 0x0F, 0xFF};
    for (int i = 0; i < 16; i++) v.attr[i] = DEFAULT_PALETTE[i];
    v.attr[ATTR_MODE_CONTROL] = graphics ? 0x01 : 0x0C;
    v.attr[ATTR_OVERSCAN] = 0;
    v.attr[ATTR_PLANE_ENABLE] = 0x0F;
    v.attr[ATTR_HPAN] = graphics ? 0 : 8;
    v.attr[ATTR_COLOR_SELECT] = 0;
    v.attr_data_next = false;
    v.latch = {};
    v.generation++;
    // Only the first 64 entries are reloaded; later ones keep what the program stored.
    load_ega_dac();
    if (clear_memory)
        for (auto &p : v.planes) std::fill(p.begin(), p.end(), 0);
}

uint8_t vga_mode() { return V().mode; }

bool vga_graphics() {
    Vga &v = V();
    // Judged from the registers, not from the mode number, so a program that reprograms them
    // directly is followed too.
    return v.present && (v.gc[GC_MISC] & 1) && (v.attr[ATTR_MODE_CONTROL] & 1);
}

uint8_t vga_pixel(int x, int y) {
    Vga &v = V();
    // Eight pixels share a byte, the leftmost in bit 7: x = 10 lies in the row's second byte,
    // under bit 0x20. The coordinates are not checked and must lie on the screen.
    size_t off = size_t(y) * VGA_BYTES_PER_ROW + size_t(x >> 3);
    uint8_t bit = uint8_t(0x80 >> (x & 7)), value = 0;
    for (int p = 0; p < 4; p++)
        if (v.planes[p][off] & bit) value |= uint8_t(1 << p);
    return value;
}

Screen vga_screen() {
    Vga &v = V();
    Screen s;
    s.width = 640;
    s.height = mode_height(v.mode);
    s.rgb.assign(size_t(s.width) * s.height * 3, 0);
    // Outside graphics the picture stays black but keeps its full size.
    if (!vga_graphics()) return s;
    // pixel value -> palette register -> DAC entry -> RGB, once per value
    uint8_t rgb[16][3];
    for (int value = 0; value < 16; value++) {
        uint8_t pal = v.attr[value & v.attr[ATTR_PLANE_ENABLE] & 0x0F];
        // Colour Select supplies the top two bits of the DAC entry: 0x04 with palette value 0x14
        // gives 0x54.
        int entry = ((v.attr[ATTR_COLOR_SELECT] & 0x0C) << 4) | (pal & 0x3F);
        for (int k = 0; k < 3; k++) {
            uint8_t c = v.dac[entry * 3 + k];
            // Repeating the top bits at the bottom stretches six bits to the full eight: 0x3F
            // becomes 0xFF and 0x2A becomes 0xAA.
            rgb[value][k] = uint8_t(c << 2 | c >> 4);
        }
    }
    for (int y = 0; y < s.height; y++)
        for (int col = 0; col < VGA_BYTES_PER_ROW; col++) {
            size_t off = size_t(y) * VGA_BYTES_PER_ROW + size_t(col);
            // Fetching the four plane bytes once serves eight pixels, which saves a call to
            // vga_pixel() for each.
            uint8_t p0 = v.planes[0][off], p1 = v.planes[1][off], p2 = v.planes[2][off], p3 = v.planes[3][off];
            for (int bit = 0; bit < 8; bit++) {
                int shift = 7 - bit;
                int value = ((p0 >> shift) & 1) | ((p1 >> shift) & 1) << 1 | ((p2 >> shift) & 1) << 2 |
                            ((p3 >> shift) & 1) << 3;
                uint8_t *d = s.at(col * 8 + bit, y);
                d[0] = rgb[value][0];
                d[1] = rgb[value][1];
                d[2] = rgb[value][2];
            }
        }
    return s;
}

uint64_t vga_generation() { return V().generation; }

// These look at the stored registers directly, so a test disturbs neither the port indexes nor the
// flip-flop.
uint8_t vga_gc(uint8_t index) { return index < V().gc.size() ? V().gc[index] : 0; }
uint8_t vga_seq(uint8_t index) { return index < V().seq.size() ? V().seq[index] : 0; }
uint8_t vga_attr(uint8_t index) { return index < ATTR_REGISTERS ? V().attr[index] : 0; }

} // namespace sim
